/*
 * Finds MPRIS players on the session bus, reads their status and volume, and sends them commands.
 * Requests go out through call(), which hands the reply or an error reply to a callback from the
 * event loop; only setVolumeBlocking waits in place. Listing starts a watch on player names before
 * it asks the bus for them, and the answer seeds a cached list that the watch then keeps current.
 * A change in that list wakes the waiters once, and a change of bus throws the list away. Status
 * and track list replies, whose size the player decides, are read on a worker through callReading.
 */
#include "platform/mpris/MprisPlayers.h"

#include "platform/words/PlainText.h"
#include "platform/work/WorkerPool.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

// The threshold is info, so the debug lines below stay silent until a logging rule turns them on.
Q_LOGGING_CATEGORY(lcMpris, "tessarine.mpris", QtInfoMsg)

namespace tessarine::platform {

namespace {

// Each player serves the same object path, so only the bus name tells one from another.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackListInterface = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Players that belong to a browser tab or forward another player's state. A browser's video has a
// remote of its own, and a proxy would count one player twice.
const QStringList kNotMusicPlayers = {
    QStringLiteral("chromium"),    QStringLiteral("chrome"),
    QStringLiteral("firefox"),     QStringLiteral("brave"),
    QStringLiteral("vivaldi"),     QStringLiteral("opera"),
    QStringLiteral("edge"),        QStringLiteral("epiphany"),
    QStringLiteral("falkon"),      QStringLiteral("midori"),
    QStringLiteral("qutebrowser"), QStringLiteral("playerctld"),
    QStringLiteral("kdeconnect"),  QStringLiteral("plasma-browser-integration"),
};

// Property values arrive inside a D-Bus variant. One layer is taken off; a value that is not
// wrapped comes back as it is.
QVariant unwrap(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// Qt leaves nested D-Bus containers unread as a QDBusArgument, which toMap() on the variant cannot
// convert. A missing or unfitting value gives an empty map, so later lookups yield empty text
// instead of failing.
QVariantMap toMap(const QVariant& value)
{
    const QVariant inner = unwrap(value);
    if (inner.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(inner.value<QDBusArgument>());
    return inner.toMap();
}

QStringList toStringList(const QVariant& value)
{
    const QVariant inner = unwrap(value);
    if (inner.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QStringList>(inner.value<QDBusArgument>());
    // A player that sends one bare string where a list belongs is read as a list of one.
    if (inner.typeId() == QMetaType::QString)
        return {inner.toString()};
    return inner.toStringList();
}

// Takes a track id sent as an object path or as a plain string, so that either can be compared
// with the paths in the track list. A missing id gives empty text.
QString objectPathText(const QVariant& value)
{
    const QVariant inner = unwrap(value);
    if (inner.userType() == qMetaTypeId<QDBusObjectPath>())
        return inner.value<QDBusObjectPath>().path();
    return inner.toString();
}

// Handles the array both unread and already converted; a value of another type gives an empty
// list.
QStringList objectPaths(const QVariant& value)
{
    QStringList paths;
    const QVariant inner = unwrap(value);
    if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(inner.value<QDBusArgument>()))
            paths.append(path.path());
        return paths;
    }
    for (const QDBusObjectPath& path : inner.value<QList<QDBusObjectPath>>())
        paths.append(path.path());
    return paths;
}

} // namespace

MprisPlayers::MprisPlayers(std::function<QDBusConnection()> bus, int timeoutMs, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

// The instance is never deleted, so it stays valid while other statics are torn down.
MprisPlayers& MprisPlayers::shared()
{
    static auto* instance = new MprisPlayers([] { return QDBusConnection::sessionBus(); });
    return *instance;
}

// Expects a name that begins with kPrefix, since that many characters are cut off unchecked. The
// words match anywhere in the lowered rest, because browsers add an instance suffix:
// "org.mpris.MediaPlayer2.Firefox.instance7" becomes "firefox.instance7" and matches "firefox".
// Words in the list must therefore be lower case.
bool MprisPlayers::isBrowserOrProxy(const QString& busName)
{
    const QString name = busName.mid(kPrefix.size()).toLower();
    return std::any_of(kNotMusicPlayers.begin(), kNotMusicPlayers.end(),
                       [&](const QString& word) { return name.contains(word); });
}

std::optional<QString> MprisPlayers::serviceForSlot(MprisSlot slot, const QStringList& busNames)
{
    QStringList players;
    for (const QString& name : busNames) {
        if (name.startsWith(kPrefix) && name.size() > kPrefix.size())
            players.append(name);
    }
    if (slot == MprisSlot::spotify) {
        if (players.contains(kSpotifyService))
            return kSpotifyService;
        return std::nullopt;
    }
    // The bus promises no order, so sorting keeps the choice steady between calls. With vlc,
    // firefox.instance7, spotify and mpd on the bus, the music slot gets mpd.
    std::sort(players.begin(), players.end());
    for (const QString& name : players) {
        if (name != kSpotifyService && !isBrowserOrProxy(name))
            return name;
    }
    return std::nullopt;
}

QDBusMessage MprisPlayers::methodCall(const QString& service, const QString& interface, const QString& method) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, interface, method);
    // Messages start services by default, so a message to a player has to be built here to keep
    // that off.
    message.setAutoStartService(false);
    return message;
}

void MprisPlayers::call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> done)
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected()) {
        QDBusMessage failure = message.createErrorReply(QDBusError::Disconnected, QStringLiteral("No session bus"));
        // Queued, so that `done` runs after this method has returned, just as it does with a real
        // reply.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), failure] { done(failure); }, Qt::QueuedConnection);
        return;
    }
    ++m_callCount;
    // The watcher is a child of this object: destroying the object drops the calls in flight
    // without running their callbacks. A timeout arrives as an ordinary error reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        // Deletion waits for the event loop, so the watcher is still valid when its reply is read
        // next.
        w->deleteLater();
        done(w->reply());
    });
}

void MprisPlayers::followPlayerNames(const QDBusConnection& bus)
{
    // Connections are told apart by name, so the same bus keeps its watch and its list.
    if (m_nameWatch && m_followedBus == bus.name())
        return;
    delete m_nameWatch;
    m_players.reset();
    m_followedBus = bus.name();
    // Whoever waited on the names of another bus asks again.
    tellPlayersChanged();
    // One match rule for the whole namespace: the bus tells of MPRIS names only, not of every
    // program's connection coming and going.
    m_nameWatch =
        new QDBusServiceWatcher(kPrefix.chopped(1) + u'*', bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_nameWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString& oldOwner, const QString& newOwner) {
                // Until the list is seeded there is nothing to update. The prefix test drops the
                // bare name without the final dot, which the watched namespace also covers.
                if (!m_players || !name.startsWith(kPrefix))
                    return;
                // An empty new owner means the name was given up, an empty old owner that it was
                // taken. When both are set the name only changed hands: the list stays, but the
                // waiters are still told.
                if (newOwner.isEmpty())
                    m_players->removeAll(name);
                else if (oldOwner.isEmpty() && !m_players->contains(name))
                    m_players->append(name);
                tellPlayersChanged();
            });
}

bool MprisPlayers::whenPlayersChange(QObject* context, std::function<void()> changed)
{
    if (!m_nameWatch || !m_players || !context)
        return false;
    // One waiter per context: a loop started again replaces what its earlier run left waiting.
    m_changeWaiters.removeIf([context](const auto& waiter) { return !waiter.first || waiter.first == context; });
    m_changeWaiters.append({QPointer<QObject>(context), std::move(changed)});
    return true;
}

void MprisPlayers::tellPlayersChanged()
{
    // Queued, so a waiter that asks for the names again gets them with this change in.
    for (auto& [context, changed] : std::exchange(m_changeWaiters, {})) {
        // A context that has died is skipped, and one that dies before the queued call runs takes
        // the call with it.
        if (context)
            QMetaObject::invokeMethod(context, std::move(changed), Qt::QueuedConnection);
    }
}

void MprisPlayers::listPlayers(std::function<void(QStringList)> done)
{
    const QDBusConnection bus = m_bus();
    if (bus.isConnected()) {
        followPlayerNames(bus);
        if (m_players) {
            // The list is copied now, so the callback gets the names as they stood when it asked.
            QMetaObject::invokeMethod(
                this, [done = std::move(done), players = *m_players] { done(players); }, Qt::QueuedConnection);
            return;
        }
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // The watch asked for its notices before this call: a name that changes after the bus answers is
    // told after the answer, and one that changed before is in it.
    const QString asked = m_followedBus;
    call(message, [this, asked, done = std::move(done)](const QDBusMessage& reply) {
        QStringList players;
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        if (answered) {
            for (const QString& name : reply.arguments().constFirst().toStringList()) {
                if (name.startsWith(kPrefix))
                    players.append(name);
            }
            // An answer from a bus no longer followed is not kept, and an overlapping listing does
            // not overwrite a list the watch already maintains. A failed answer leaves the list
            // unset, so the next listing asks again.
            if (m_nameWatch && m_followedBus == asked && !m_players)
                m_players = players;
        }
        done(players);
    });
}

void MprisPlayers::serviceForSlot(MprisSlot slot, std::function<void(std::optional<QString>)> done)
{
    listPlayers([slot, done = std::move(done)](const QStringList& names) { done(serviceForSlot(slot, names)); });
}

template <typename Read, typename Done>
void MprisPlayers::callReading(const QDBusMessage& message, Read read, Done done)
{
    // Error replies are passed to `read` too, so it must check the type itself. It runs off the
    // main thread and should work only on values it has captured.
    call(message, [this, read, done](const QDBusMessage& reply) {
        runInBackground(
            this, [read, reply] { return read(reply); }, done);
    });
}

void MprisPlayers::queryStatus(const QString& service, std::function<void(std::optional<MprisStatus>)> done)
{
    // Carries the track id to the second call, which needs it to find the current track; the
    // caller never sees it.
    struct Read {
        MprisStatus status;
        QString trackId;
    };
    QDBusMessage message = methodCall(service, kProperties, QStringLiteral("GetAll"));
    message << kPlayerInterface;
    const auto readStatus = [](const QDBusMessage& reply) -> std::optional<Read> {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QVariantMap properties = toMap(reply.arguments().constFirst());
        const QVariantMap metadata = toMap(properties.value(QStringLiteral("Metadata")));
        Read read;
        MprisStatus& status = read.status;
        status.playbackStatus = unwrap(properties.value(QStringLiteral("PlaybackStatus"))).toString();
        // A player may send any length; what the views lay out and the artwork search sends is bounded.
        status.title = boundedOutsideText(unwrap(metadata.value(QStringLiteral("xesam:title"))).toString());
        status.artist =
            boundedOutsideText(toStringList(metadata.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", ")));
        status.artUrl = unwrap(metadata.value(QStringLiteral("mpris:artUrl"))).toString();
        read.trackId = objectPathText(metadata.value(QStringLiteral("mpris:trackid")));
        return read;
    };
    callReading(message, readStatus, [this, service, done](const std::optional<Read>& read) {
        if (!read) {
            qCDebug(lcMpris) << "No status from" << service;
            done(std::nullopt);
            return;
        }
        // Players without a track list answer the Get with an error: the count stays 0.
        QDBusMessage tracks = methodCall(service, kProperties, QStringLiteral("Get"));
        tracks << kTrackListInterface << QStringLiteral("Tracks");
        const auto readUpNext = [trackId = read->trackId](const QDBusMessage& answer) -> std::optional<int> {
            if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
                return std::nullopt;
            const QStringList list = objectPaths(answer.arguments().constFirst());
            // With five tracks and the current one at index 1, 5 - 1 - 1 = 3 are up next; for the
            // last track it is 0. An empty or unlisted id counts all five.
            const qsizetype current = trackId.isEmpty() ? -1 : list.indexOf(trackId);
            return static_cast<int>(current < 0 ? list.size() : list.size() - current - 1);
        };
        // The status is delivered even if this second call fails, so a slow player can cost two
        // timeouts before `done` runs.
        callReading(tracks, readUpNext, [status = read->status, done](std::optional<int> upNext) mutable {
            if (upNext)
                status.upNextCount = *upNext;
            done(status);
        });
    });
}

void MprisPlayers::sendCommand(const QString& service, const QString& method)
{
    call(methodCall(service, kPlayerInterface, method), [service, method](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage)
            qCDebug(lcMpris) << method << "to" << service << "failed:" << reply.errorMessage();
    });
}

void MprisPlayers::readVolume(const QString& service, std::function<void(std::optional<double>)> done)
{
    QDBusMessage message = methodCall(service, kProperties, QStringLiteral("Get"));
    message << kPlayerInterface << QStringLiteral("Volume");
    call(message, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        bool ok = false;
        // A value that is not a number is reported as none, not as volume 0.
        const double volume = unwrap(reply.arguments().constFirst()).toDouble(&ok);
        done(ok ? std::optional<double>(volume) : std::nullopt);
    });
}

void MprisPlayers::setVolume(const QString& service, double volume, std::function<void(bool)> done)
{
    QDBusMessage message = methodCall(service, kProperties, QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant; a bare double would give the message a different
    // signature.
    message << kPlayerInterface << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(volume));
    call(message, [done = std::move(done)](const QDBusMessage& reply) {
        // The callback is optional, and calling an empty std::function throws.
        if (done)
            done(reply.type() == QDBusMessage::ReplyMessage);
    });
}

bool MprisPlayers::setVolumeBlocking(const QString& service, double volume)
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        return false;
    QDBusMessage message = methodCall(service, kProperties, QStringLiteral("Set"));
    message << kPlayerInterface << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(volume));
    ++m_callCount;
    // Blocks the calling thread for up to the timeout without running the event loop. It bypasses
    // call(), hence its own connection check and count.
    return bus.call(message, QDBus::Block, m_timeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace tessarine::platform
