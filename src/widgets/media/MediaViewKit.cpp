/*
 * Builds the fonts and the dimmed palette the media views share.
 */
#include "widgets/media/MediaViewKit.h"

#include "strip/SymbolView.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::media {

QFont pixelSizedFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    // Rounded to the nearest pixel, 12.5 to 13, and held at 1 or more because Qt refuses a pixel
    // size of zero.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

void makeSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, strip::secondaryColor(palette));
    widget->setPalette(palette);
}

QFont monospacedDigits(const QFont& font)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font set in points reports a pixel size of -1, so its point size is carried over instead.
    if (font.pixelSize() > 0)
        fixed.setPixelSize(font.pixelSize());
    else
        fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    return fixed;
}

} // namespace tessarine::widgets::media
