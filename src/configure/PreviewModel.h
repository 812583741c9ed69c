#pragma once

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// The strip preview's rules without any drawing: where a dragged item lands, how items are padded and
// which colours back the strip and its items.
namespace tessarine::configure::preview {

QString barItemId(const QString& widgetId);

// The position in `ids` of the first item (other than the dragged one, and with a known frame) whose
// horizontal midpoint lies strictly right of `x`; ids.size() when there is none. A pointer exactly on
// a midpoint counts as past that item.
int insertionIndex(const QStringList& ids, const QString& draggingBarItemId, const QHash<QString, QRectF>& frames,
                   double x);
// Where the gap stands in the list without the dragged item; 0 when the dragged item is not listed.
int gapIndex(const QStringList& ids, const QString& draggingBarItemId, const QHash<QString, QRectF>& frames,
             double fingerX);
// The new order after dropping the dragged item at insertion index `t`; none when the list is empty or
// no longer holds the item. `t` is clamped to the list, so a stale index cannot write out of range.
std::optional<QStringList> committedOrder(const QStringList& ids, const QString& draggingBarItemId, int t);

struct Padding {
    double leading = 0;
    double trailing = 0;
    friend bool operator==(const Padding&, const Padding&) = default;
};

// 0 when the video item shows only its thumbnail and no page is known; 8 otherwise.
double videoTrailingPadding(bool showThumbnail, bool hideSeekStepButtons, bool hidePlayButton, bool hasPageTitle);
Padding itemPadding(const QString& widgetId, bool perWidgetBackgrounds, double videoTrailing);
double floatingTrailingPadding(const QString& widgetId, bool perWidgetBackgrounds, bool notchBackground,
                               double videoTrailing);

// The background settings the preview draws from.
struct BackgroundSettings {
    bool showBackground = false;
    bool perWidget = false;
    bool useSystem = false;
    bool notchBackground = false;
    double cornerRadius = 0;
    QColor color;
};

struct Look {
    bool notchLook = false;
    bool perWidgetBackgrounds = false;
    double cornerRadius = 0;
    std::optional<QColor> stripColor;
    std::optional<QColor> itemColor;
    std::optional<QColor> draggedColor;
    // The dragged copy sits on the black notch shape.
    bool draggedOnNotchShape = false;
};

// `primary` is the foreground colour of the preview's current light or dark look.
Look lookFor(const BackgroundSettings& settings, const QColor& primary);

} // namespace tessarine::configure::preview
