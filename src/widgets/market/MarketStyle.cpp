/*
 * Gives the market views their common look: colours by role, fonts in pixels, and strip texts made
 * of styled runs. A label function turns a quote into a StyledText, choosing glyphs and tones from
 * the change. The runs store a tone rather than a colour, and paint() resolves it against the
 * palette it is given, so one text can be drawn in a light or a dark look. size() and paint()
 * measure runs the same way and have to stay in step.
 */
#include "widgets/market/MarketStyle.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/symbols/SymbolMap.h"
#include "strip/StripNotifications.h"
#include "widgets/market/MarketFormat.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

bool isDark(const QPalette& palette)
{
    // Judges by the text colour, not the background: light text means a dark look.
    return palette.color(QPalette::WindowText).lightnessF() > 0.5;
}

namespace {

// Shared by the arrow's direction and the change's colour, so both treat tiny changes as no
// movement.
constexpr double kThreshold = 0.0001;

} // namespace

QColor toneColor(Tone tone, const QPalette& palette)
{
    const QColor label = palette.color(QPalette::WindowText);
    const bool dark = isDark(palette);
    // There is no default case, so a compiler can warn when a new tone is left out; the return
    // after the switch serves values outside the enum.
    switch (tone) {
    case Tone::label:
        return label;
    case Tone::secondary:
    case Tone::greyed:
        return strip::textShade(palette, strip::TextShade::secondary);
    case Tone::tertiary:
        return strip::textShade(palette, strip::TextShade::tertiary);
    case Tone::green:
        // The dark look gets the brighter shade and the light look a deeper one, so the text
        // stands out from either background.
        return dark ? QColor(48, 209, 88) : QColor(36, 160, 68);
    case Tone::red:
        return dark ? QColor(255, 69, 58) : QColor(215, 40, 30);
    case Tone::accent:
        return palette.color(QPalette::Highlight);
    case Tone::orange:
        return dark ? QColor(255, 159, 10) : QColor(240, 140, 0);
    }
    return label;
}

TrendDirection trendDirection(double change)
{
    // Not-a-number fails both comparisons and so falls through to flat.
    if (change > kThreshold)
        return TrendDirection::up;
    if (change < -kThreshold)
        return TrendDirection::down;
    return TrendDirection::flat;
}

QString trendGlyph(double change)
{
    switch (trendDirection(change)) {
    case TrendDirection::up:
        return QString(QChar(0x25B2));
    case TrendDirection::down:
        return QString(QChar(0x25BC));
    case TrendDirection::flat:
        break;
    }
    return QString(QChar(0x2014));
}

Tone trendColor(bool colored, double change)
{
    if (!colored)
        return Tone::label;
    return changeTone(change);
}

Tone changeTone(double change)
{
    // Written as a negated >= so that not-a-number lands here too; a plain < would let it through
    // to the line below and colour it red.
    if (!(std::fabs(change) >= kThreshold))
        return Tone::secondary;
    return change > 0 ? Tone::green : Tone::red;
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Qt takes no pixel size of zero or less, hence the floor of 1. Sizes are rounded to whole
    // pixels: 16.25 becomes 16.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

// --- StyledText ---------------------------------------------------------------------------------

void StyledText::append(QString text, QFont font, Tone tone)
{
    m_runs.append({std::move(text), std::move(font), tone});
}

QString StyledText::plainText() const
{
    QString text;
    for (const StyledRun& run : m_runs)
        text += run.text;
    return text;
}

// Widths add up, while the largest ascent and the largest descent are taken separately, as the
// runs share a baseline. Ascents of 10 and 8 with descents of 2 and 4 give a height of 14, though
// each run alone is 12 high. Without runs the size is 0 by 0.
QSize StyledText::size() const
{
    double width = 0, ascent = 0, descent = 0;
    for (const StyledRun& run : m_runs) {
        const QFontMetricsF metrics(run.font);
        width += metrics.horizontalAdvance(run.text);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(ascent + descent)));
}

void StyledText::paint(QPainter& painter, QPointF topLeft, const QPalette& palette) const
{
    // The tallest ascent has to be known before the first run is drawn, since drawText places text
    // by its baseline. Drawing each run by its own top would make mixed fonts jump up and down.
    double ascent = 0;
    for (const StyledRun& run : m_runs)
        ascent = std::max(ascent, QFontMetricsF(run.font).ascent());
    double x = topLeft.x();
    for (const StyledRun& run : m_runs) {
        // The painter's font and pen are left at those of the last run; a caller that draws on
        // must set its own.
        painter.setFont(run.font);
        painter.setPen(toneColor(run.tone, palette));
        painter.drawText(QPointF(x, topLeft.y() + ascent), run.text);
        x += QFontMetricsF(run.font).horizontalAdvance(run.text);
    }
}

// --- Strip labels -------------------------------------------------------------------------------

// A quote the last refresh could not renew is greyed in both labels, its colours no longer news.
StyledText stocksStripLabel(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                            bool trendArrowsColored, double scale)
{
    // Arrow and text both scale from 13 pixels: a scale of 2 gives 26. A rising quote with
    // everything shown reads "▲ ABC $1.50 +1.23%".
    const double size = 13 * scale;
    const QFont font = systemFont(size);
    StyledText text;
    // Staleness overrides the tone worked out from the change, so each visible piece goes through
    // this helper. The separating blanks skip it, having no ink to colour.
    const auto tone = [&](Tone fresh) { return quote.stale ? Tone::greyed : fresh; };
    if (showTrendArrows) {
        text.append(trendGlyph(quote.changePercentage), systemFont(size, QFont::Black),
                    tone(trendColor(trendArrowsColored, quote.changePercentage)));
        text.append(QStringLiteral(" "), font, Tone::label);
    }
    text.append(quote.ticker + u' ', font, tone(Tone::label));
    text.append(formatPrice(hideDecimals, quote.price), font, tone(Tone::label));
    if (!hideChange) {
        text.append(QStringLiteral(" "), font, Tone::label);
        text.append(formatChangePercent(quote.changePercentage), font, tone(changeTone(quote.changePercentage)));
    }
    return text;
}

StyledText stocksStripLabelWithFont(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                                    bool trendArrowsColored, const QFont& font)
{
    StyledText text;
    const auto tone = [&](Tone fresh) { return quote.stale ? Tone::greyed : fresh; };
    if (showTrendArrows) {
        // The arrow keeps its own size and heaviest weight whatever font is passed in; size() and
        // paint() cope with the mix because runs align on the baseline.
        text.append(trendGlyph(quote.changePercentage), systemFont(13, QFont::Black),
                    tone(trendColor(trendArrowsColored, quote.changePercentage)));
        text.append(QStringLiteral(" "), font, Tone::label);
    }
    text.append(quote.ticker + u' ' + formatPrice(hideDecimals, quote.price), font, tone(Tone::label));
    if (!hideChange) {
        text.append(QStringLiteral(" "), font, Tone::label);
        text.append(formatChangePercent(quote.changePercentage), font, tone(changeTone(quote.changePercentage)));
    }
    return text;
}

StyledText stocksMissingLabel(const StockData& quote, bool loading, const QFont& font)
{
    StyledText text;
    // Only the ticker is read from the quote, so its price and change need not hold anything
    // meaningful here.
    text.append(quote.ticker + u' ' + (loading ? QStringLiteral("\u2026") : QStringLiteral("\u2014")), font,
                Tone::greyed);
    return text;
}

QString stocksMissingText(const StockData& quote, bool loading)
{
    return quote.ticker + (loading ? QStringLiteral(": not loaded yet") : QStringLiteral(": could not be loaded"));
}

void openStocksSettings(platform::NotificationCenter& notifications)
{
    // Posted as a notification carrying the widget's id, so this code needs no pointer to the
    // configure window.
    notifications.post(strip::tessarineOpenSettings, nullptr,
                       {{strip::kConfigureWidgetIdKey, QStringLiteral("stocks")}});
}

} // namespace tessarine::widgets::market
