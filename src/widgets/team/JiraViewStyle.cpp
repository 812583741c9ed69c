#include "widgets/team/JiraViewStyle.h"

#include <QApplication>
#include <QFile>
#include <QtMath>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QIcon>
#include <QTextLayout>
#include <QTimer>

// Resources in a static library are only linked in when something refers to them.
static void initJiraAssets()
{
    Q_INIT_RESOURCE(jira_assets);
}

namespace tessarine::widgets::team {

QFont jiraFont(JiraTextStyle style, QFont::Weight weight)
{
    QFont font = QApplication::font();
    double factor = 1.0;
    switch (style) {
    case JiraTextStyle::body: break;
    case JiraTextStyle::callout: factor = 0.95; break;
    case JiraTextStyle::subheadline: factor = 0.9; break;
    case JiraTextStyle::headline: weight = std::max(weight, QFont::DemiBold); break;
    case JiraTextStyle::caption: factor = 0.85; break;
    case JiraTextStyle::caption2: factor = 0.8; break;
    }
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    font.setWeight(weight);
    return font;
}

QFont jiraPixelFont(double pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setWeight(weight);
    return font;
}

QColor jiraTextColor(const QPalette& palette, JiraTextColor color)
{
    QColor text = palette.color(QPalette::WindowText);
    switch (color) {
    case JiraTextColor::primary: return text;
    case JiraTextColor::secondary: text.setAlphaF(0.55f); return text;
    case JiraTextColor::tertiary: text.setAlphaF(0.35f); return text;
    case JiraTextColor::error: return QColor(0xE0, 0x3E, 0x36);
    }
    return text;
}

JiraLabel::JiraLabel(JiraTextColor color, QWidget* parent) : QLabel(parent), m_color(color)
{
    applyColor();
}

void JiraLabel::setTextColor(JiraTextColor color)
{
    m_color = color;
    applyColor();
}

void JiraLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !m_applying)
        applyColor();
}

void JiraLabel::applyColor()
{
    // The colour derives from the text colour around the label, never from the label's own.
    const QPalette around = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const QColor wanted = jiraTextColor(around, m_color);
    if (palette().color(QPalette::WindowText) == wanted && palette().isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    m_applying = true;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    own.setColor(QPalette::Text, wanted);
    setPalette(own);
    m_applying = false;
}

JiraDivider::JiraDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void JiraDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), jiraTextColor(palette(), JiraTextColor::tertiary));
}

void paintRoundedFill(QWidget* widget, const QColor& fill, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(shape, fill);
}

void removeLayout(QWidget* widget)
{
    QLayout* old = widget->layout();
    if (!old)
        return;
    while (QLayoutItem* item = old->takeAt(0)) {
        if (QWidget* child = item->widget())
            child->deleteLater();
        delete item;
    }
    delete old;
}

bool isOnDarkBackground(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText).lightnessF() > 0.5;
}

QLabel* makeJiraLabel(const QString& text, JiraTextStyle style, JiraTextColor color, QWidget* parent, QFont::Weight weight)
{
    auto* label = new JiraLabel(color, parent);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(jiraFont(style, weight));
    return label;
}

QString jiraWrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut to fit.
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(u'\n');
}

QPixmap circledIcon(const QIcon& picture, double frame, double fill, double mask, qreal devicePixelRatio)
{
    const int side = std::max(1, qRound(frame * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPointF centre(frame / 2.0, frame / 2.0);
    QPainterPath circle;
    circle.addEllipse(centre, mask / 2.0, mask / 2.0);
    painter.setClipPath(circle);
    const double drawn = fill * 0.7;
    const QPixmap drawnPicture = picture.pixmap(QSize(qCeil(drawn), qCeil(drawn)), devicePixelRatio);
    // Filling the square: the picture's shorter side spans it, the longer one is cut.
    QSizeF size = drawnPicture.deviceIndependentSize();
    if (size.isEmpty())
        return pixmap;
    size.scale(drawn, drawn, Qt::KeepAspectRatioByExpanding);
    const QRectF target(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0, size.width(), size.height());
    painter.drawPixmap(target, drawnPicture, QRectF(QPointF(0, 0), drawnPicture.size()));
    return pixmap;
}

QPixmap jiraSiteIcon(double frame, double fill, double mask, qreal devicePixelRatio)
{
    static const bool loaded = (initJiraAssets(), true);
    Q_UNUSED(loaded);
    static const QIcon picture(QStringLiteral(":/jira/JiraWidget.svg"));
    return circledIcon(picture, frame, fill, mask, devicePixelRatio);
}

JiraPlainButton::JiraPlainButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize JiraPlainButton::sizeHint() const
{
    if (layout())
        return layout()->sizeHint();
    return icon().isNull() ? QSize(0, 0) : iconSize();
}

void JiraPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.6);
    if (!icon().isNull()) {
        const QSize side = iconSize();
        const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
        icon().paint(&painter, target);
    }
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.8f);
        painter.setPen(QPen(ring, 1.5));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

JiraProgressIndicator::JiraProgressIndicator(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("jiraProgressIndicator"));
    setFixedSize(diameter, diameter);
    // One turn in 0.8 s.
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 18) % 360;
        update();
    });
}

void JiraProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.5, m_diameter / 8.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.7f);
    painter.setPen(QPen(arc, pen, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void JiraProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void JiraProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace tessarine::widgets::team
