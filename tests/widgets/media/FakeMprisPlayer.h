#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

namespace tessarine::testing {

// An MPRIS 2 player on the session bus under a name of its own, answering the Player and TrackList
// properties and recording the methods it is sent. It can also be told never to answer.
class FakeMprisPlayer : public QDBusVirtualObject {
    Q_OBJECT
public:
    // `suffix` completes "org.mpris.MediaPlayer2.".
    explicit FakeMprisPlayer(const QString& suffix);
    ~FakeMprisPlayer() override;

    QString busName() const { return m_busName; }
    bool isRegistered() const { return m_registered; }

    QString playbackStatus = QStringLiteral("Stopped");
    QString title;
    QStringList artists;
    QString artUrl;
    QString trackId;
    // With a list, the player answers the TrackList interface.
    bool hasTrackList = false;
    QStringList tracks;
    double volume = 1.0;
    // Receives calls and never answers them.
    bool hang = false;
    // Keeps its answers to status queries, made as it stood when asked, until answerHeld().
    bool holdStatus = false;
    void answerHeld();

    QStringList methodsReceived;
    int statusQueries = 0;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QVariantMap playerProperties() const;

    QString m_busName;
    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
    bool m_registered = false;
};

} // namespace tessarine::testing
