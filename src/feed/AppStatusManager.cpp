#include "feed/AppStatusManager.h"

#include "feed/FeedNoticeStripPresentation.h"
#include "feed/ServiceAddresses.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogCategories.h"
#include "platform/net/HttpClient.h"
#include "platform/workspace/DesktopOpener.h"

#include <algorithm>

#ifndef TESSARINE_VERSION
#define TESSARINE_VERSION ""
#endif

namespace tessarine::feed {

using platform::lcAppStatus;

namespace {

constexpr QStringView kVersionCharacters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";

// A text "forms a URL" when it parses strictly into an address with a scheme; an empty text (an empty
// override, or a build without a web host) never does.
std::optional<QUrl> parsedAddress(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// The leading run of numeric characters of a piece, as an integer; 0 when the run is empty, holds
// digits of another script, or does not fit in 64 bits.
qint64 componentValue(QStringView piece)
{
    QString run;
    for (char32_t codePoint : piece.toUcs4()) {
        if (!QChar::isNumber(codePoint))
            break;
        run.append(QString::fromUcs4(&codePoint, 1));
    }
    if (run.isEmpty())
        return 0;
    for (QChar c : run) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = run.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

AppStatusManager::AppStatusManager(platform::UserDefaults& defaults, platform::HttpClient& http, platform::Clock& clock,
                                   Options options, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_http(http), m_clock(clock), m_options(std::move(options))
{
    if (!m_options.feedURL)
        m_options.feedURL = appStatusFeedURL;
    if (!m_options.websiteURL)
        m_options.websiteURL = websiteURL;
    if (!m_options.openURL)
        m_options.openURL = [](const QUrl& url) { platform::openWithDesktopHandler(url); };
    loadCachedPayload();
}

AppStatusManager::~AppStatusManager() = default;

AppStatusManager& AppStatusManager::shared()
{
    static AppStatusManager* instance = [] {
        Options options;
        options.downloadBaseURL = downloadBaseURL();
        return new AppStatusManager(platform::UserDefaults::shared(), platform::HttpClient::shared(),
                                    platform::Clock::system(), std::move(options));
    }();
    return *instance;
}

void AppStatusManager::refreshStatus(bool force, std::function<void()> done)
{
    if (!force && m_lastSuccessfulFetch) {
        // A clock set back gives a negative age, which also counts as recent.
        const qint64 ageMs = m_lastSuccessfulFetch->msecsTo(m_clock.now());
        if (ageMs < std::chrono::milliseconds(kRefreshInterval).count()) {
            if (done)
                done();
            return;
        }
    }
    fetchStatus(std::move(done));
}

void AppStatusManager::fetchStatus(std::function<void()> done)
{
    // One request at a time: the start of the program, the configure window and a retry may all ask at
    // once, and each would otherwise send its own. A later ask waits for the answer to the one out.
    if (m_isFetching) {
        if (done)
            m_joined.append(std::move(done));
        return;
    }
    const QString address = m_options.feedURL();
    const std::optional<QUrl> url = parsedAddress(address);
    if (!url) {
        if (m_reportedInvalidAddress != address) {
            m_reportedInvalidAddress = address;
            // A build that names no web host has no feed to ask: that is how it was made, not a fault
            // worth a critical line at every start.
            if (address.isEmpty())
                qCDebug(lcAppStatus, "No app status address is set");
            else
                qCCritical(lcAppStatus, "Invalid app status URL");
        }
        if (done)
            done();
        return;
    }

    setFetching(true);
    platform::HttpRequest request(platform::HttpMethod::Get, *url);
    request.header("Accept", "application/json");
    request.timeout = m_options.requestTimeout;
    request.maxResponseBytes = kMaxDocumentBytes;

    m_http.sendParsed(
        std::move(request),
        [](const platform::HttpResult& result) -> std::optional<AppStatusPayload> {
            if (!result) {
                if (result.error().kind == platform::HttpError::Kind::httpStatus)
                    qCDebug(lcAppStatus, "App status HTTP not OK");
                else
                    qCDebug(lcAppStatus, "App status fetch failed: %s", qUtf8Printable(result.error().message));
                return std::nullopt;
            }
            if (result->status < 200 || result->status > 299) {
                qCDebug(lcAppStatus, "App status HTTP not OK");
                return std::nullopt;
            }
            auto payload = AppStatusPayload::fromJson(result->body);
            if (!payload) {
                qCDebug(lcAppStatus, "App status fetch failed: %s", qUtf8Printable(payload.error()));
                return std::nullopt;
            }
            return std::move(*payload);
        },
        [this, done = std::move(done)](const std::optional<AppStatusPayload>& payload) {
            if (!payload) {
                retryLater();
            } else {
                m_retryPending = false;
                ++m_retryGeneration;
                m_nextRetry = kFirstRetry;
                apply(*payload);
                const QDateTime now = m_clock.now();
                if (m_lastSuccessfulFetch != now) {
                    m_lastSuccessfulFetch = now;
                    emit lastSuccessfulFetchChanged();
                }
                m_defaults.setData(QString::fromLatin1(kCachedPayloadKey), payload->toJson());
            }
            const QList<std::function<void()>> joined = std::exchange(m_joined, {});
            setFetching(false);
            if (done)
                done();
            for (const std::function<void()>& waiting : joined)
                waiting();
        },
        this);
}

void AppStatusManager::retryLater()
{
    if (m_retryPending)
        return;
    const std::chrono::seconds delay = m_nextRetry;
    m_nextRetry = std::min<std::chrono::seconds>(m_nextRetry * 2, kRefreshInterval);
    m_retryPending = true;
    m_options.retryScheduler(delay, this, [this, generation = ++m_retryGeneration] {
        if (generation != m_retryGeneration)
            return;
        m_retryPending = false;
        // A fetch under way answers for itself; a success since then keeps the hour's spacing.
        if (!m_isFetching)
            refreshStatus(false);
    });
}

void AppStatusManager::loadCachedPayload()
{
    const std::optional<QByteArray> data = m_defaults.data(QString::fromLatin1(kCachedPayloadKey));
    if (!data)
        return;
    // An unreadable cache stays where it is; the next successful fetch replaces it.
    if (const auto payload = AppStatusPayload::fromJson(*data))
        apply(*payload);
}

void AppStatusManager::apply(const AppStatusPayload& payload)
{
    std::optional<QString> version;
    if (payload.release && payload.release->latestVersion) {
        const QString trimmed = payload.release->latestVersion->trimmed();
        if (!trimmed.isEmpty())
            version = trimmed;
    }
    if (version != m_latestVersionFromFeed) {
        m_latestVersionFromFeed = version;
        emit latestVersionFromFeedChanged();
    }

    const std::optional<StripNewsItem> news = StripNewsItem::fromNewsBlock(payload.news);
    if (news != m_activeStripNews) {
        m_activeStripNews = news;
        emit activeStripNewsChanged();
    }
}

void AppStatusManager::setFetching(bool fetching)
{
    if (m_isFetching == fetching)
        return;
    m_isFetching = fetching;
    emit isFetchingChanged();
}

QString AppStatusManager::currentAppVersion() const
{
    const QString version = m_options.appVersion.value_or(QString::fromUtf8(TESSARINE_VERSION)).trimmed();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

bool AppStatusManager::isUpdateAvailable() const
{
    return m_latestVersionFromFeed && !m_latestVersionFromFeed->isEmpty()
           && compareVersions(*m_latestVersionFromFeed, currentAppVersion()) == 1;
}

QList<qint64> AppStatusManager::versionComponents(const QString& version)
{
    QList<qint64> components;
    for (QStringView piece : QStringView(version).split(QLatin1Char('.'), Qt::SkipEmptyParts))
        components.append(componentValue(piece));
    return components;
}

int AppStatusManager::compareVersions(const QString& a, const QString& b)
{
    const QList<qint64> left = versionComponents(a);
    const QList<qint64> right = versionComponents(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 l = i < left.size() ? left[i] : 0;
        const qint64 r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::optional<QUrl> AppStatusManager::downloadURL(const QString& version) const
{
    const QString trimmed = version.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed) {
        // A surrogate half is never in the list, so a character beyond the BMP is refused too.
        if (!kVersionCharacters.contains(c))
            return std::nullopt;
    }
    const std::optional<QUrl> base = parsedAddress(m_options.downloadBaseURL);
    if (!base)
        return std::nullopt;
    // The version is one path segment even though the character list already keeps "/" and "?" out.
    const QString segment = QStringLiteral("Tessarine-v") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed))
                            + QStringLiteral(".tar.gz");
    QUrl url = *base;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/Download/") + segment, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> AppStatusManager::updateDownloadURL() const
{
    if (!m_latestVersionFromFeed)
        return std::nullopt;
    return downloadURL(*m_latestVersionFromFeed);
}

std::optional<QUrl> AppStatusManager::websiteLink() const
{
    return parsedAddress(m_options.websiteURL());
}

void AppStatusManager::openUpdateDownload()
{
    if (const std::optional<QUrl> url = updateDownloadURL()) {
        m_options.openURL(*url);
        return;
    }
    openWebsite();
}

void AppStatusManager::openWebsite()
{
    if (const std::optional<QUrl> url = websiteLink())
        m_options.openURL(*url);
}

std::optional<FeedNoticeStripPresentation> AppStatusManager::feedNoticePresentation() const
{
    return feed::feedNoticePresentation(*this);
}

} // namespace tessarine::feed

#include "moc_AppStatusManager.cpp"
