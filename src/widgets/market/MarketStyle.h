#pragma once

#include "strip/TextStyle.h"
#include "widgets/market/StocksModel.h"

#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

namespace tessarine::platform {
class NotificationCenter;
}

// The look the stocks, weather and system monitor views share: colours by role, fonts, and the
// styled texts of the strip. The shared small views (tinted symbol, loading arc, trend arrow, flat
// button, styled text view) have files of their own.
namespace tessarine::widgets::market {

// Colours by role, resolved against the palette a view is drawn with (the strip's, a popover's or the
// configure window's), so light and dark looks both read.
// `greyed` is text standing for something missing or old (a ticker not fetched yet, a quote or the
// weather not renewed): dimmer than the label, yet read at 4.5:1 on the strip and in a popover, as
// tertiary is not.
enum class Tone { label, secondary, tertiary, green, red, accent, orange, greyed };
QColor toneColor(Tone tone, const QPalette& palette);
// Whether a palette is the dark look's (its text is light): an item's popover opens in its item's look.
bool isDark(const QPalette& palette);

// Up above 0.0001, down below -0.0001, else (and for not-a-number) flat.
enum class TrendDirection { up, down, flat };
TrendDirection trendDirection(double change);
// "▲", "▼" or "—".
QString trendGlyph(double change);
// Coloured: secondary when flat, green above 0, else red; not coloured: the label colour.
Tone trendColor(bool colored, double change);
// The change text's colour wherever the colouring setting is ignored.
Tone changeTone(double change);

// The system font at a size in pixels (one strip point is one pixel).
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);
// The font the popover rows use: a monospaced design.
QFont monospacedFont(double pixelSize, QFont::Weight weight = QFont::Normal);
// Text styles of the pages: the kit's type ramp.
using strip::TextStyle;
using strip::textStyleFont;

// One piece of a styled text: its text, font and colour.
struct StyledRun {
    QString text;
    QFont font;
    Tone tone = Tone::label;
};

// Runs drawn one after the other on a common baseline.
class StyledText {
public:
    StyledText() = default;
    void append(QString text, QFont font, Tone tone);
    const QList<StyledRun>& runs() const { return m_runs; }
    QString plainText() const;
    QSize size() const;
    // Draws the runs from `topLeft`, the baseline placed for the tallest run.
    void paint(QPainter& painter, QPointF topLeft, const QPalette& palette) const;

private:
    QList<StyledRun> m_runs;
};

// The strip label of one quote: [arrow, space] ticker, space, price [, space, change].
StyledText stocksStripLabel(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                            bool trendArrowsColored, double scale);
// The same in a given font (the menu rows): the arrow stays 13 pixels; ticker and price form one run.
StyledText stocksStripLabelWithFont(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                                    bool trendArrowsColored, const QFont& font);

// A ticker with no quote yet: the ticker and "…" while a refresh is fetching it, else "—", greyed.
StyledText stocksMissingLabel(const StockData& quote, bool loading, const QFont& font);
// What a ticker without a quote says in a tooltip or beside its row.
QString stocksMissingText(const StockData& quote, bool loading);

// Opens the configure window at the stocks page.
void openStocksSettings(platform::NotificationCenter& notifications);

} // namespace tessarine::widgets::market
