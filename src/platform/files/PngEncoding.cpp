/*
 * Encodes a QImage as PNG in memory. encodePng converts the pixels and owns the buffer, the row
 * table and the libpng structs, while writePng makes the writing calls and appendBytes collects
 * their output. An error travels from encodeFailed by a jump into writePng, which then returns
 * false.
 */
#include "platform/files/PngEncoding.h"

#include <csetjmp>
#include <vector>

#include <png.h>

namespace tessarine::platform {

namespace {

void appendBytes(png_structp png, png_bytep bytes, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), qsizetype(length));
}

void flushNothing(png_structp)
{
}

[[noreturn]] void encodeFailed(png_structp png, png_const_charp)
{
    // libpng does not allow an error handler to return, so this jumps to the setjmp in writePng.
    std::longjmp(png_jmpbuf(png), 1);
}

void ignoreWarning(png_structp, png_const_charp)
{
}

// libpng reports a failure by jumping back to the start of this frame, which holds nothing that
// needs cleaning up; the caller frees what libpng made.
[[gnu::noinline]] bool writePng(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, png_uint_32 height,
                                QByteArray* out)
{
    // Has to come before the other libpng calls here, since encodeFailed jumps to the place it
    // stores.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_rows(png, rows, height);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::optional<QByteArray> encodePng(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // Straight (not premultiplied) 8-bit RGBA rows, the layout PNG keeps.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return std::nullopt;
    std::vector<png_bytep> rows(size_t(rgba.height()));
    // The rows point into rgba's own pixels, so rgba has to stay alive and unchanged until
    // writePng is done.
    for (int y = 0; y < rgba.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgba.constScanLine(y));
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, encodeFailed, ignoreWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    const bool written =
        info && writePng(png, info, rows.data(), png_uint_32(rgba.width()), png_uint_32(rgba.height()), &bytes);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // After a failure bytes may hold part of a PNG, so it is dropped.
    if (!written)
        return std::nullopt;
    return bytes;
}

} // namespace tessarine::platform
