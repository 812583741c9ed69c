#pragma once

#include "strip/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

#include <functional>

class QLayout;
class QWidget;

namespace tessarine::widgets::desk {

// The clipboard and emoji views draw with the kit's type ramp and text shades.
using strip::TextStyle;
using strip::textStyleFont;

// Emoji are pictures in cells of a fixed size (the grid's, the tiles'), not text: they keep their size
// whatever the application font.
inline constexpr int kEmojiPixelSize = 17;

// A font for emoji at a pixel size that prefers the colour emoji font: without it, faces and hands
// that a text font also has come out as outlines.
QFont emojiFont(const QFont& base, qreal pixelSize);

using LabelLevel = strip::TextShade;
inline QColor labelColor(const QPalette& palette, LabelLevel level)
{
    return strip::textShade(palette, level);
}

// A rounded rectangle with the given corner radius (the rounded shapes of rows, cells and thumbnails).
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// The rounded background of a row or tile: the kit's fill colour.
void fillRowBackground(QPainter& painter, const QRectF& rect, const QPalette& palette, qreal cornerRadius);

// Takes every item out of a layout; their widgets are hidden at once and deleted later, since the
// click that caused the change may still be running inside one of them.
void clearLayout(QLayout* layout);

// Draws `image` filling `target` (aspect fill, centred, cropped), clipped to a rounded rectangle.
void drawAspectFill(QPainter& painter, const QImage& image, const QRectF& target, qreal cornerRadius);

// Sets WA_TransparentForMouseEvents on a view built for the configure window's strip preview, so the
// preview's own dragging gets every press.
void makeInertInPreview(QWidget* widget, bool configureMenuBarPreview);

// Runs `refresh` once at the next event-loop turn, however often it is asked for before then. A use of
// an emoji changes the recents in several steps; views redraw once, after all of them, and never while
// the click that caused it is still being handled.
class CoalescedRefresh {
public:
    CoalescedRefresh(QObject* context, std::function<void()> refresh);
    void request();

private:
    QObject* m_context;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace tessarine::widgets::desk
