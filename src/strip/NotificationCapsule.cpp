#include "strip/NotificationCapsule.h"

#include "strip/StripMetrics.h"
#include "strip/TextStyle.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

namespace {

constexpr double kMinimumScaleFactor = 0.68;

double fontSizeFor(bool compact, double pillHeight)
{
    const double base = compact ? 10 : 12;
    return pillHeight > 0 ? pillHeight / 26 * base : base;
}

double paddingFor(bool compact, double pillHeight)
{
    const double base = compact ? 10 : 12;
    return (pillHeight > 0 ? pillHeight / 26 : 1.0) * base;
}

QFont fontOfSize(QFont font, double pixelSize)
{
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::DemiBold);
    return font;
}

// The text broken into lines of at most `width` in `font`: at spaces where it can be, inside a word
// (a long path) where it cannot. Each line keeps the spaces it ends with, so the lines put back
// together are the text.
QStringList wrapped(const QString& text, const QFont& font, double width)
{
    const QList<qsizetype> starts = wrappedLineStarts(text, font, width);
    QStringList lines;
    for (qsizetype i = 0; i < starts.size(); ++i)
        lines.append(text.mid(starts[i], (i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i]));
    return lines;
}

// The lines as drawn (without the spaces they were broken at) and the text they show.
NotificationCapsule::Fitted fitted(double pixelSize, const QStringList& pieces)
{
    QStringList lines;
    for (const QString& piece : pieces) {
        if (const QString line = piece.trimmed(); !line.isEmpty())
            lines.append(line);
    }
    return {pixelSize, pieces.join(QString()).trimmed(), lines};
}

// The pill of a capsule with `lines` lines, for a one-line height of `pillHeight`.
double pillHeightOf(int lines, double pillHeight)
{
    return pillHeight > 0 ? messagePillHeight(lines, pillHeight / 26) : 0;
}

} // namespace

NotificationCapsule::NotificationCapsule(const QString& text, bool compact, double pillHeight, QWidget* parent)
    : QWidget(parent), m_text(text), m_compact(compact), m_pillHeight(pillHeight)
{
    setObjectName(QStringLiteral("stripNotificationCapsule"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
}

double NotificationCapsule::fontPixelSize() const
{
    return fontSizeFor(m_compact, m_pillHeight);
}

double NotificationCapsule::horizontalPadding() const
{
    return paddingFor(m_compact, m_pillHeight);
}

NotificationCapsule::Fitted NotificationCapsule::fit(const QString& text, const QFont& font, bool compact,
                                                     double pillHeight, double availableWidth)
{
    const double full = fontSizeFor(compact, pillHeight);
    const double textWidth = std::max(0.0, availableWidth - 2 * paddingFor(compact, pillHeight));
    // One line at full size when it fits; else wrapped, shrinking in small steps down to the minimum
    // scale until the lines are few enough.
    if (QFontMetricsF(fontOfSize(font, full)).horizontalAdvance(text) <= textWidth)
        return {full, text, {text}};
    for (double size = full; size >= full * kMinimumScaleFactor - 1e-9; size -= std::max(0.25, full * 0.02)) {
        const QStringList pieces = wrapped(text, fontOfSize(font, size), textWidth);
        if (pieces.size() <= kMaxLines)
            return fitted(size, pieces);
    }
    const double smallest = full * kMinimumScaleFactor;
    const QFont small = fontOfSize(font, smallest);
    QStringList pieces = wrapped(text, small, textWidth);
    const QString rest = pieces.mid(kMaxLines - 1).join(QString()).trimmed();
    pieces = pieces.mid(0, kMaxLines - 1);
    pieces.append(QFontMetricsF(small).elidedText(rest, Qt::ElideRight, textWidth));
    return fitted(smallest, pieces);
}

NotificationCapsule::Fitted NotificationCapsule::fitText(double availableWidth) const
{
    return fit(m_text, font(), m_compact, m_pillHeight, availableWidth);
}

QSize NotificationCapsule::sizeFor(double maxWidth) const
{
    const Fitted fitted = fitText(maxWidth);
    const QFontMetricsF metrics(fontOfSize(font(), fitted.pixelSize));
    double widest = 0;
    for (const QString& line : fitted.lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double width = std::min(maxWidth, std::ceil(widest + 2 * horizontalPadding()));
    // A few points below the pill hold its shadow.
    return {int(std::ceil(width)),
            int(std::lround(pillHeightOf(int(std::max<qsizetype>(1, fitted.lines.size())), m_pillHeight))) + 4};
}

QSize NotificationCapsule::sizeHint() const
{
    const double textWidth = QFontMetricsF(fontOfSize(font(), fontPixelSize())).horizontalAdvance(m_text);
    return {int(std::ceil(textWidth + 2 * horizontalPadding())), int(std::lround(m_pillHeight)) + 4};
}

void NotificationCapsule::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // What a screen reader reads is what the pill shows.
    setAccessibleName(fitText(width()).text);
}

void NotificationCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Fitted fitted = fitText(width());
    const int lines = int(std::max<qsizetype>(1, fitted.lines.size()));
    const QRectF pill(0.5, 0.5, width() - 1.0, std::min<double>(pillHeightOf(lines, m_pillHeight), height()) - 1.0);
    const double radius = std::min(pill.height(), m_pillHeight) / 2;
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);

    // A soft shadow below the pill.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(pill.translated(0, i), radius, radius);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.32 / 3 / i));
    }
    QColor window = palette().color(QPalette::Window);
    window.setAlphaF(0.94);
    painter.fillPath(shape, window);
    QLinearGradient border(pill.topLeft(), pill.bottomRight());
    border.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.42));
    border.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.06));
    painter.setPen(QPen(QBrush(border), 0.5));
    painter.drawRoundedRect(pill.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);

    painter.setFont(fontOfSize(font(), fitted.pixelSize));
    painter.setPen(palette().color(QPalette::WindowText));
    // The lines stand one under the other in the middle of the pill, each centred.
    const double lineHeight =
        (pillHeightOf(lines, m_pillHeight) - pillHeightOf(1, m_pillHeight)) / std::max(1, lines - 1);
    const double firstTop = pill.top() + (lines > 1 ? (m_pillHeight - lineHeight) / 2 : 0);
    for (int i = 0; i < lines; ++i) {
        const QRectF band = lines > 1 ? QRectF(pill.left(), firstTop + i * lineHeight, pill.width(), lineHeight) : pill;
        painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, fitted.lines.value(i));
    }
}

} // namespace tessarine::strip

#include "moc_NotificationCapsule.cpp"
