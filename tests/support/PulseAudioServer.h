#pragma once

#include "support/TempHome.h"

#include <QProcess>
#include <QString>

#include <memory>

namespace tessarine::testing {

// A PulseAudio server of the test's own, its socket in `runtimeDir`, with a silent source (a null
// source, which delivers in real time as a microphone does) as the default input. PULSE_SERVER points
// at it while the object lives, for the test and the programs it starts.
class PulseAudioServer {
public:
    explicit PulseAudioServer(const QString& runtimeDir);
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // True once the server answers pactl; false, with the reason, when it is missing or never answers.
    bool start(QString* error = nullptr);
    // The default source's name.
    static constexpr const char* kSourceName = "testmic";

private:
    QString m_socket;
    QProcess m_server;
    std::unique_ptr<EnvGuard> m_pulseServer;
};

} // namespace tessarine::testing
