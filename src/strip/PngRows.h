#pragma once

// libpng a row at a time, for the picture kit: a PNG read as 8-bit RGBA rows from memory or from a file,
// and a PNG written row by row into memory that refuses to grow past a limit. libpng reports a failure
// by jumping back to the last return point set: every call into it here sets its own, so a damaged or
// cut-short PNG ends the read or the write with a false answer and jumps over no caller's frame.

#include <QByteArray>
#include <QRgb>

#include <png.h>

class QIODevice;

namespace tessarine::strip {

// What the reader and the writer share: libpng's two structures, and a return point set around every
// call into libpng.
class PngStream {
public:
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

protected:
    // `png` as png_create_read_struct or png_create_write_struct made it, with this kit's handlers.
    explicit PngStream(png_structp png);
    ~PngStream() = default;

    // Runs `calls` into libpng: false when libpng failed in them or before. `calls` holds nothing that
    // needs its destructor run: a failure jumps over it.
    template <typename Calls>
    bool guarded(Calls calls);

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    bool m_failed = false;
};

// A PNG read one row at a time as red, green, blue and alpha, 8 bits each, whatever it stores.
class PngRowReader : public PngStream {
public:
    explicit PngRowReader(const QByteArray& bytes);
    // Read from the device as the rows are asked for: a file of hundreds of megabytes is never in memory.
    explicit PngRowReader(QIODevice& device);
    ~PngRowReader();

    // Interlaced rows come in seven passes and cannot be read one at a time.
    bool readable() const { return m_readable; }
    bool interlaced() const { return m_interlaced; }
    bool hasAlpha() const { return m_alpha; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The next row into `out`, which holds width() * 4 bytes.
    bool readRow(png_bytep out);

private:
    void start(png_rw_ptr read);

    QByteArray m_bytes;
    qsizetype m_offset = 0;
    QIODevice* m_device = nullptr;
    bool m_readable = false;
    bool m_interlaced = false;
    bool m_alpha = false;
    int m_width = 0;
    int m_height = 0;
};

// A PNG written a row at a time into memory that refuses to grow past a limit: the write stops at the
// first byte past it.
class PngRowWriter : public PngStream {
public:
    // How the rows handed in lie in memory: as a QImage's RGB32 (blue, green, red, a byte left out), or
    // red, green, blue and alpha, the alpha kept or left out.
    enum class Rows { bgrx, rgba, rgbx };

    PngRowWriter(int width, int height, qint64 maxBytes, Rows rows = Rows::bgrx);
    ~PngRowWriter();

    bool writeRow(const QRgb* row);
    bool finish();
    bool tooLarge() const { return m_tooLarge; }
    QByteArray take() { return std::move(m_data); }

private:
    static void write(png_structp png, png_bytep data, png_size_t length);

    QByteArray m_data;
    qint64 m_maxBytes = 0;
    bool m_tooLarge = false;
};

} // namespace tessarine::strip
