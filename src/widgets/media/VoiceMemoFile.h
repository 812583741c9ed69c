#pragma once

#include <QString>

#include <optional>

namespace tessarine::widgets::media {

// What a finished memo file holds, read from its MPEG-4 headers: how long it plays and how many
// channels its audio has.
struct VoiceMemoFileFacts {
    double durationSeconds = 0;
    int channels = 0;
};

// Reads the facts of the MPEG-4 audio file at `path`: the movie header's duration, and the channel
// count of the first audio track. A recording that caught no sound reads as 0 seconds. None for a file
// that is not MPEG-4, is damaged or has no movie header yet (a recording not finished). Reads only the
// headers, bounded, however large the file.
std::optional<VoiceMemoFileFacts> readVoiceMemoFile(const QString& path);

} // namespace tessarine::widgets::media
