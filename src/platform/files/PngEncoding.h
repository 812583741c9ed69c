#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tessarine::platform {

// The picture as PNG bytes (8-bit RGBA), none for a null picture or when the encoder fails. It uses
// libpng directly: the toolkit's own writer loads every installed image decoder (TIFF, WebP, JPEG, ...)
// with its libraries before it writes a PNG, and they stay mapped for the rest of the run. Safe on any
// thread.
std::optional<QByteArray> encodePng(const QImage& image);

} // namespace tessarine::platform
