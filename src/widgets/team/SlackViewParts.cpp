/*
 * Holds the drawn and typed pieces of the Slack views: a round presence marker, a text field that
 * grows with its content, and a glyph tinted to a given colour. The marker repaints when one of
 * its flags changes, while the field asks its layout for a new size when its text changes. The
 * glyph function keeps its icon between calls and tints a new pixmap each time.
 */
#include "widgets/team/SlackViewParts.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

// Resources in a static library are only linked in when something refers to them.
static void initSlackAssets()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function has to stay outside the
    // one below.
    Q_INIT_RESOURCE(slack_assets);
}

namespace tessarine::widgets::team {

const QColor SlackPresenceStatusDot::kActiveGreen = QColor::fromRgbF(0.165f, 0.675f, 0.463f, 1.0f);
const QColor SlackPresenceStatusDot::kUnknownGrey = QColor(0x8E, 0x8E, 0x93);

SlackPresenceStatusDot::SlackPresenceStatusDot(bool isAway, double dimension, QWidget* parent)
    : QWidget(parent), m_isAway(isAway), m_dimension(dimension)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = static_cast<int>(std::ceil(dimension + 2));
    setFixedSize(side, side);
}

void SlackPresenceStatusDot::setAway(bool away)
{
    if (m_isAway == away)
        return;
    m_isAway = away;
    update();
}

void SlackPresenceStatusDot::setKnown(bool known)
{
    if (m_isKnown == known)
        return;
    m_isKnown = known;
    update();
}

// Uses the same formula as the fixed size set in the constructor; the two must change together.
QSize SlackPresenceStatusDot::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_dimension + 2));
    return QSize(side, side);
}

void SlackPresenceStatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the widget: a dimension of 8 gives a side of 10, so the circle starts at 1 and
    // ends at 9, leaving a point for the rim all round.
    const QRectF circle(QPointF(width() / 2.0 - m_dimension / 2.0, height() / 2.0 - m_dimension / 2.0),
                        QSizeF(m_dimension, m_dimension));
    if (!m_isKnown) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kUnknownGrey);
        painter.drawEllipse(circle);
    } else if (!m_isAway) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kActiveGreen);
        painter.drawEllipse(circle);
    }
    // The rim is stroked on the circle's edge, half of it outside.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.25));
    painter.drawEllipse(circle);
}

SlackMessageField::SlackMessageField(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        updateGeometry();
    });
}

// For example, 3 lines at a spacing of 17, margins of 1 above and below and a document margin of 4
// give 51 + 2 + 8 = 61 pixels.
int SlackMessageField::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins();
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom()
           + 2 * static_cast<int>(document()->documentMargin());
}

QSize SlackMessageField::sizeHint() const
{
    // std::clamp needs the lower limit not to exceed the upper one, so the constructor must be
    // given them in that order.
    const int lines = std::clamp(static_cast<int>(document()->size().height()), m_minLines, m_maxLines);
    return QSize(QPlainTextEdit::sizeHint().width(), heightForLines(lines));
}

QSize SlackMessageField::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), heightForLines(m_minLines));
}

void SlackMessageField::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QPixmap slackMessageGlyph(double side, const QColor& color, qreal devicePixelRatio)
{
    // The comma expression registers the resources once, on the first call. It has to come before
    // the icon below, whose path exists only after that.
    static const bool loaded = (initSlackAssets(), true);
    Q_UNUSED(loaded);
    static const QIcon glyph(QStringLiteral(":/slack/SlackMessage.svg"));
    // Physical pixels: a side of 16 at a ratio of 1.5 gives 24. The floor of 1 keeps a tiny side
    // from asking for an empty pixmap.
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    QPixmap pixmap = glyph.pixmap(QSize(pixels, pixels));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Drawn in the text colour whatever the artwork's own colour.
    QPainter painter(&pixmap);
    // SourceIn keeps the artwork's transparency and replaces its colour with the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in device-independent units once the ratio is set, so the 24-pixel pixmap
    // is covered by a rectangle of 16.
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    return pixmap;
}

} // namespace tessarine::widgets::team
