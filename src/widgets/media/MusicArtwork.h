#pragma once

#include "widgets/media/MusicController.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tessarine::platform {
class HttpClient;
}
namespace tessarine::strip {
class PictureLoader;
}

namespace tessarine::widgets::media {

// What the artwork is looked up for: the controlled player, its art address and the published track.
struct ArtworkRequest {
    MusicWidgetPlaybackTarget target = MusicWidgetPlaybackTarget::none;
    QString service;
    QString artUrl;
    std::optional<NowPlaying> nowPlaying;
    bool operator==(const ArtworkRequest&) const = default;
};

// The album artwork of the current track: the player's own art address, else the public music search
// service. Addresses come from other programs (any bus client can claim a player's name), so only
// absolute http and https addresses are fetched, a local file only when it is a regular file under the
// size cap, and every body is capped and timed out. Pictures are read and decoded on a worker at
// kArtworkSide pixels, the most the strip and the widget show; a newer track's art supersedes an older
// one still decoding. The last answer is kept (at most kArtworkSide squared, 256 KB), so a poll that
// finds the same player, track and art address asks nobody again.
class MusicArtwork : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 20 * 1024 * 1024;
    // The art's longer side as kept: the widget's 48 points at three pixels a point, and more.
    static constexpr int kArtworkSide = 256;
    static constexpr std::chrono::milliseconds kTransferTimeout = std::chrono::seconds(30);
    static inline const QUrl kDefaultSearchUrl = QUrl(QStringLiteral("https://itunes.apple.com"));

    struct Options {
        QUrl searchBaseUrl = kDefaultSearchUrl;
        qint64 maxBodyBytes = kMaxBodyBytes;
        std::chrono::milliseconds timeout = kTransferTimeout;
    };

    MusicArtwork(platform::HttpClient& http, Options options, QObject* parent = nullptr);

    static MusicArtwork& shared();
    // The search service's address, "TESSARINE_MUSIC_SEARCH_URL" when set.
    static QUrl searchBaseUrlFromEnvironment();

    // `done` gets the picture, or a null image when every source gave nothing.
    void artwork(const ArtworkRequest& request, std::function<void(QImage)> done);

    // The search request for "artist title", the whole term percent-encoded as one query value.
    static std::optional<QUrl> searchUrl(const QUrl& base, const QString& title, const QString& artist);
    // The first result's artwork address, when the answer has one that is an absolute http(s) address.
    // `parseError` is set when the body is not JSON at all.
    static std::optional<QUrl> artworkAddressFromSearch(const QByteArray& body, QString* parseError = nullptr);
    // An address from another program that may be fetched: absolute http or https.
    static bool isFetchableAddress(const QUrl& url);
    int fetchesStarted() const { return m_fetchesStarted; }

private:
    using ImageCallback = std::function<void(QImage)>;
    void lookUp(const ArtworkRequest& request, ImageCallback done);
    void fetchPlayerArt(const QString& artUrl, ImageCallback done);
    void fetchImage(const QUrl& url, const char* failureMessage, ImageCallback done);
    void search(const NowPlaying& nowPlaying, ImageCallback done);
    // Decodes on a worker; a newer decode supersedes this one, whose `done` then never runs (the
    // request it served was superseded too).
    void decode(const QByteArray& bytes, ImageCallback done);

    platform::HttpClient& m_http;
    Options m_options;
    std::optional<ArtworkRequest> m_lastRequest;
    QImage m_lastImage;
    bool m_lastFinished = false;
    QList<ImageCallback> m_waiting;
    quint64 m_sequence = 0;
    int m_fetchesStarted = 0;
    strip::PictureLoader* m_decoder = nullptr;
};

} // namespace tessarine::widgets::media
