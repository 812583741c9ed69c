#pragma once

#include <QColor>

#include <optional>

namespace tessarine::settings {

struct ColorComponents {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

// The colour stored components describe. Components are kept unclamped in the preferences (a user may
// have stored anything), so here NaN reads as 0, red/green/blue outside 0...1 give an extended-range
// colour, and the opacity is bounded to 0...1 because QColor cannot hold any other.
QColor colorFromComponents(double red, double green, double blue, double alpha = 1.0);

// The sRGB components of any colour. Colours of other models (HSV, CMYK, HSL) are converted first;
// extended-range colours keep their components as they are. An invalid colour has none.
std::optional<ColorComponents> srgbComponents(const QColor& color);

} // namespace tessarine::settings
