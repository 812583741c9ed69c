/*
 * Draws the small widgets the market views are put together from, along with the colours, fonts
 * and styled texts they use. Widgets keep a tone or a StyledText and resolve colours from their
 * palette only while painting, so a changed palette takes effect at the next repaint. Setters
 * store the new value and ask for a repaint, and a layout pass too where the size hint depends on
 * it. The label functions turn a quote into a StyledText, which StyledTextView can show. The
 * loading arc is driven by an animation tied to its show and hide events.
 */
#include "widgets/market/MarketViews.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/symbols/SymbolMap.h"
#include "strip/StripNotifications.h"
#include "widgets/market/MarketFormat.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

// The window text's lightness stands for the whole look: above one half, the text is light and the
// background is taken to be dark.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::WindowText).lightnessF() > 0.5;
}

QColor withAlpha(QColor color, double alpha)
{
    // Multiplies rather than replaces the alpha, so a colour that is already translucent stays so:
    // 0.8 dimmed by 0.6 gives 0.48.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

// Changes smaller than this count as no movement, for the glyph as well as for the colour.
constexpr double kThreshold = 0.0001;

} // namespace

QColor toneColor(Tone tone, const QPalette& palette)
{
    // The label colour is the base for the dimmed tones: secondary and tertiary are the same
    // colour at lower opacity, so they follow the palette without a separate light and dark value.
    const QColor label = palette.color(QPalette::WindowText);
    const bool dark = isDark(palette);
    switch (tone) {
    case Tone::label:
        return label;
    case Tone::secondary:
        return withAlpha(label, 0.6);
    case Tone::tertiary:
        return withAlpha(label, 0.35);
    case Tone::green:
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
    // Both comparisons are false for not-a-number, which therefore counts as flat and gets the
    // dash.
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
    // With colouring off the change is not looked at; direction then shows in the glyph alone.
    if (!colored)
        return Tone::label;
    return changeTone(change);
}

Tone changeTone(double change)
{
    // The negation matters for not-a-number: each comparison with it is false, so it is caught
    // here instead of ending up red below.
    if (!(std::fabs(change) >= kThreshold))
        return Tone::secondary;
    return change > 0 ? Tone::green : Tone::red;
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Whole pixels only, and at least 1, because Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double pixelSize, QFont::Weight weight)
{
    // Starts from the platform's fixed-width font, so digits in stacked rows line up in columns.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QFont textStyleFont(TextStyle style, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // pointSizeF() is -1 when the application font was set in pixels; 10 points then stands in, so
    // that the factors below still have a positive base.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    double factor = 1.0;
    // Each style is a factor on the application font, so the styles keep their proportions when
    // that font changes: from 10 points, title is 20 and caption 8.5.
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::caption:
        factor = 0.85;
        break;
    case TextStyle::caption2:
        factor = 0.8;
        break;
    case TextStyle::subheadline:
        factor = 0.93;
        break;
    case TextStyle::title:
        factor = 2.0;
        break;
    case TextStyle::title2:
        factor = 1.6;
        break;
    }
    font.setPointSizeF(base * factor);
    font.setWeight(weight);
    return font;
}

// --- StyledText ---------------------------------------------------------------------------------

void StyledText::append(QString text, QFont font, Tone tone)
{
    // Text and font are taken by value and moved in, so a caller handing over temporaries pays for
    // no extra copy.
    m_runs.append({std::move(text), std::move(font), tone});
}

QString StyledText::plainText() const
{
    QString text;
    for (const StyledRun& run : m_runs)
        text += run.text;
    return text;
}

// Ascent and descent are maximised separately because the runs sit on one baseline; the tallest
// run alone could be too low. Rounding up keeps the last fraction of a pixel from being cut off.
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
    // A first pass finds the common baseline, the second draws. The advance used to move x is the
    // one size() adds up, so the drawn text fills the width that was reserved.
    double ascent = 0;
    for (const StyledRun& run : m_runs)
        ascent = std::max(ascent, QFontMetricsF(run.font).ascent());
    double x = topLeft.x();
    for (const StyledRun& run : m_runs) {
        painter.setFont(run.font);
        painter.setPen(toneColor(run.tone, palette));
        painter.drawText(QPointF(x, topLeft.y() + ascent), run.text);
        x += QFontMetricsF(run.font).horizontalAdvance(run.text);
    }
}

StyledTextView::StyledTextView(QWidget* parent)
    : QWidget(parent)
{
    // Clicks and hovering go to the widget underneath, so a text placed on a button or row does
    // not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StyledTextView::setStyledText(StyledText text)
{
    m_text = std::move(text);
    // The size hint comes from the text, so the layout has to be told as well; update() alone
    // would repaint within the old size.
    updateGeometry();
    update();
}

QSize StyledTextView::sizeHint() const
{
    return m_text.size();
}

QSize StyledTextView::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the text instead of widening the window;
    // paintEvent then cuts the end. The height is not given up.
    return QSize(0, m_text.size().height());
}

void StyledTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize natural = m_text.size();
    // Centres the text vertically: 20 pixels of text in a widget 30 high start at 5.
    const double top = (height() - natural.height()) / 2.0;
    if (natural.width() <= width()) {
        m_text.paint(painter, QPointF(0, top), palette());
        return;
    }
    // Too narrow: cut the end rather than spill over the neighbours.
    painter.setClipRect(rect());
    m_text.paint(painter, QPointF(0, top), palette());
}

// --- SymbolView ---------------------------------------------------------------------------------

SymbolView::SymbolView(QString symbol, double size, Tone tone, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_size(size)
    , m_tone(tone)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString& symbol)
{
    // An unchanged symbol costs no repaint. A changed one needs no new layout, as the size hint
    // depends on m_size alone.
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTone(Tone tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Rounded up so a fractional size is never cut: 12.5 asks for 13 pixels. paintEvent computes
    // the same side and must agree with it.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = static_cast<int>(std::ceil(m_size));
    // The colour is resolved at each paint, which lets the symbol follow the palette. The screen's
    // pixel ratio is passed along for a sharp picture on scaled displays.
    const QPixmap pixmap = platform::symbolPixmap(m_symbol, side, toneColor(m_tone, palette()), devicePixelRatioF());
    const QPointF origin((width() - side) / 2.0, (height() - side) / 2.0);
    // The whole pixmap is mapped onto a square in logical pixels, so its own resolution does not
    // affect the size on screen.
    painter.drawPixmap(QRectF(origin, QSizeF(side, side)), pixmap, QRectF(pixmap.rect()));
}

// --- LoadingIndicator ---------------------------------------------------------------------------

LoadingIndicator::LoadingIndicator(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setObjectName(QStringLiteral("loadingIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize LoadingIndicator::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void LoadingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_isAnimating = true;
    // The animation is made at the first show and reused afterwards; as a child of this widget it
    // is deleted with it. Creating it each time would add another connection per show.
    if (!m_spin) {
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(360.0);
        m_spin->setDuration(800);
        // -1 loops until stop() is called, which hideEvent does.
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // The value passes through m_rotation because drawing may only happen in paintEvent;
            // each step just stores the angle and requests a repaint.
            m_rotation = value.toDouble();
            update();
        });
    }
    // After a stop this starts over from 0 degrees; on an animation still running it does nothing.
    m_spin->start();
}

void LoadingIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nothing turns while nobody can see it.
    if (m_spin)
        m_spin->stop();
}

void LoadingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The arc shrinks with the widget when a layout gives it less than m_size, but does not grow
    // beyond it.
    const double side = std::min<double>({m_size, static_cast<double>(width()), static_cast<double>(height())});
    // Moving the origin to the centre has to come before the rotation; otherwise the arc would
    // swing around the widget's corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_isAnimating ? m_rotation : 0.0);
    QPen pen(toneColor(Tone::secondary, palette()), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Inset by 1, half the pen's width, so the stroke stays inside the square. Qt counts arc
    // angles in sixteenths of a degree with 0 at three o'clock: 90 * 16 is the top, and the
    // negative span runs clockwise over about 252 degrees.
    const QRectF arc(-side / 2 + 1, -side / 2 + 1, side - 2, side - 2);
    // From the top, 70 % of the way round clockwise.
    painter.drawArc(arc, 90 * 16, -static_cast<int>(0.7 * 360 * 16));
}

// --- StocksTrendArrowView -----------------------------------------------------------------------

StocksTrendArrowView::StocksTrendArrowView(double change, bool colored, bool large, QWidget* parent)
    : QWidget(parent)
    , m_change(change)
    , m_colored(colored)
    , m_large(large)
{
    setObjectName(QStringLiteral("trendArrow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString StocksTrendArrowView::glyph() const
{
    // Coloured arrows are drawn as text and plain ones as a symbol, so exactly one of glyph() and
    // symbolName() is non-empty for a given setting.
    return m_colored ? trendGlyph(m_change) : QString();
}

QString StocksTrendArrowView::symbolName() const
{
    if (m_colored)
        return QString();
    switch (trendDirection(m_change)) {
    case TrendDirection::up:
        return QStringLiteral("arrowtriangle.up.fill");
    case TrendDirection::down:
        return QStringLiteral("arrowtriangle.down.fill");
    case TrendDirection::flat:
        break;
    }
    return QStringLiteral("minus");
}

Tone StocksTrendArrowView::tone() const
{
    return m_colored ? trendColor(true, m_change) : Tone::label;
}

QSize StocksTrendArrowView::sizeHint() const
{
    // The hint follows whichever form is painted: font metrics for the glyph, a fixed square for
    // the symbol. The font here must match the one in paintEvent, or the glyph would not fit its
    // space.
    if (m_colored) {
        const QFontMetricsF metrics(systemFont(m_large ? 24 : 11, QFont::Black));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(glyph()))), static_cast<int>(std::ceil(metrics.height())));
    }
    const int side = m_large ? 25 : 12;
    return {side, side};
}

void StocksTrendArrowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_colored) {
        painter.setFont(systemFont(m_large ? 24 : 11, QFont::Black));
        painter.setPen(toneColor(tone(), palette()));
        painter.drawText(rect(), Qt::AlignCenter, glyph());
        return;
    }
    // The symbol has to stay square, so the shorter edge decides and the rest is split evenly on
    // both sides.
    const int side = std::min(width(), height());
    const QPixmap pixmap = platform::symbolPixmap(symbolName(), side, toneColor(Tone::label, palette()), devicePixelRatioF());
    painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), pixmap, QRectF(pixmap.rect()));
}

// --- FlatTextButton ----------------------------------------------------------------------------

FlatTextButton::FlatTextButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Takes the full width on offer, so the highlight spans the row, while the height stays at the
    // hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FlatTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 10 pixels on each side of the text, which is centred when painted.
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 20);
}

void FlatTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // No background is filled at rest. Pressed wins over hovered with the stronger tint of 0.18,
    // and as the tint is the label colour it darkens a light look and lightens a dark one.
    if (m_hovered || isDown())
        painter.fillRect(rect(), withAlpha(toneColor(Tone::label, palette()), isDown() ? 0.18 : 0.1));
    painter.setPen(toneColor(Tone::label, palette()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FlatTextButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Painting reads this flag, so it has to be followed by update(); leaveEvent clears it in the
    // same way.
    m_hovered = true;
    update();
}

void FlatTextButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

// --- Strip labels -------------------------------------------------------------------------------

StyledText stocksStripLabel(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                            bool trendArrowsColored, double scale)
{
    // The arrow and the text use the same scaled size, 13 pixels at a scale of 1, and differ only
    // in weight.
    const double size = 13 * scale;
    const QFont font = systemFont(size);
    StyledText text;
    if (showTrendArrows) {
        text.append(trendGlyph(quote.changePercentage), systemFont(size, QFont::Black),
                    trendColor(trendArrowsColored, quote.changePercentage));
        text.append(QStringLiteral(" "), font, Tone::label);
    }
    // Ticker and price are separate runs here although they look alike, so code walking runs()
    // sees them as two pieces.
    text.append(quote.ticker + u' ', font, Tone::label);
    text.append(formatPrice(hideDecimals, quote.price), font, Tone::label);
    if (!hideChange) {
        text.append(QStringLiteral(" "), font, Tone::label);
        text.append(formatChangePercent(quote.changePercentage), font, changeTone(quote.changePercentage));
    }
    return text;
}

StyledText stocksStripLabelWithFont(const StockData& quote, bool hideDecimals, bool hideChange, bool showTrendArrows,
                                    bool trendArrowsColored, const QFont& font)
{
    StyledText text;
    if (showTrendArrows) {
        // The arrow stays at 13 pixels in the heaviest weight, independent of the given font, and
        // meets the text on the shared baseline.
        text.append(trendGlyph(quote.changePercentage), systemFont(13, QFont::Black),
                    trendColor(trendArrowsColored, quote.changePercentage));
        text.append(QStringLiteral(" "), font, Tone::label);
    }
    // One run holds ticker and price, unlike in stocksStripLabel, so run positions differ between
    // the two labels.
    text.append(quote.ticker + u' ' + formatPrice(hideDecimals, quote.price), font, Tone::label);
    if (!hideChange) {
        text.append(QStringLiteral(" "), font, Tone::label);
        text.append(formatChangePercent(quote.changePercentage), font, changeTone(quote.changePercentage));
    }
    return text;
}

void openStocksSettings(platform::NotificationCenter& notifications)
{
    // The request carries the page's id in its data, and whoever listens for it opens the window;
    // no sender is named.
    notifications.post(strip::tessarineOpenSettings, nullptr, {{strip::kConfigureWidgetIdKey, QStringLiteral("stocks")}});
}

} // namespace tessarine::widgets::market
