#include "strip/MenuBarTimeText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

QString menuBarTimeTemplate(const QString& text)
{
    const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
    const auto eights = [](qsizetype n) { return QString(n, u'8'); };
    switch (pieces.size()) {
    case 0:
        return QStringLiteral("88:88");
    case 2:
        return eights(std::max<qsizetype>(pieces.first().size(), 1)) + QStringLiteral(":88");
    case 3:
        return eights(std::max<qsizetype>(pieces.first().size(), 1)) + QStringLiteral(":88:88");
    default:
        return eights(std::clamp<qsizetype>(text.size(), 4, 10));
    }
}

namespace {

// How far a text's drawing reaches from its origin: its advance, or its ink where a glyph overhangs it.
double reach(const QFontMetricsF& metrics, const QString& text)
{
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
}

// Ink a text puts left of its origin (an overhanging first glyph).
double leftOverhang(const QFontMetricsF& metrics, const QString& text)
{
    return std::max(0.0, -metrics.boundingRect(text).left());
}

// The digit that reaches furthest in this font. Many desktop fonts have proportional digits, where an
// "8" is not the widest: the template is filled with this one instead.
QChar widestDigit(const QFontMetricsF& metrics)
{
    QChar widest = u'8';
    double most = reach(metrics, QString(widest));
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        const double width = reach(metrics, QString(QChar(digit)));
        if (width > most) {
            most = width;
            widest = QChar(digit);
        }
    }
    return widest;
}

} // namespace

MenuBarTimeText::MenuBarTimeText(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("menuBarTimeText"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MenuBarTimeText::setText(const QString& text)
{
    if (m_text == text)
        return;
    const QSize before = sizeHint();
    m_text = text;
    setAccessibleName(text);
    if (sizeHint() != before)
        updateGeometry();
    // Under a magnified item the effect follows this redraw with one of the whole item.
    update();
}

bool MenuBarTimeText::measuredAlike(const std::optional<Reach>& kept, const QString& text) const
{
    return kept && kept->text == text && kept->dpi == logicalDpiX() && kept->font == font();
}

const MenuBarTimeText::Reach& MenuBarTimeText::templateReach() const
{
    const QString shape = templateText();
    if (!measuredAlike(m_templateReach, shape)) {
        const QFontMetricsF metrics(font(), this);
        QString widest = shape;
        widest.replace(u'8', widestDigit(metrics));
        m_templateReach = Reach{font(), logicalDpiX(), shape, reach(metrics, widest), 0};
    }
    return *m_templateReach;
}

const MenuBarTimeText::Reach& MenuBarTimeText::textReach() const
{
    if (!measuredAlike(m_textReach, m_text)) {
        const QFontMetricsF metrics(font(), this);
        m_textReach = Reach{font(), logicalDpiX(), m_text, reach(metrics, m_text), leftOverhang(metrics, m_text)};
    }
    return *m_textReach;
}

QSize MenuBarTimeText::sizeHint() const
{
    // Measured in the font as this widget draws it, ink included: a last digit that overhangs its
    // advance, or a font whose "8" is not its widest digit, would otherwise lose its right edge.
    const QFontMetricsF metrics(font(), this);
    const Reach& text = textReach();
    const double width = std::max(templateReach().reach, text.reach) + text.leftOverhang;
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

void MenuBarTimeText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const double overhang = textReach().leftOverhang;
    painter.drawText(QRectF(rect()).adjusted(overhang, 0, 0, 0), Qt::AlignLeading | Qt::AlignVCenter, m_text);
}

void MenuBarTimeText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace tessarine::strip

#include "moc_MenuBarTimeText.cpp"
