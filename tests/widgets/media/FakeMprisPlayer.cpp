/*
 * Plays the part of a media player on the session bus by answering raw D-Bus messages sent to one
 * object path. handleMessage builds its answers from the public fields at the moment of the call,
 * so a test changes what the player reports by assigning fields between calls. Commands and volume
 * writes are noted in methodsReceived for the test to read. Status answers can be parked in m_held
 * and go out when answerHeld is called.
 */
#include "FakeMprisPlayer.h"

#include <utility>

#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tessarine::testing {

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
} // namespace

// Each player opens a bus connection named after its suffix, because all of them register the same
// object path and could not share one connection. Two players alive at once therefore need
// different suffixes.
FakeMprisPlayer::FakeMprisPlayer(const QString& suffix)
    : m_busName(QStringLiteral("org.mpris.MediaPlayer2.") + suffix)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-mpris-") + suffix))
{
    // The object goes up before the name, so whoever sees the name appear finds the object already
    // there. If the object fails to register, the name is not requested.
    m_registered = m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(m_busName);
}

FakeMprisPlayer::~FakeMprisPlayer()
{
    m_bus.unregisterService(m_busName);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

QVariantMap FakeMprisPlayer::playerProperties() const
{
    // Empty fields leave their key out altogether, so a player without a title reports none rather
    // than an empty one.
    QVariantMap metadata;
    if (!trackId.isEmpty())
        metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId)));
    if (!title.isEmpty())
        metadata.insert(QStringLiteral("xesam:title"), title);
    if (!artists.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), artists);
    if (!artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), artUrl);
    return {{QStringLiteral("PlaybackStatus"), playbackStatus},
            {QStringLiteral("Metadata"), metadata},
            {QStringLiteral("Volume"), volume}};
}

void FakeMprisPlayer::answerHeld()
{
    // The exchange empties m_held before anything is sent, so each reply goes out once even if
    // answerHeld is called again.
    for (const QDBusMessage& reply : std::exchange(m_held, {}))
        m_bus.send(reply);
}

bool FakeMprisPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (hang) {
        // Returning true without a reply marks the message as handled, so the caller waits until
        // its own timeout. Property queries are noted here too, but statusQueries does not count
        // them.
        methodsReceived.append(message.member());
        return true;
    }
    const QList<QVariant> args = message.arguments();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
        const QString interface = args.value(0).toString();
        if (message.member() == QLatin1String("GetAll") && interface == kPlayer) {
            // Held queries count as well, which lets a test wait until a query has arrived before
            // it changes the fields.
            ++statusQueries;
            QDBusMessage reply = message.createReply(QVariant(playerProperties()));
            if (holdStatus)
                m_held.append(reply);
            else
                connection.send(reply);
            return true;
        }
        if (message.member() == QLatin1String("Get")) {
            const QString property = args.value(1).toString();
            if (interface == kTrackList && property == QLatin1String("Tracks") && hasTrackList) {
                QList<QDBusObjectPath> paths;
                for (const QString& track : tracks)
                    paths.append(QDBusObjectPath(track));
                // Properties.Get answers with a D-Bus variant, hence the QDBusVariant around the
                // list of paths.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(paths)))));
                return true;
            }
            if (interface == kPlayer && playerProperties().contains(property)) {
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(playerProperties().value(property)))));
                return true;
            }
        }
        if (message.member() == QLatin1String("Set") && interface == kPlayer
            && args.value(1).toString() == QLatin1String("Volume")) {
            // Set carries the new value as its third argument inside a variant. It is stored as
            // sent, without clamping, and noted as "SetVolume" to tell it from player commands.
            volume = args.value(2).value<QDBusVariant>().variant().toDouble();
            methodsReceived.append(QStringLiteral("SetVolume"));
            connection.send(message.createReply());
            return true;
        }
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property")));
        return true;
    }
    if (message.interface() == kPlayer) {
        // A command is noted and acknowledged but changes no field: after PlayPause the
        // playbackStatus is what it was until the test assigns another.
        methodsReceived.append(message.member());
        connection.send(message.createReply());
        return true;
    }
    return false;
}

QString FakeMprisPlayer::introspect(const QString&) const
{
    return {};
}

} // namespace tessarine::testing

#include "moc_FakeMprisPlayer.cpp"
