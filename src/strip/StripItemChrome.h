#pragma once

#include "strip/StripMetrics.h"

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace tessarine::strip {

// How one item is decorated, by widget id and the background settings.
struct ItemChromeSpec {
    enum class Kind {
        none,          // the widget's strip view as it is
        padded,        // padding, height 26 x s and the per-widget background
        noticeCapsule, // dark content on a black rounded capsule
        dropTarget,    // the dashed drop-target outline over the per-widget background
    };
    Kind kind = Kind::none;
    double leading = 0;
    double trailing = 0;
    bool operator==(const ItemChromeSpec&) const = default;
};

ItemChromeSpec itemChromeSpec(const QString& widgetId, const StripMetrics& metrics);
// The most the chrome adds to an item's length (both paddings together) at this scale: what a view that
// fits itself to the strip's longest item leaves for it.
double widestItemChromePadding(double scale);

// The strip's text colour at reduced strength for secondary text and dimmed symbols. In the light
// look the strip sits on light to mid-grey desktops, where dark text at the strengths the dark look
// uses reads grey on grey; there it keeps at least `lightLookMinimum` of its strength.
QColor dimmedStripForeground(const QPalette& palette, double alpha, double lightLookMinimum);

// The contrast ratio (WCAG) of `foreground` drawn over the opaque `background`.
double contrastRatio(const QColor& foreground, const QColor& background);

// The strength of the faintest text the strip writes (secondary labels, a repository's name).
inline constexpr double kStripSecondaryTextStrength = 0.6;
// The contrast the strip's text keeps, its faintest text included, whatever lies behind the strip.
inline constexpr double kStripTextContrast = 4.5;

// The strip's own colour in the light or dark look: the opaque backdrop of a desktop without a
// compositor, and the backing of its text over whatever a compositor shows behind it.
QColor stripBackdropColor(bool dark);

// `top` drawn over `bottom`, as one colour.
QColor colourOver(const QColor& top, const QColor& bottom);

// The least opacity of `backing`, with `fill` drawn over it, at which `text` reads at `ratio` or more
// over anything behind: a wallpaper or window of any lightness, from black to white. 1 when no
// opacity is enough.
double readableBackingOpacity(const QColor& text, const QColor& backing, const QColor& fill,
                              double ratio = kStripTextContrast);

// Whether the strip's text stands on the desktop in this style, and so needs a backing of the strip's
// own: the dock draws its body and the notch with a background its black shape.
bool stripTextNeedsBacking(const StripMetrics& metrics);

// What to paint behind the strip's text in place of `fill` alone: `fill` over the look's backdrop at
// the opacity that keeps the strip's faintest text readable over anything (`primary` is the strip's
// text colour, and its lightness says the look).
QColor readableStripFill(const QColor& fill, const QColor& primary);

// `accent` (a warning's orange) brought towards the strip's text colour `primary` just as far as it
// takes to read at `ratio` on the items' backing over any desktop: a colour pair that reads on the
// look's backdrop can come short on the backing as drawn.
QColor readableStripAccent(const QColor& accent, const QColor& primary, double ratio = kStripTextContrast);

// The decoration around one widget's strip view. Holds the view as its only child.
class StripItemChrome : public QWidget {
    Q_OBJECT
public:
    StripItemChrome(const QString& widgetId, ItemChromeSpec spec, const StripMetrics& metrics, QColor primary,
                    QWidget* content, QWidget* parent = nullptr);

    ItemChromeSpec spec() const { return m_spec; }
    QWidget* content() const { return m_content; }
    // Takes the strip's new scale, look or background settings in place: the view it holds, and
    // whatever the view has open, stay as they are. Its kind (capsule, drop target) is the one it was made with.
    void restyle(ItemChromeSpec spec, const StripMetrics& metrics, QColor primary);
    // Lets go of the view (its parent is then the caller's to set).
    QWidget* takeContent();
    QColor backgroundFill() const { return m_background; }
    double cornerRadius() const { return m_cornerRadius; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QColor backgroundFor(const StripMetrics& metrics, QColor primary) const;

    ItemChromeSpec m_spec;
    QPointer<QWidget> m_content;
    double m_scale;
    double m_height;
    double m_cornerRadius;
    QColor m_background;
    // The rounded background drawn once per size and colour: an antialiased fill is split across
    // worker threads by Qt's rasterizer, which would wake them at every repaint of a ticking item.
    QPixmap m_backgroundPicture;
    QColor m_backgroundPictureColour;
    bool m_dropTargeted = false;
    const char* m_dropProperty = nullptr;
};

// The item's view as the strip shows it: the content itself when no chrome applies, else the chrome
// holding it.
QWidget* decorateStripItem(const QString& widgetId, QWidget* content, const StripMetrics& metrics, QColor primary,
                           QWidget* parent);

// The per-widget background fill (primary at 0.2 in the notch style or 0.15 otherwise, or the user's
// colour with its components kept within range).
QColor perWidgetBackgroundFill(const StripMetrics& metrics, QColor primary);

} // namespace tessarine::strip
