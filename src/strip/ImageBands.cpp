#include "strip/ImageHelpers.h"
#include "strip/PngRows.h"

#include "platform/work/WorkerPool.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

// jpeglib.h wants FILE and size_t declared before it.
#include <jpeglib.h>

namespace tessarine::strip {

namespace {

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void jpegSilent(j_common_ptr)
{
}

// One pass of the JPEG's decoder over the data in memory, 32-bit rows (blue, green, red, unused, as a
// QImage's RGB32 lies in memory) of the columns asked for, from a first row on. Every call into libjpeg
// sets its own return point, so a damaged file ends the pass with `failed` and jumps over no C++ frame.
class JpegRows {
public:
    explicit JpegRows(const QByteArray& bytes)
    {
        m_info.err = jpeg_std_error(&m_failure.manager);
        m_failure.manager.error_exit = jpegFailed;
        m_failure.manager.output_message = jpegSilent;
        if (setjmp(m_failure.jump)) {
            m_failed = true;
            return;
        }
        jpeg_create_decompress(&m_info);
        m_created = true;
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&m_info, TRUE);
        m_width = int(m_info.image_width);
        m_height = int(m_info.image_height);
        // CMYK and YCCK do not convert to red, green and blue here: those go the whole way.
        m_readable = m_info.jpeg_color_space == JCS_YCbCr || m_info.jpeg_color_space == JCS_GRAYSCALE
                     || m_info.jpeg_color_space == JCS_RGB;
    }
    ~JpegRows()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_info);
    }
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    bool readable() const { return !m_failed && m_readable && m_width > 0 && m_height > 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Starts decoding the columns [x, x + width) from row `firstRow`. The decoder widens the columns to
    // its block edges: rowX() and rowWidth() say what each row then holds.
    bool start(int x, int width, int firstRow)
    {
        if (!readable())
            return false;
        if (setjmp(m_failure.jump)) {
            m_failed = true;
            return false;
        }
        m_info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&m_info);
        JDIMENSION cropX = JDIMENSION(x);
        JDIMENSION cropWidth = JDIMENSION(width);
        if (width < m_width)
            jpeg_crop_scanline(&m_info, &cropX, &cropWidth);
        else
            cropX = 0, cropWidth = m_info.output_width;
        m_rowX = int(cropX);
        m_rowWidth = int(cropWidth);
        if (firstRow > 0 && jpeg_skip_scanlines(&m_info, JDIMENSION(firstRow)) != JDIMENSION(firstRow)) {
            m_failed = true;
            return false;
        }
        return true;
    }
    int rowX() const { return m_rowX; }
    int rowWidth() const { return m_rowWidth; }

    // The next row into `out`, which holds rowWidth() pixels.
    bool readRow(QRgb* out)
    {
        if (m_failed)
            return false;
        if (setjmp(m_failure.jump)) {
            m_failed = true;
            return false;
        }
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(&m_info, &row, 1) != 1) {
            m_failed = true;
            return false;
        }
        return true;
    }

private:
    jpeg_decompress_struct m_info{};
    JpegFailure m_failure{};
    bool m_created = false;
    bool m_failed = false;
    bool m_readable = false;
    int m_width = 0;
    int m_height = 0;
    int m_rowX = 0;
    int m_rowWidth = 0;
};

BandedPng failedWith(BandedPngOutcome outcome);

// A PNG's rows straight into the new PNG: one row held.
BandedPng reencodePngByRows(const QByteArray& bytes, qint64 maxBytes)
{
    PngRowReader reader(bytes);
    if (!reader.readable())
        return failedWith(reader.interlaced() ? BandedPngOutcome::notBanded : BandedPngOutcome::failed);
    PngRowWriter png(reader.width(), reader.height(), maxBytes,
                     reader.hasAlpha() ? PngRowWriter::Rows::rgba : PngRowWriter::Rows::rgbx);
    std::vector<png_byte> row(static_cast<size_t>(reader.width()) * 4);
    noteDecodeHeld(QSize(reader.width(), 1));
    for (int y = 0; y < reader.height(); ++y) {
        if (!reader.readRow(row.data()) || (y % 64 == 0 && platform::workersStopping()))
            return failedWith(BandedPngOutcome::failed);
        if (!png.writeRow(reinterpret_cast<const QRgb*>(row.data())))
            return failedWith(png.tooLarge() ? BandedPngOutcome::tooLarge : BandedPngOutcome::failed);
    }
    if (!png.finish())
        return failedWith(png.tooLarge() ? BandedPngOutcome::tooLarge : BandedPngOutcome::failed);
    return BandedPng{BandedPngOutcome::made, png.take()};
}

QImageIOHandler::Transformations jpegOrientation(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.transformation();
}

BandedPng failedWith(BandedPngOutcome outcome)
{
    return BandedPng{outcome, {}};
}

} // namespace

BandedPng encodeFullSizePngByBands(const QByteArray& bytes, qint64 maxBytes, qint64 bandPixels)
{
    const QByteArray format = pictureFormat(bytes.left(64 * 1024));
    if (format == "png")
        return reencodePngByRows(bytes, maxBytes);
    if (format != "jpeg")
        return failedWith(BandedPngOutcome::notBanded);
    JpegRows header(bytes);
    if (!header.readable())
        return failedWith(header.width() > 0 ? BandedPngOutcome::notBanded : BandedPngOutcome::failed);
    const int width = header.width();
    const int height = header.height();
    // The stored picture is first mirrored left to right and flipped top to bottom, then turned a
    // quarter clockwise, as the orientation says.
    const QImageIOHandler::Transformations orientation = jpegOrientation(bytes);
    const bool mirror = orientation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = orientation.testFlag(QImageIOHandler::TransformationFlip);
    const bool turn = orientation.testFlag(QImageIOHandler::TransformationRotate90);
    const int outWidth = turn ? height : width;
    const int outHeight = turn ? width : height;
    PngRowWriter png(outWidth, outHeight, maxBytes);
    std::vector<QRgb> out(static_cast<size_t>(outWidth));
    const auto written = [&png] {
        if (png.tooLarge())
            return failedWith(BandedPngOutcome::tooLarge);
        return failedWith(BandedPngOutcome::failed);
    };

    if (!turn && !flip) {
        // Rows come in the order they are written: one pass, one row held.
        JpegRows pass(bytes);
        std::vector<QRgb> row(static_cast<size_t>(width));
        if (!pass.start(0, width, 0))
            return failedWith(BandedPngOutcome::failed);
        noteDecodeHeld(QSize(width, 1));
        for (int y = 0; y < height; ++y) {
            if (!pass.readRow(row.data()) || (y % 64 == 0 && platform::workersStopping()))
                return failedWith(BandedPngOutcome::failed);
            if (mirror)
                std::reverse(row.begin(), row.end());
            if (!png.writeRow(row.data()))
                return written();
        }
    } else if (!turn) {
        // Flipped: bands of rows from the bottom up, each a pass of its own, written bottom row first.
        const int bandRows = int(std::clamp<qint64>(bandPixels / width, 1, height));
        std::vector<QRgb> band(size_t(bandRows) * size_t(width));
        noteDecodeHeld(QSize(width, bandRows));
        for (int bandEnd = height; bandEnd > 0; bandEnd -= bandRows) {
            const int bandStart = std::max(0, bandEnd - bandRows);
            JpegRows pass(bytes);
            if (!pass.start(0, width, bandStart) || platform::workersStopping())
                return failedWith(BandedPngOutcome::failed);
            for (int y = bandStart; y < bandEnd; ++y) {
                if (!pass.readRow(&band[size_t(y - bandStart) * size_t(width)]))
                    return failedWith(BandedPngOutcome::failed);
            }
            for (int y = bandEnd - 1; y >= bandStart; --y) {
                QRgb* row = &band[size_t(y - bandStart) * size_t(width)];
                std::copy(row, row + width, out.begin());
                if (mirror)
                    std::reverse(out.begin(), out.end());
                if (!png.writeRow(out.data()))
                    return written();
            }
        }
    } else {
        // Turned: each band of output rows is a band of stored columns, read from every stored row in a
        // pass of its own that decodes only those columns.
        const int bandColumns = int(std::clamp<qint64>(bandPixels / height, 1, width));
        for (int first = 0; first < outHeight; first += bandColumns) {
            const int last = std::min(outHeight, first + bandColumns);
            // Output row r shows stored column r, or width - 1 - r when mirrored.
            const int fromColumn = mirror ? width - last : first;
            JpegRows pass(bytes);
            if (!pass.start(fromColumn, last - first, 0) || platform::workersStopping())
                return failedWith(BandedPngOutcome::failed);
            const int rowX = pass.rowX();
            const int rowWidth = pass.rowWidth();
            std::vector<QRgb> band(size_t(rowWidth) * size_t(height));
            noteDecodeHeld(QSize(rowWidth, height));
            for (int y = 0; y < height; ++y) {
                if (!pass.readRow(&band[size_t(y) * size_t(rowWidth)]))
                    return failedWith(BandedPngOutcome::failed);
            }
            for (int r = first; r < last; ++r) {
                const int column = (mirror ? width - 1 - r : r) - rowX;
                // Output column c shows stored row height - 1 - c, or c when flipped.
                for (int c = 0; c < outWidth; ++c) {
                    const int storedRow = flip ? c : height - 1 - c;
                    out[size_t(c)] = band[size_t(storedRow) * size_t(rowWidth) + size_t(column)];
                }
                if (!png.writeRow(out.data()))
                    return written();
            }
        }
    }
    if (!png.finish())
        return written();
    return BandedPng{BandedPngOutcome::made, png.take()};
}

} // namespace tessarine::strip
