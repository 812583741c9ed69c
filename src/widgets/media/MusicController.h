#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace tessarine::widgets::media {

// The music players' state as the strip reads it. The media subsystem fills in the polling of the
// players; until then a poll round changes nothing.
class MusicController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString nowPlayingTitle READ nowPlayingTitle NOTIFY nowPlayingChanged)
    Q_PROPERTY(QString nowPlayingArtist READ nowPlayingArtist NOTIFY nowPlayingChanged)
    Q_PROPERTY(int upNextTrackCount READ upNextTrackCount NOTIFY upNextTrackCountChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY hasContentChanged)
    Q_PROPERTY(bool isPolling READ isPolling NOTIFY pollTaskChanged)
public:
    static constexpr int kPollIntervalMs = 2000;

    explicit MusicController(QObject* parent = nullptr);

    static MusicController& shared();

    bool isPlaying() const { return m_isPlaying; }
    QString nowPlayingTitle() const { return m_title; }
    QString nowPlayingArtist() const { return m_artist; }
    int upNextTrackCount() const { return m_upNextTrackCount; }
    // Playing, or a known track, or tracks queued up next.
    bool hasContent() const;

    // The poll loop: one round now, then one every 2 s until stopped. Restarting replaces the
    // running loop, so there is never more than one.
    void restartPollLoop();
    void stopPollLoop();
    bool isPolling() const { return m_pollTimer.isActive(); }
    int pollRounds() const { return m_pollRounds; }

    void setIsPlaying(bool value);
    void setNowPlaying(const QString& title, const QString& artist);
    void setUpNextTrackCount(int value);

    // The "music" player's own volume, 0-100, for the video remote's ducking. The player poll fills
    // these in; until it does, no player runs and nothing is sent.
    virtual bool isMusicAppRunning() const { return false; }
    virtual std::optional<int> readMusicVolume() const { return std::nullopt; }
    // Clamps to 0-100 and sends it to the player; `waitForReply` waits briefly for the answer (at quit).
    virtual bool setMusicVolume(int volume, bool waitForReply = false)
    {
        Q_UNUSED(volume);
        Q_UNUSED(waitForReply);
        return false;
    }

signals:
    void isPlayingChanged();
    void nowPlayingChanged();
    void upNextTrackCountChanged();
    void hasContentChanged();
    void pollTaskChanged();

protected:
    // One poll of the players; the media subsystem overrides it.
    virtual void pollOnce() {}

private:
    void runPollRound();
    void updateHasContent(bool before);

    bool m_isPlaying = false;
    QString m_title;
    QString m_artist;
    int m_upNextTrackCount = 0;
    QTimer m_pollTimer;
    int m_pollRounds = 0;
};

} // namespace tessarine::widgets::media
