#include "widgets/media/VoiceMemoFile.h"

#include "platform/files/BoundedFile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <limits>

// An MPEG-4 file is a sequence of boxes: a 32-bit big-endian size (1: a 64-bit size follows the type;
// 0: to the end of the file), a four-letter type, the contents. The parts read here:
//
//   moov                           the movie, after or before the media data
//     mvhd                         version (1 byte), flags (3), then in version 0: creation (4),
//                                  modification (4), timescale (4), duration (4); in version 1 the
//                                  times and the duration take 8 bytes each
//     trak / mdia / minf / stbl / stsd
//                                  version and flags (4), entry count (4), then sample entries:
//       mp4a                       6 reserved, data reference index (2), 8 reserved, channel count (2)

namespace tessarine::widgets::media {

namespace {

// Far more than the headers of an hour of audio, and a bound on what a damaged size can make us read.
constexpr qint64 kMaxMovieBytes = 16 * 1024 * 1024;

struct Box {
    QByteArray type;
    // Where the contents start and how long they are, within the buffer or the file they came from.
    qint64 offset = 0;
    qint64 size = 0;
};

quint32 be32(const char* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

quint64 be64(const char* bytes)
{
    return qFromBigEndian<quint64>(bytes);
}

// The box starting at `at` in a region of `end` bytes, where `header` holds at least its first 16 bytes
// (fewer at the region's end); none when it does not fit.
std::optional<Box> boxAt(const char* header, qint64 available, qint64 at, qint64 end)
{
    if (available < 8)
        return std::nullopt;
    quint64 size = be32(header);
    qint64 headerSize = 8;
    if (size == 1) {
        if (available < 16)
            return std::nullopt;
        size = be64(header + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(end - at);
    }
    if (size < quint64(headerSize) || size > quint64(end - at))
        return std::nullopt;
    return Box{QByteArray(header + 4, 4), at + headerSize, qint64(size) - headerSize};
}

// The first box of `type` directly inside bytes[offset, offset + size).
std::optional<Box> child(const QByteArray& bytes, qint64 offset, qint64 size, const char* type)
{
    const qint64 end = offset + size;
    for (qint64 at = offset; at < end;) {
        const std::optional<Box> box = boxAt(bytes.constData() + at, end - at, at, end);
        if (!box)
            return std::nullopt;
        if (box->type == type)
            return box;
        at = box->offset + box->size;
    }
    return std::nullopt;
}

std::optional<double> movieDuration(const QByteArray& movie)
{
    const std::optional<Box> header = child(movie, 0, movie.size(), "mvhd");
    if (!header || header->size < 4)
        return std::nullopt;
    const char* body = movie.constData() + header->offset;
    const bool wide = body[0] == 1;
    if (header->size < (wide ? 32 : 20))
        return std::nullopt;
    const quint32 timescale = be32(body + (wide ? 20 : 12));
    const quint64 duration = wide ? be64(body + 24) : be32(body + 16);
    // An unknown duration is all ones. A file that holds no sound at all says 0.
    if (timescale == 0 || duration == (wide ? ~quint64(0) : quint64(0xffffffffu)))
        return std::nullopt;
    return double(duration) / double(timescale);
}

int audioChannels(const QByteArray& movie)
{
    for (qint64 at = 0; at < movie.size();) {
        const std::optional<Box> track = boxAt(movie.constData() + at, movie.size() - at, at, movie.size());
        if (!track)
            return 0;
        at = track->offset + track->size;
        if (track->type != "trak")
            continue;
        std::optional<Box> box = *track;
        for (const char* type : {"mdia", "minf", "stbl", "stsd"}) {
            box = child(movie, box->offset, box->size, type);
            if (!box)
                break;
        }
        if (!box || box->size < 8)
            continue;
        const std::optional<Box> entry = child(movie, box->offset + 8, box->size - 8, "mp4a");
        if (entry && entry->size >= 18)
            return qFromBigEndian<quint16>(movie.constData() + entry->offset + 16);
    }
    return 0;
}

} // namespace

std::optional<VoiceMemoFileFacts> readVoiceMemoFile(const QString& path)
{
    // Read as far as its boxes lead, whatever its size; a FIFO put among the memos is not read.
    QFile file;
    if (!platform::openRegularFile(path, std::numeric_limits<qint64>::max(), file))
        return std::nullopt;
    const qint64 end = file.size();
    for (qint64 at = 0, depth = 0; at < end && depth < 4096; ++depth) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray header = file.read(16);
        const std::optional<Box> box = boxAt(header.constData(), header.size(), at, end);
        if (!box)
            return std::nullopt;
        if (box->type == "moov") {
            if (box->size > kMaxMovieBytes || !file.seek(box->offset))
                return std::nullopt;
            const QByteArray movie = file.read(box->size);
            if (movie.size() != box->size)
                return std::nullopt;
            const std::optional<double> duration = movieDuration(movie);
            if (!duration)
                return std::nullopt;
            return VoiceMemoFileFacts{*duration, audioChannels(movie)};
        }
        at = box->offset + box->size;
    }
    return std::nullopt;
}

} // namespace tessarine::widgets::media
