#include "platform/x11/RootPixmap.h"

#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tessarine::platform {

namespace {

struct RootPixmapFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using RootPixmapReply = std::unique_ptr<T, RootPixmapFree>;

// Beyond what any screen is: a pixmap this large is not a wallpaper, and reading it would take the
// server and us a long while.
constexpr int kLargestSide = 16384;
// The server answers at most this many bytes at once (the big-requests limit is far above, but a
// request this size stays well within every server's): taller pictures are read in bands.
constexpr int kBandBytes = 16 * 1024 * 1024;

} // namespace

QImage readRootPixmap(uint32_t pixmap, const QByteArray& displayName)
{
    if (pixmap == 0)
        return {};
    const std::unique_ptr<X11Connection> x = X11Connection::open(displayName);
    if (!x)
        return {};
    auto* c = x->connection();
    RootPixmapReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 || geometry->width > kLargestSide
        || geometry->height > kLargestSide)
        return {};
    // 24 and 32 bits deep pictures come 32 bits a pixel, blue first, on the servers that matter.
    if (geometry->depth != 24 && geometry->depth != 32)
        return {};
    const int width = geometry->width;
    const int height = geometry->height;
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const int band = std::max(1, kBandBytes / (width * 4));
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        RootPixmapReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, int16_t(top), uint16_t(width), uint16_t(rows), ~0u),
            nullptr));
        if (!image || image->depth != geometry->depth)
            return {};
        const int length = xcb_get_image_data_length(image.get());
        const int stride = rows > 0 ? length / rows : 0;
        if (stride < width * 4)
            return {};
        const uint8_t* data = xcb_get_image_data(image.get());
        for (int row = 0; row < rows; ++row) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(top + row));
            const auto* source = reinterpret_cast<const uint32_t*>(data + size_t(row) * size_t(stride));
            for (int column = 0; column < width; ++column)
                line[column] = 0xff000000u | source[column];
        }
    }
    return picture;
}

} // namespace tessarine::platform
