#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::platform {

// The two player slots the music widget knows: the Spotify client, and any other desktop player.
enum class MprisSlot { music, spotify };

// One player's answer to a status query.
struct MprisStatus {
    QString playbackStatus; // "Playing", "Paused" or "Stopped"
    QString title;
    // xesam:artist joined with ", ".
    QString artist;
    QString artUrl;
    // Tracks after the current one in the player's track list (all of them when none is current).
    int upNextCount = 0;

    bool isPlaying() const { return playbackStatus == QLatin1String("Playing"); }
};

// Talks to MPRIS 2 players on the session bus. Every call is asynchronous with a short timeout and
// never asks the bus to start a service, so a player that hangs costs one timeout and a player that is
// not running is never launched.
class MprisPlayers : public QObject {
    // No signals or slots: plain QObject, the parent of its calls in flight.
public:
    static inline const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
    static inline const QString kSpotifyService = QStringLiteral("org.mpris.MediaPlayer2.spotify");
    static constexpr int kDefaultTimeoutMs = 1000;

    // `bus` is asked for the connection at every call (the session bus for the program, a private bus
    // in tests).
    explicit MprisPlayers(std::function<QDBusConnection()> bus, int timeoutMs = kDefaultTimeoutMs,
                          QObject* parent = nullptr);

    static MprisPlayers& shared();

    // Which of the bus names fills a slot: "spotify" only the Spotify client's own name; "music" the
    // first other player in name order that is neither a browser's own player nor a proxy for another.
    static std::optional<QString> serviceForSlot(MprisSlot slot, const QStringList& busNames);
    static bool isBrowserOrProxy(const QString& busName);

    // The MPRIS names on the bus now; empty when there is no bus or it does not answer. The bus is
    // asked for its names once; from then on the names are followed as players come and go, and
    // the answer comes without a call.
    void listPlayers(std::function<void(QStringList)> done);
    // Calls `changed` once, on `context`'s thread, the next time an MPRIS name is taken or given up (or
    // the bus is followed anew). False, and nothing is kept, while the names are not followed (no bus,
    // or not listed yet): the caller then has to keep asking. A later call for the same context replaces
    // the earlier one.
    bool whenPlayersChange(QObject* context, std::function<void()> changed);
    // The slot's service, when a player fills it.
    void serviceForSlot(MprisSlot slot, std::function<void(std::optional<QString>)> done);
    // Playback status and metadata, then the track list when the player has one. None when the player
    // does not answer the status in time.
    void queryStatus(const QString& service, std::function<void(std::optional<MprisStatus>)> done);
    // "PlayPause", "Next" or "Previous"; the answer is not waited for.
    void sendCommand(const QString& service, const QString& method);
    // Player.Volume (0...1 and above); none when the player does not answer.
    void readVolume(const QString& service, std::function<void(std::optional<double>)> done);
    void setVolume(const QString& service, double volume, std::function<void(bool)> done = {});
    // For the moment the program quits, when nothing asynchronous can finish any more.
    bool setVolumeBlocking(const QString& service, double volume);

    int timeoutMs() const { return m_timeoutMs; }
    // How many calls went to the bus, for the cost benchmark.
    qint64 callCount() const { return m_callCount; }

private:
    QDBusMessage methodCall(const QString& service, const QString& interface, const QString& method) const;
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> done);
    // The same for an answer that carries what a player sends, of any size: `read` turns it into what is
    // kept of it on a worker, and `done` gets that on the main thread.
    template <typename Read, typename Done>
    void callReading(const QDBusMessage& message, Read read, Done done);
    void followPlayerNames(const QDBusConnection& bus);
    void tellPlayersChanged();

    std::function<QDBusConnection()> m_bus;
    int m_timeoutMs;
    qint64 m_callCount = 0;
    // Told of every MPRIS name taken or given up on the bus named m_followedBus; m_players holds the
    // names once the bus has listed them after the watch began.
    QDBusServiceWatcher* m_nameWatch = nullptr;
    QString m_followedBus;
    std::optional<QStringList> m_players;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_changeWaiters;
};

} // namespace tessarine::platform
