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
    const bool resize = menuBarTimeTemplate(text) != menuBarTimeTemplate(m_text);
    m_text = text;
    setAccessibleName(text);
    if (resize)
        updateGeometry();
    update();
}

QSize MenuBarTimeText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The text and its template are drawn over each other; the wider decides (in practice the template).
    const double width = std::max(metrics.horizontalAdvance(templateText()), metrics.horizontalAdvance(m_text));
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

void MenuBarTimeText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, m_text);
}

void MenuBarTimeText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace tessarine::strip
