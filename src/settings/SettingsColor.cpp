/*
 * Builds a QColor from stored components and splits one back into them, using the extended-range
 * form for values outside 0...1.
 */
#include "settings/SettingsColor.h"

#include <algorithm>
#include <cmath>

namespace tessarine::settings {

namespace {

float finiteOrZero(double value)
{
    // Infinities read as 0 too. A NaN opacity has to be caught here, as std::clamp would not bound
    // it.
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

} // namespace

QColor colorFromComponents(double red, double green, double blue, double alpha)
{
    const float r = finiteOrZero(red);
    const float g = finiteOrZero(green);
    const float b = finiteOrZero(blue);
    const float a = std::clamp(finiteOrZero(alpha), 0.0f, 1.0f);
    const bool inRange = r >= 0.0f && r <= 1.0f && g >= 0.0f && g <= 1.0f && b >= 0.0f && b <= 1.0f;
    if (inRange)
        return QColor::fromRgbF(r, g, b, a);
    // The colour must be extended before the setters run, so that a red of 1.2 stays above 1.
    QColor extended = QColor::fromRgbF(0.0f, 0.0f, 0.0f, a).convertTo(QColor::ExtendedRgb);
    extended.setRedF(r);
    extended.setGreenF(g);
    extended.setBlueF(b);
    return extended;
}

std::optional<ColorComponents> srgbComponents(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // Plain Rgb cannot hold values outside 0...1, so an extended colour skips the conversion.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return ColorComponents{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace tessarine::settings
