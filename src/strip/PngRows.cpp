/*
 * Wraps libpng's reading and writing of single rows so that an error inside the library comes back
 * as a false return. The constructors set up libpng's structures, install a read or write callback
 * and handle the header; readRow or writeRow then moves one row per call. The callbacks find their
 * object through libpng's io pointer and raise png_error when the data runs out or the limit is
 * passed, which lands in guarded() and sets m_failed for good.
 */
#include "strip/PngRows.h"

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>

namespace tessarine::strip {

namespace {

// libpng requires that its error handler never returns, so this jumps to the return point
// guarded() set last.
[[noreturn]] void failedPng(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

// Taking the warnings here keeps libpng from printing them to stderr.
void warnedPng(png_structp, png_const_charp)
{
}

// The output lies in memory, so there is nothing to flush; with no function given, libpng would
// fall back on its own flush, which expects a FILE*.
void flushNothing(png_structp)
{
}

} // namespace

PngStream::PngStream(png_structp png) : m_png(png)
{
    if (m_png)
        m_info = png_create_info_struct(m_png);
    m_failed = !m_png || !m_info;
}

template <typename Calls>
bool PngStream::guarded(Calls calls)
{
    if (m_failed)
        return false;
    // setjmp returns a second time, with 1, when failedPng jumps here. From then on m_failed keeps
    // every later call out of the broken structure.
    if (setjmp(png_jmpbuf(m_png))) {
        m_failed = true;
        return false;
    }
    calls();
    return true;
}

PngRowReader::PngRowReader(const QByteArray& bytes)
    : PngStream(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failedPng, warnedPng)), m_bytes(bytes)
{
    start([](png_structp png, png_bytep out, png_size_t length) {
        auto* self = static_cast<PngRowReader*>(png_get_io_ptr(png));
        // With 100 bytes held and 90 handed out, a request for 11 is more than the 10 left and
        // fails.
        if (qsizetype(length) > self->m_bytes.size() - self->m_offset)
            png_error(png, "cut short");
        std::memcpy(out, self->m_bytes.constData() + self->m_offset, length);
        self->m_offset += qsizetype(length);
    });
}

PngRowReader::PngRowReader(QIODevice& device)
    : PngStream(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failedPng, warnedPng)), m_device(&device)
{
    start([](png_structp png, png_bytep out, png_size_t length) {
        auto* self = static_cast<PngRowReader*>(png_get_io_ptr(png));
        if (self->m_device->read(reinterpret_cast<char*>(out), qint64(length)) != qint64(length))
            png_error(png, "cut short");
    });
}

void PngRowReader::start(png_rw_ptr read)
{
    guarded([this, read] {
        png_set_read_fn(m_png, this, read);
        png_read_info(m_png, m_info);
        m_width = int(std::min<png_uint_32>(png_get_image_width(m_png, m_info), INT_MAX));
        m_height = int(std::min<png_uint_32>(png_get_image_height(m_png, m_info), INT_MAX));
        m_interlaced = png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE;
        // Read before png_read_update_info, after which the info describes the converted rows and
        // not what the file stores.
        const int colourType = png_get_color_type(m_png, m_info);
        m_alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
        png_set_expand(m_png);
        png_set_strip_16(m_png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_png);
        // Adds an opaque fourth byte only where the row has no alpha of its own.
        png_set_filler(m_png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(m_png, m_info);
        // Set last, so a failure in any step above leaves it false. The row size check protects
        // the caller's buffer: at width 100 a row must be exactly 400 bytes.
        m_readable =
            !m_interlaced && m_width > 0 && m_height > 0 && png_get_rowbytes(m_png, m_info) == size_t(m_width) * 4;
    });
}

PngRowReader::~PngRowReader()
{
    png_destroy_read_struct(&m_png, &m_info, nullptr);
}

bool PngRowReader::readRow(png_bytep out)
{
    // A row that failed part way leaves the reader unreadable: no row after it is handed out.
    m_readable = m_readable && guarded([this, out] { png_read_row(m_png, out, nullptr); });
    return m_readable;
}

PngRowWriter::PngRowWriter(int width, int height, qint64 maxBytes, Rows rows)
    : PngStream(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failedPng, warnedPng)), m_maxBytes(maxBytes)
{
    guarded([this, width, height, rows] {
        png_set_write_fn(m_png, this, write, flushNothing);
        png_set_IHDR(m_png, m_info, png_uint_32(width), png_uint_32(height), 8,
                     rows == Rows::rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // This already calls write(), which counts against the limit. The row layout is set after
        // it because writing the header resets the layout libpng expects.
        png_write_info(m_png, m_info);
        if (rows == Rows::bgrx)
            png_set_bgr(m_png);
        if (rows != Rows::rgba)
            png_set_filler(m_png, 0, PNG_FILLER_AFTER);
    });
}

PngRowWriter::~PngRowWriter()
{
    png_destroy_write_struct(&m_png, &m_info);
}

bool PngRowWriter::writeRow(const QRgb* row)
{
    return !m_tooLarge && guarded([this, row] { png_write_row(m_png, reinterpret_cast<png_const_bytep>(row)); });
}

// Writes the closing chunk, so take() holds a whole PNG only after this returned true.
bool PngRowWriter::finish()
{
    return !m_tooLarge && guarded([this] { png_write_end(m_png, nullptr); });
}

void PngRowWriter::write(png_structp png, png_bytep data, png_size_t length)
{
    auto* self = static_cast<PngRowWriter*>(png_get_io_ptr(png));
    if (qint64(self->m_data.size()) + qint64(length) > self->m_maxBytes) {
        self->m_tooLarge = true;
        // Frees the memory at once and leaves take() an empty array instead of a cut-short PNG.
        self->m_data.clear();
        self->m_data.squeeze();
        png_error(png, "past the limit");
    }
    self->m_data.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

} // namespace tessarine::strip
