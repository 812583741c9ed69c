#pragma once

#include "widgets/market/StocksModel.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace tessarine::platform {
class NotificationCenter;
}

// The small visual pieces the stocks, weather and system monitor views share: colours by role, the
// styled texts of the strip, the spinning loading arc, the trend arrow and tinted symbols.
namespace tessarine::widgets::market {

// Colours by role, resolved against the palette a view is drawn with (the strip's, a popover's or the
// configure window's), so light and dark looks both read.
enum class Tone { label, secondary, tertiary, green, red, accent, orange };
QColor toneColor(Tone tone, const QPalette& palette);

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
// Text styles of the pages, relative to the application font.
enum class TextStyle { body, caption, caption2, subheadline, title, title2 };
QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);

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

// Shows one styled text on one line, cut at its end when narrower than the text.
class StyledTextView : public QWidget {
    Q_OBJECT
public:
    explicit StyledTextView(QWidget* parent = nullptr);
    void setStyledText(StyledText text);
    const StyledText& styledText() const { return m_text; }
    QString text() const { return m_text.plainText(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledText m_text;
};

// A symbol tinted with a tone of the view's palette, in a square of `size` pixels.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(QString symbol, double size, Tone tone = Tone::label, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    void setTone(Tone tone);
    QString symbol() const { return m_symbol; }
    double symbolSize() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    Tone m_tone;
};

// 70 % of a circle, secondary colour, 2 wide with round ends, turning once every 0.8 s from the
// moment it is shown.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(double size, QWidget* parent = nullptr);
    bool isAnimating() const { return m_isAnimating; }
    double indicatorSize() const { return m_size; }
    double rotation() const { return m_rotation; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    bool m_isAnimating = false;
    double m_rotation = 0;
    QVariantAnimation* m_spin = nullptr;
};

// The direction of a change: a coloured heavy glyph, or a plain symbol in the label colour.
class StocksTrendArrowView : public QWidget {
    Q_OBJECT
public:
    StocksTrendArrowView(double change, bool colored, bool large, QWidget* parent = nullptr);
    // The glyph drawn when coloured; empty otherwise.
    QString glyph() const;
    // The symbol drawn when not coloured; empty otherwise.
    QString symbolName() const;
    Tone tone() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_change;
    bool m_colored;
    bool m_large;
};

// A borderless text button that fills its width, in the label colour of whatever palette it is drawn
// with, and lights up under the pointer.
class FlatTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatTextButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

// The strip label of one quote: [arrow, space] ticker, space, price [, space, change].
StyledText stocksStripLabel(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                            bool trendArrowsColored, double scale);
// The same in a given font (the menu rows): the arrow stays 13 pixels; ticker and price form one run.
StyledText stocksStripLabelWithFont(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                                    bool trendArrowsColored, const QFont& font);

// Opens the configure window at the stocks page.
void openStocksSettings(platform::NotificationCenter& notifications);

} // namespace tessarine::widgets::market
