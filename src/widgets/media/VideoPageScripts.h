#pragma once

#include <QString>

#include <optional>

namespace tessarine::widgets::media {

// The scripts the video remote runs in a browser tab. Each is one self-contained expression that leaves
// nothing behind in the page; "none" and "error" are never a script's own answer.

// The probe: "none", or the payload (Base64 of the UTF-8 JSON of the page's video state).
QString buildVideoProbeScript(bool showThumbnail, bool preferLivePreview);
QString videoToggleScript();
QString buildSeekScript(int deltaSeconds);
QString videoEnterPictureInPictureScript();
QString videoExitPictureInPictureScript();
// Clicks the page's own next-episode control: "clicked" or "no".
QString videoNextEpisodeScript();

// The decoded probe answer. Missing keys take their defaults; a key of the wrong type fails the decode.
struct VideoProbePayload {
    bool p = false;
    QString t;
    int c = 0;
    int d = 0;
    std::optional<QString> th;
    std::optional<QString> svc;
    bool pip = false;

    bool operator==(const VideoProbePayload&) const = default;

    static std::optional<VideoProbePayload> fromJson(const QByteArray& json);
    QByteArray toJson() const;
};

// A script answer that counts as a payload: neither "none" nor "error" once unquoted, strict Base64,
// and JSON that decodes into the payload.
std::optional<VideoProbePayload> decodeVideoProbeResult(const QString& answer);

} // namespace tessarine::widgets::media
