#pragma once

#include "platform/clock/Clock.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::platform {
class MprisPlayers;
struct MprisStatus;
} // namespace tessarine::platform

#include <optional>

namespace tessarine::widgets::media {

class MusicArtwork;

// The player the widget shows and controls: the desktop's music player, Spotify, or none.
enum class MusicWidgetPlaybackTarget { none, appleMusic, spotify };

// One player's answer to a status query.
struct PollSnapshot {
    bool isPlaying = false;
    std::optional<QString> title;
    std::optional<QString> artist;
    int upNextCount = 0;
    // Where the player says its artwork is; empty when it names none.
    QString artUrl;

    static PollSnapshot fromStatus(const platform::MprisStatus& status, bool countsUpNext);
};

struct NowPlaying {
    QString title;
    QString artist;
    bool operator==(const NowPlaying&) const = default;
};

struct MergedPoll {
    MusicWidgetPlaybackTarget target = MusicWidgetPlaybackTarget::none;
    std::optional<PollSnapshot> snapshot;
};

// The music players' state as the strip and the music views read it, and the three playback commands.
class MusicController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString nowPlayingTitle READ nowPlayingTitle NOTIFY nowPlayingChanged)
    Q_PROPERTY(QString nowPlayingArtist READ nowPlayingArtist NOTIFY nowPlayingChanged)
    Q_PROPERTY(int upNextTrackCount READ upNextTrackCount NOTIFY upNextTrackCountChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY hasContentChanged)
    Q_PROPERTY(bool isPolling READ isPolling NOTIFY pollTaskChanged)
    Q_PROPERTY(bool isMusicAppRunning READ isMusicAppRunning NOTIFY isMusicAppRunningChanged)
    Q_PROPERTY(QImage artworkImage READ artworkImage NOTIFY artworkImageChanged)
public:
    static constexpr int kPollIntervalMs = 2000;
    static constexpr int kPlayPauseSettleMs = 300;
    static inline const QString kUnknownArtist = QStringLiteral("Unknown Artist");

    // Without players: every poll finds nothing running (the strip's tests use this).
    explicit MusicController(QObject* parent = nullptr);
    // `artwork` may be null (no artwork is looked for). `schedule` runs the loop's and play/pause's waits.
    MusicController(platform::MprisPlayers* players, MusicArtwork* artwork, platform::DelayScheduler schedule,
                    QObject* parent = nullptr);
    ~MusicController() override;

    static MusicController& shared();

    bool isPlaying() const { return m_isPlaying; }
    // Changes only the published value; nothing is sent to a player (the palette sets it too).
    void setIsPlaying(bool value);
    std::optional<NowPlaying> nowPlaying() const { return m_nowPlaying; }
    QString nowPlayingTitle() const { return m_nowPlaying ? m_nowPlaying->title : QString(); }
    QString nowPlayingArtist() const { return m_nowPlaying ? m_nowPlaying->artist : QString(); }
    int upNextTrackCount() const { return m_upNextTrackCount; }
    virtual bool isMusicAppRunning() const { return m_isMusicAppRunning; }
    MusicWidgetPlaybackTarget activePlaybackTarget() const { return m_target; }
    QImage artworkImage() const { return m_artworkImage; }
    // Playing, or a known track, or tracks queued up next.
    bool hasContent() const;

    // The poll loop: one poll now, then one 2 s after each poll has ended (artwork included), until
    // stopped. Restarting replaces the running loop, so there is never more than one; a poll already
    // under way finishes, but its loop does not go on.
    void restartPollLoop();
    void stopPollLoop();
    bool isPolling() const { return m_polling; }
    int pollRounds() const { return m_pollRounds; }

    // One complete poll; `done` runs once it has published, artwork included.
    void pollPlayersOnce(std::function<void()> done = {});

    void togglePlayPause();
    void nextTrack(std::function<void()> done = {});
    void previousTrack(std::function<void()> done = {});

    // The choice of player from the two answers: playing beats a track, a track beats a queue, and the
    // desktop player wins every tie with Spotify.
    static MergedPoll mergePollSnapshots(const std::optional<PollSnapshot>& music,
                                         const std::optional<PollSnapshot>& spotify);
    void applyPollResult(bool musicRunning, MusicWidgetPlaybackTarget target,
                         const std::optional<PollSnapshot>& snapshot);

    // Kept for the strip's tests and the palette: set the published track directly.
    void setNowPlaying(const QString& title, const QString& artist);
    void setUpNextTrackCount(int value);

    // The "music" player's own volume, 0-100, for the video remote's ducking. The player poll fills
    // these in; until it does, no player runs and nothing is sent.
    // The volume read at the last poll, none while no player fills the "music" slot.
    virtual std::optional<int> readMusicVolume() const;
    // Clamps to 0-100 and sends it to the player; `waitForReply` waits briefly for the answer (at quit).
    virtual bool setMusicVolume(int volume, bool waitForReply = false);

signals:
    void isPlayingChanged();
    void nowPlayingChanged();
    void upNextTrackCountChanged();
    void hasContentChanged();
    void pollTaskChanged();
    void isMusicAppRunningChanged();
    void artworkImageChanged();
    // After every poll has published (artwork included).
    void pollFinished();

private:
    void runLoop(quint64 generation);
    void sendCommand(const QString& method);
    void refreshArtwork(std::function<void()> done);
    void setNowPlayingValue(const std::optional<NowPlaying>& value);
    void setArtworkImage(const QImage& image);
    void setIsMusicAppRunning(bool value);
    void updateHasContent(bool before);

    platform::MprisPlayers* m_players = nullptr;
    MusicArtwork* m_artwork = nullptr;
    platform::DelayScheduler m_schedule;

    bool m_isPlaying = false;
    std::optional<NowPlaying> m_nowPlaying;
    int m_upNextTrackCount = 0;
    bool m_isMusicAppRunning = false;
    QString m_musicService;
    std::optional<int> m_musicVolume;
    MusicWidgetPlaybackTarget m_target = MusicWidgetPlaybackTarget::none;
    QString m_targetService;
    QString m_targetArtUrl;
    QImage m_artworkImage;

    bool m_polling = false;
    quint64 m_loopGeneration = 0;
    int m_pollRounds = 0;
    quint64 m_pollsAsked = 0;
    quint64 m_pollApplied = 0;
    // Whether the latest poll's player list filled a slot.
    bool m_foundPlayer = false;
};

} // namespace tessarine::widgets::media
