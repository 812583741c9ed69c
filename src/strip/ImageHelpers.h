#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::strip {

// The menu-bar scale read straight from the preferences ("tessarine.menuBarScale"): a stored number
// clamped to 1...3, anything else 1.
double currentMenuBarScale(const platform::UserDefaults& defaults);

// Whether a path names an image, by its extension (case does not matter).
bool isImageFile(const QString& path);

// Every decode below reads only regular files of a bounded size (never a FIFO, a device or a link to
// one), and hands back 32-bit images whatever the file stores.

// The image of a file decoded with its orientation applied, its longer side at most maxPixelSize
// pixels (never enlarged). None when the file cannot be decoded.
std::optional<QImage> downsampleImage(const QString& path, int maxPixelSize);

// The desktop's cached thumbnail of a file (the freedesktop thumbnail cache under XDG_CACHE_HOME),
// 256 points at the given screen scale; else a 512-pixel decode; else the file decoded whole.
std::optional<QImage> thumbnailForFile(const QString& path, double screenScale);

// The screen scale thumbnails are made for: the primary screen's, or 2 without a screen.
double thumbnailScreenScale();

// An image file made displayable: decoded whole, else downsampled, else its thumbnail. None for a
// path that is not an image file. `accessSecurityScoped` is accepted for callers that pass it; files
// need no extra access grant here.
std::optional<QImage> loadImageForFile(const QString& path, bool accessSecurityScoped);

} // namespace tessarine::strip
