#pragma once

#include "platform/sounds/SoundPlayer.h"

#include <QHash>
#include <QThread>

namespace tessarine::platform {

class CanberraWorker;

// Plays theme sounds through libcanberra (PulseAudio, PipeWire or ALSA, whichever its drivers reach).
// The audio system is only touched on a thread of the player's own, so a slow or missing sound server
// never holds up the caller.
class CanberraSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    // An empty theme means the desktop's (read at each look-up); empty base folders mean the XDG ones.
    explicit CanberraSoundPlayer(QString theme = {}, QStringList baseDirs = {}, QObject* parent = nullptr);
    ~CanberraSoundPlayer() override;

    bool hasSound(const QString& name) const override;
    bool play(const QString& name) override;
    void stop(const QString& name) override;
    bool isPlaying(const QString& name) const override { return m_playing.contains(name); }

private:
    std::optional<QString> soundFile(const QString& name) const;
    void requestEnded(quint32 id, Outcome outcome);

    QString m_theme;
    QStringList m_baseDirs;
    QThread m_thread;
    CanberraWorker* m_worker = nullptr;
    // The request of each sound that is playing (or about to).
    QHash<QString, quint32> m_playing;
    quint32 m_nextId = 1;
};

} // namespace tessarine::platform
