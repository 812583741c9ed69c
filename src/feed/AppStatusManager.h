#pragma once

#include "feed/AppStatusPayload.h"
#include "feed/StripNewsItem.h"
#include "platform/clock/Clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tessarine::platform {
class HttpClient;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::feed {

struct FeedNoticeStripPresentation;

// The status feed: whether a newer release exists and whether the maker has a news item to announce.
// The last good document is kept in the preferences so the state is known at once after a restart.
// A failed fetch (no network yet at login, say) is tried again by itself, after 30 s and then twice as
// long each time up to the hour that also spaces fetches after a success.
class AppStatusManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString latestVersionFromFeed READ latestVersionFromFeedText NOTIFY latestVersionFromFeedChanged)
    Q_PROPERTY(bool hasActiveStripNews READ hasActiveStripNews NOTIFY activeStripNewsChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged)
    Q_PROPERTY(QDateTime lastSuccessfulFetch READ lastSuccessfulFetchValue NOTIFY lastSuccessfulFetchChanged)
    Q_PROPERTY(bool isUpdateAvailable READ isUpdateAvailable NOTIFY latestVersionFromFeedChanged)

public:
    static constexpr auto kCachedPayloadKey = "appStatus.cachedPayload";
    static constexpr std::chrono::seconds kRefreshInterval{3600};
    static constexpr std::chrono::milliseconds kRequestTimeout{20000};
    static constexpr std::chrono::seconds kFirstRetry{30};
    // Far above any real status document; a larger body is a failed fetch and never reaches the cache.
    static constexpr qint64 kMaxDocumentBytes = 1024 * 1024;

    struct Options {
        // The running version; TESSARINE_VERSION when none.
        std::optional<QString> appVersion;
        // Origin the release archives are downloaded from; no download link when empty.
        QString downloadBaseURL;
        // Where the status document's address comes from on each fetch.
        std::function<QString()> feedURL;
        // Where the website's address comes from on each use.
        std::function<QString()> websiteURL;
        // Hands a link to the desktop; QDesktopServices when empty.
        std::function<void(const QUrl&)> openURL;
        std::chrono::milliseconds requestTimeout = kRequestTimeout;
        // Spaces the tries after a failed fetch (a fake clock's queue in tests).
        platform::DelayScheduler retryScheduler = platform::scheduleOnTimer;
    };

    // Applies the cached document, when one decodes, before returning.
    AppStatusManager(platform::UserDefaults& defaults, platform::HttpClient& http, platform::Clock& clock,
                     Options options, QObject* parent = nullptr);
    ~AppStatusManager() override;

    static AppStatusManager& shared();

    std::optional<QString> latestVersionFromFeed() const { return m_latestVersionFromFeed; }
    std::optional<StripNewsItem> activeStripNews() const { return m_activeStripNews; }
    bool isFetching() const { return m_isFetching; }
    std::optional<QDateTime> lastSuccessfulFetch() const { return m_lastSuccessfulFetch; }

    // Fetches unless the last successful fetch is less than an hour old (force skips that test).
    // `done` runs once the request's outcome is handled, or at once when nothing is sent.
    void refreshStatus(bool force, std::function<void()> done = {});
    // One request now, and the handling of its outcome; `done` as above. While a request is out, no
    // second one is sent: `done` runs once that one's outcome is handled.
    void fetchStatus(std::function<void()> done = {});

    QString currentAppVersion() const;
    bool isUpdateAvailable() const;
    // -1, 0 or 1 in the dotted-version order: components compared as integers, missing ones as 0.
    static int compareVersions(const QString& a, const QString& b);
    static QList<qint64> versionComponents(const QString& version);

    // Base + "/Download/Tessarine-v<version>.tar.gz"; none for a blank version or one with a character
    // outside letters, digits, ".", "-" and "_".
    std::optional<QUrl> downloadURL(const QString& version) const;
    std::optional<QUrl> updateDownloadURL() const;
    // The website address when it forms a URL.
    std::optional<QUrl> websiteLink() const;
    void openUpdateDownload();
    void openWebsite();

    // The notice the strip would carry now, ignoring any dismissal.
    std::optional<FeedNoticeStripPresentation> feedNoticePresentation() const;

signals:
    void latestVersionFromFeedChanged();
    void activeStripNewsChanged();
    void isFetchingChanged();
    void lastSuccessfulFetchChanged();

private:
    QString latestVersionFromFeedText() const { return m_latestVersionFromFeed.value_or(QString()); }
    bool hasActiveStripNews() const { return m_activeStripNews.has_value(); }
    QDateTime lastSuccessfulFetchValue() const { return m_lastSuccessfulFetch.value_or(QDateTime()); }

    void loadCachedPayload();
    void apply(const AppStatusPayload& payload);
    void setFetching(bool fetching);
    void retryLater();

    platform::UserDefaults& m_defaults;
    platform::HttpClient& m_http;
    platform::Clock& m_clock;
    Options m_options;

    std::optional<QString> m_latestVersionFromFeed;
    std::optional<StripNewsItem> m_activeStripNews;
    bool m_isFetching = false;
    // Asks made while the request was out, answered with it.
    QList<std::function<void()>> m_joined;
    std::optional<QDateTime> m_lastSuccessfulFetch;
    std::chrono::seconds m_nextRetry = kFirstRetry;
    // A try after a failure waits; a success makes the one waiting a no-op.
    bool m_retryPending = false;
    // An address that does not parse is usually a build without a web host: said once, not every refresh.
    std::optional<QString> m_reportedInvalidAddress;
    quint64 m_retryGeneration = 0;
};

} // namespace tessarine::feed
