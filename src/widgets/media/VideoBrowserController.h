#pragma once

#include "platform/browser/BrowserAutomation.h"
#include "platform/clock/Clock.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PictureLoader;
}

namespace tessarine::widgets::media {

class MusicController;
struct VideoProbePayload;

using VideoBrowserKind = platform::VideoBrowserKind;
using SafariVideoTabRef = platform::BrowserTabRef;
using ChromeVideoTabRef = platform::BrowserTabRef;

// The browser video remote: finds the HTML5 video of a browser tab by probing tabs, publishes what it
// found, sends the playback commands, keeps a video in Picture in Picture across episode boundaries
// while the user wants it there, and lowers the music player while a video plays.
//
// Every browser call is asynchronous; probe passes and commands queue up and run one at a time, so a
// pass always sees the state the one before it left, and nothing waits on the GUI thread.
class VideoBrowserController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString pageTitle READ pageTitleText NOTIFY pageTitleChanged)
public:
    struct Services {
        // None: no browser ever runs.
        platform::BrowserAutomation* automation = nullptr;
        // None: every video setting at its default.
        settings::WidgetSettingsStore* store = nullptr;
        // None: no music player to duck.
        MusicController* music = nullptr;
        // None: the system clock and real timers.
        platform::Clock* clock = nullptr;
        platform::DelayScheduler schedule;
    };

    static constexpr int kThumbnailPollMs = 330;
    static constexpr int kPlainPollMs = 2000;
    static constexpr int kPlayPauseFollowUpMs = 350;
    static constexpr int kSeekFollowUpMs = 200;
    static constexpr int kNextEpisodeFollowUpMs = 380;
    static constexpr int kPictureInPictureFollowUpMs = 450;
    static constexpr int kReentryFollowUpMs = 550;
    static constexpr int kReentryGapMs = 450;
    static constexpr int kReentrySuspensionMs = 1000;
    static constexpr int kCloseTestMinimumMs = 1000;
    static constexpr int kFullScanSpacingMs = 2000;

    // With no browser, no settings store and no music player: a remote that never finds a video.
    explicit VideoBrowserController(QObject* parent = nullptr);
    explicit VideoBrowserController(Services services, QObject* parent = nullptr);
    ~VideoBrowserController() override;

    static VideoBrowserController& shared();

    static QString automationHintText();
    static QString noVideoText();

    std::optional<QString> pageTitle() const { return m_pageTitle; }
    QString pageTitleText() const { return m_pageTitle.value_or(QString()); }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    // A frame from the page is being decoded (on a worker) for the thumbnail.
    bool isDecodingThumbnail() const;
    bool isPlaying() const { return m_isPlaying; }
    int currentTimeSeconds() const { return m_currentTimeSeconds; }
    int durationSeconds() const { return m_durationSeconds; }
    std::optional<VideoBrowserKind> activeBrowser() const { return m_activeBrowser; }
    std::optional<QString> automationHint() const { return m_automationHint; }
    bool isPictureInPictureActive() const { return m_isPictureInPictureActive; }
    bool stickyPictureInPictureEnabled() const { return m_stickyPictureInPictureEnabled; }
    bool isPolling() const { return m_pollGeneration > 0; }

    std::optional<int> musicVolumeBeforeDuck() const { return m_musicVolumeBeforeDuck; }
    std::optional<int> lastAppliedDuckingVolume() const { return m_lastAppliedDuckingVolume; }
    bool stickyPiPManualToggleInProgress() const { return m_stickyPiPManualToggleInProgress; }
    std::optional<SafariVideoTabRef> safariVideoTabRef() const { return m_safariVideoTabRef; }
    std::optional<ChromeVideoTabRef> chromeVideoTabRef() const { return m_chromeVideoTabRef; }
    std::optional<ChromeVideoTabRef> chromeStickyPipTargetRef() const { return m_chromeStickyPipTargetRef; }
    QDateTime lastChromeFullTabScan() const { return m_lastChromeFullTabScan; }
    std::optional<QDateTime> stickyPiPAutoReentrySuspendedUntil() const { return m_stickyPiPAutoReentrySuspendedUntil; }

    // Restarts the poll loop: a pass now, then one every 0.33 s (2 s without thumbnails), for good.
    void startPolling();
    // One probe pass; `done` runs when it has been applied.
    void refresh(std::function<void()> done = {});

    // Playback commands; each returns at once and ends with a probe pass of its own.
    void togglePlayPause();
    void seekBackward();
    void seekForward();
    void playNextEpisode();
    void togglePictureInPicture();

    // Sends a page script to the video's tab: the answer as it came, or none when no browser took it.
    void runPageCommand(const QString& script, std::function<void(std::optional<QString>)> done);

    void updateMusicDucking(bool videoIsPlaying);
    // `waitForReply`: at quit, when nothing may be left to a later turn of the event loop.
    void restoreMusicVolume(bool waitForReply = false);
    void checkUserClosedPictureInPicture(const VideoProbePayload& payload);
    void autoReenterPictureInPictureIfNeeded();
    void disarmStickyPictureInPicture();

    // Kept for the strip's own tests, which stand a video up without a browser.
    void setIsPlaying(bool value);
    void setPageTitle(const std::optional<QString>& value);

signals:
    void pageTitleChanged();
    void thumbnailImageChanged();
    void isPlayingChanged();
    void currentTimeSecondsChanged();
    void durationSecondsChanged();
    void activeBrowserChanged();
    void automationHintChanged();
    void isPictureInPictureActiveChanged();
    void stickyPictureInPictureEnabledChanged();

private:
    using Step = std::function<void()>;
    using PayloadCallback = std::function<void(std::optional<VideoProbePayload>)>;
    using AnswerCallback = std::function<void(std::optional<QString>)>;

    void enqueue(std::function<void(Step finished)> operation);
    void runNext();
    void sleepThen(int ms, Step next);
    void pollPass(quint64 generation);
    void runPass(Step finished);
    void probeBrowser(VideoBrowserKind browser, const QString& script, PayloadCallback done);
    void probeFront(VideoBrowserKind browser, const QString& script, PayloadCallback done);
    void probeRememberedAndScan(VideoBrowserKind browser, const QString& script, PayloadCallback done);
    // Asks the remembered tab; `otherwise` runs when it has no video to report.
    void probeRememberedTab(VideoBrowserKind browser, const QString& script, const platform::BrowserTabRef& tab,
                            PayloadCallback done, std::function<void()> otherwise);
    void scanForProbe(VideoBrowserKind browser, const QString& script, PayloadCallback done);
    void commandInBrowser(VideoBrowserKind browser, const QString& script, AnswerCallback done);
    void commandFrontAndScan(VideoBrowserKind browser, const QString& script, AnswerCallback done);
    void applyPayload(const VideoProbePayload& payload, VideoBrowserKind browser);
    void resetNoVideo();
    void showThumbnailFor(const VideoProbePayload& payload);
    void sendNextEpisodeKeystroke(Step done);
    void rememberStickyPictureInPictureTarget(Step done);
    QString probeScript(bool showThumbnail) const;

    std::optional<platform::BrowserTabRef>& videoTab(VideoBrowserKind browser);
    std::optional<platform::BrowserTabRef>& stickyTarget(VideoBrowserKind browser);
    QDateTime& lastFullScan(VideoBrowserKind browser);
    static VideoBrowserKind other(VideoBrowserKind browser);
    QDateTime now() const;
    bool showThumbnail() const;
    bool preferLivePreview() const;

    template <typename T>
    void assign(T& field, const T& value, void (VideoBrowserController::*changed)());
    void setThumbnailImage(const QImage& value);
    void setCurrentTimeSeconds(int value);
    void setDurationSeconds(int value);
    void setActiveBrowser(std::optional<VideoBrowserKind> value);
    void setAutomationHint(const std::optional<QString>& value);
    void setIsPictureInPictureActive(bool value);
    void setStickyPictureInPictureEnabled(bool value);

    Services m_services;
    std::unique_ptr<platform::BrowserAutomation> m_ownedAutomation;
    strip::PictureLoader* m_frameDecoder = nullptr;
    platform::BrowserAutomation* m_automation = nullptr;
    platform::Clock* m_clock = nullptr;

    std::optional<QString> m_pageTitle;
    QImage m_thumbnailImage;
    bool m_isPlaying = false;
    int m_currentTimeSeconds = 0;
    int m_durationSeconds = 0;
    std::optional<VideoBrowserKind> m_activeBrowser;
    std::optional<QString> m_automationHint;
    bool m_isPictureInPictureActive = false;
    bool m_stickyPictureInPictureEnabled = false;
    quint64 m_pollGeneration = 0;
    std::optional<int> m_musicVolumeBeforeDuck;
    std::optional<int> m_lastAppliedDuckingVolume;
    bool m_stickyPiPManualToggleInProgress = false;
    std::optional<QDateTime> m_lastStickyPiPAutoAttempt;
    std::optional<SafariVideoTabRef> m_safariVideoTabRef;
    std::optional<ChromeVideoTabRef> m_chromeVideoTabRef;
    std::optional<SafariVideoTabRef> m_safariStickyPipTargetRef;
    std::optional<ChromeVideoTabRef> m_chromeStickyPipTargetRef;
    QDateTime m_lastSafariFullTabScan;
    QDateTime m_lastChromeFullTabScan;
    std::optional<QDateTime> m_lastWallClockWhenPipTrue;
    std::optional<int> m_lastCurrentTimeWhenPipTrue;
    bool m_priorProbeReportedPip = false;
    std::optional<QDateTime> m_stickyPiPAutoReentrySuspendedUntil;

    QList<std::function<void(Step)>> m_queue;
    bool m_busy = false;
    bool m_draining = false;
};

} // namespace tessarine::widgets::media
