#pragma once

#include <QImage>

namespace tessarine::testing {

// Whether a picture shows anything at all: a stand-in left in place of a drawing is wholly clear.
inline bool showsSomething(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace tessarine::testing
