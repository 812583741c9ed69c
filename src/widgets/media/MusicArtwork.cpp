/*
 * Finds a picture for the current track, first from the address the player gives and then, if that
 * yields nothing, from a music search. artwork() keeps the last request and its answer, lets equal
 * requests share one lookup and drops late answers by sequence number. lookUp() chains the two
 * sources; both end in a decode at kArtworkSide. Failure at any step is passed on as a null image,
 * so callers get an answer and no separate error.
 */
#include "widgets/media/MusicArtwork.h"

#include "platform/files/BoundedFile.h"
#include "platform/net/HttpClient.h"
#include "strip/ImageHelpers.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcArtwork, "tessarine.artwork", QtInfoMsg)

namespace tessarine::widgets::media {

MusicArtwork::MusicArtwork(platform::HttpClient& http, Options options, QObject* parent)
    : QObject(parent), m_http(http), m_options(std::move(options)), m_decoder(new strip::PictureLoader(this))
{
}

MusicArtwork& MusicArtwork::shared()
{
    // Made at the first call and not deleted here, so it outlasts function-local statics and needs
    // no order at exit.
    static auto* instance = new MusicArtwork(platform::HttpClient::shared(), Options{searchBaseUrlFromEnvironment()});
    return *instance;
}

QUrl MusicArtwork::searchBaseUrlFromEnvironment()
{
    return platform::HttpClient::baseUrlFromEnvironment(QStringLiteral("music-search"), kDefaultSearchUrl);
}

// Both the player's address and the one found by search pass through this test. A relative address
// such as cover.jpg has no scheme or host and is refused, and so is any scheme other than the two
// named.
bool MusicArtwork::isFetchableAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<QUrl> MusicArtwork::searchUrl(const QUrl& base, const QString& title, const QString& artist)
{
    const QString term = artist + QLatin1Char(' ') + title;
    // Every character outside the unreserved set is encoded, "&", "=", "+" and "#" included, so a track
    // name cannot add or cut a parameter of the request.
    const QByteArray encoded = QUrl::toPercentEncoding(term);
    if (encoded.isEmpty())
        return std::nullopt;
    // Without a trailing slash on the base, adding the path below cannot give a double slash.
    QByteArray address = base.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash).toUtf8();
    // Artist "A&B" and title "C" give term=A%26B%20C. The term is already encoded, so the address
    // must be parsed as encoded text and not encoded again.
    address += "/search?term=" + encoded + "&media=music&entity=song&limit=1";
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// parseError is written only for malformed JSON. Valid JSON without a usable address also gives
// nullopt but leaves it untouched, which lets the caller tell a broken answer from no match.
std::optional<QUrl> MusicArtwork::artworkAddressFromSearch(const QByteArray& body, QString* parseError)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        if (parseError)
            *parseError = error.errorString();
        return std::nullopt;
    }
    // A missing or wrongly typed value turns into an empty array here, so the check below covers
    // those cases too.
    const QJsonArray results = document.object().value(QStringLiteral("results")).toArray();
    if (results.isEmpty() || !results.first().isObject())
        return std::nullopt;
    const QJsonValue address = results.first().toObject().value(QStringLiteral("artworkUrl100"));
    if (!address.isString())
        return std::nullopt;
    const QUrl url(address.toString(), QUrl::StrictMode);
    // The address comes from a remote answer, so it must pass the same test as the player's before
    // it is fetched.
    if (!isFetchableAddress(url))
        return std::nullopt;
    return url;
}

void MusicArtwork::artwork(const ArtworkRequest& request, std::function<void(QImage)> done)
{
    // The same request again starts no new lookup: a finished one answers at once, inside this
    // call, and a running one queues the callback. A null result counts as finished too.
    if (m_lastRequest && *m_lastRequest == request) {
        if (m_lastFinished)
            done(m_lastImage);
        else
            m_waiting.append(std::move(done));
        return;
    }
    // A new request: answers of an older one still under way are dropped when they arrive.
    for (const ImageCallback& waiting : std::exchange(m_waiting, {}))
        waiting(QImage());
    m_lastRequest = request;
    m_lastFinished = false;
    m_lastImage = QImage();
    // The callback is queued and the sequence raised before lookUp(), which can answer before it
    // returns, for instance when there is neither an address nor a track to search for.
    m_waiting.append(std::move(done));
    // If request 1 is still loading when request 2 comes, m_sequence is 2 and the answer carrying
    // 1 is ignored, so it cannot overwrite the newer picture.
    const quint64 sequence = ++m_sequence;
    lookUp(request, [this, sequence](const QImage& image) {
        if (sequence != m_sequence)
            return;
        // The result is stored before the callbacks run, so one that asks for the same request
        // again gets it directly.
        m_lastImage = image;
        m_lastFinished = true;
        for (const ImageCallback& waiting : std::exchange(m_waiting, {}))
            waiting(image);
    });
}

void MusicArtwork::lookUp(const ArtworkRequest& request, ImageCallback done)
{
    // Serves as the callback of the first source: a picture ends the lookup, a null image moves on
    // to the search if a track is known. It captures what it needs, as the request reference may
    // be gone by then.
    auto searchOrNothing = [this, nowPlaying = request.nowPlaying, done](const QImage& image) {
        if (!image.isNull() || !nowPlaying) {
            done(image);
            return;
        }
        search(*nowPlaying, done);
    };
    // An address is used only with a playback target set; a blank one counts as none.
    if (request.target != MusicWidgetPlaybackTarget::none && !request.artUrl.trimmed().isEmpty()) {
        fetchPlayerArt(request.artUrl.trimmed(), searchOrNothing);
        return;
    }
    searchOrNothing(QImage());
}

void MusicArtwork::fetchPlayerArt(const QString& artUrl, ImageCallback done)
{
    const QUrl url(artUrl, QUrl::StrictMode);
    if (url.isLocalFile()) {
        // A local player's art: read only a regular file (no device, pipe or link target) under the cap,
        // on a worker, and decoded at the size it is shown.
        const qint64 maxBytes = m_options.maxBodyBytes;
        // The job takes the path and limit by value and does not touch this object, as it runs on
        // another thread.
        m_decoder->run(
            [path = url.toLocalFile(), maxBytes]() -> std::optional<QImage> {
                if (QFileInfo(path).isSymLink())
                    return std::nullopt;
                const auto bytes = platform::readRegularFile(path, maxBytes);
                if (!bytes || bytes->isEmpty())
                    return std::nullopt;
                return strip::decodePicture(strip::PictureSource::data(*bytes), kArtworkSide);
            },
            [done = std::move(done)](std::optional<QImage> image) { done(image.value_or(QImage())); });
        return;
    }
    // An address that is neither a local file nor fetchable gives a null image, which sends
    // lookUp() on to the search.
    if (!isFetchableAddress(url)) {
        done(QImage());
        return;
    }
    fetchImage(url, "Spotify artwork fetch failed: %s", std::move(done));
}

// failureMessage is a format with one %s for the error text. Only the pointer is captured, so it
// must stay valid until the answer comes; the callers pass string literals.
void MusicArtwork::fetchImage(const QUrl& url, const char* failureMessage, ImageCallback done)
{
    platform::HttpRequest request(platform::HttpMethod::Get, url);
    request.timeout = m_options.timeout;
    request.maxResponseBytes = m_options.maxBodyBytes;
    ++m_fetchesStarted;
    m_http.send(
        std::move(request),
        [this, failureMessage, done = std::move(done)](const platform::HttpResult& result) {
            if (!result) {
                qCDebug(lcArtwork, failureMessage, qUtf8Printable(result.error().message));
                done(QImage());
                return;
            }
            decode(result->body, done);
        },
        this);
}

// Takes two requests when it succeeds, one for the search answer and one for the picture it names,
// and m_fetchesStarted counts both.
void MusicArtwork::search(const NowPlaying& nowPlaying, ImageCallback done)
{
    const std::optional<QUrl> url = searchUrl(m_options.searchBaseUrl, nowPlaying.title, nowPlaying.artist);
    if (!url) {
        done(QImage());
        return;
    }
    platform::HttpRequest request(platform::HttpMethod::Get, *url);
    request.timeout = m_options.timeout;
    request.maxResponseBytes = m_options.maxBodyBytes;
    ++m_fetchesStarted;
    m_http.sendParsed(
        std::move(request),
        [](const platform::HttpResult& result) -> std::optional<QUrl> {
            if (!result) {
                qCDebug(lcArtwork, "iTunes Search fallback failed: %s", qUtf8Printable(result.error().message));
                return std::nullopt;
            }
            QString parseError;
            std::optional<QUrl> address = artworkAddressFromSearch(result->body, &parseError);
            if (!parseError.isEmpty())
                qCDebug(lcArtwork, "iTunes Search fallback failed: %s", qUtf8Printable(parseError));
            return address;
        },
        [this, done = std::move(done)](const std::optional<QUrl>& address) {
            if (!address) {
                done(QImage());
                return;
            }
            fetchImage(*address, "iTunes Search fallback failed: %s", done);
        },
        this);
}

void MusicArtwork::decode(const QByteArray& bytes, ImageCallback done)
{
    // An empty or oversized body is turned away before any decoding work is started.
    if (bytes.isEmpty() || bytes.size() > m_options.maxBodyBytes) {
        done(QImage());
        return;
    }
    m_decoder->load(strip::PictureSource::data(bytes), kArtworkSide,
                    [done = std::move(done)](std::optional<QImage> image) { done(image.value_or(QImage())); });
}

} // namespace tessarine::widgets::media

#include "moc_MusicArtwork.cpp"
