/*
 * Turns the application's own font and palette into the fonts and colours that views draw with. A
 * style becomes a factor, and the factor is applied to whichever size unit the application font
 * uses. Separators and fills are derived from the text colour through the same shade function, so
 * a changed palette carries through to both.
 */
#include "strip/TextStyle.h"

#include <QApplication>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

double textStyleScale(TextStyle style)
{
    // Body is the application font; the steps keep a caption readable at a 9 point desktop font.
    switch (style) {
    case TextStyle::largeTitle:
        return 2.0;
    case TextStyle::title:
        return 1.7;
    case TextStyle::title2:
        return 1.3;
    case TextStyle::title3:
        return 1.15;
    case TextStyle::headline:
        return 1.0;
    case TextStyle::body:
        return 1.0;
    case TextStyle::callout:
        return 0.95;
    case TextStyle::subheadline:
        return 0.9;
    case TextStyle::footnote:
        return 0.85;
    case TextStyle::caption:
        return 0.85;
    case TextStyle::caption2:
        return 0.8;
    }
    // Reached only by a value outside the enumerators, which then gets the body size.
    return 1.0;
}

QFont textStyleFont(TextStyle style, QFont::Weight weight)
{
    // A 10 point application font gives an 8.5 point caption (10 × 0.85). Set to 13 pixels
    // instead, pointSizeF() is -1 and the caption becomes 11 pixels (11.05 rounded), with 1 as the
    // floor because Qt rejects smaller pixel sizes.
    QFont font = QApplication::font();
    const double scale = textStyleScale(style);
    // A font given in pixels (a style sheet, a test) scales in pixels.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    // Raises the weight but never lowers it: Normal becomes DemiBold, while Bold stays Bold.
    if (style == TextStyle::headline)
        weight = std::max(weight, QFont::DemiBold);
    font.setWeight(weight);
    return font;
}

QColor textShade(const QPalette& palette, TextShade shade)
{
    QColor color = palette.color(QPalette::WindowText);
    switch (shade) {
    case TextShade::primary:
        break;
    case TextShade::secondary:
        color.setAlphaF(0.6f);
        break;
    case TextShade::tertiary:
        color.setAlphaF(0.35f);
        break;
    case TextShade::quaternary:
        color.setAlphaF(0.16f);
        break;
    }
    return color;
}

QColor separatorColor(const QPalette& palette)
{
    return textShade(palette, TextShade::quaternary);
}

QColor fillColor(const QPalette& palette)
{
    QColor color = textShade(palette, TextShade::quaternary);
    // Halves the alpha already set, 0.16 to 0.08, so a fill stays fainter than a separator.
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

QList<qsizetype> wrappedLineStarts(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<qsizetype> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine(), which begins where this line ended.
        // The floor of 1 keeps a zero or negative width from reaching the layout.
        line.setLineWidth(std::max(1.0, width));
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

} // namespace tessarine::strip
