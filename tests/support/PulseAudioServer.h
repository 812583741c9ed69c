#pragma once

#include "support/TempHome.h"

#include <QProcess>
#include <QString>

#include <memory>

namespace tessarine::testing {

// A PulseAudio server of the test's own, its socket in `runtimeDir`, with a silent source (a null
// source, which delivers in real time as a microphone does) as the default input, or a speaker whose
// monitor, remapped as a source named kSourceName, is: what is played to the speaker (kSpeakerName) is
// what the microphone hears. PULSE_SERVER
// points at it while the object lives, for the test and the programs it starts.
class PulseAudioServer {
public:
    enum class Input { silentSource, speakerMonitor };
    explicit PulseAudioServer(const QString& runtimeDir, Input input = Input::silentSource);
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // True once the server answers pactl; false, with the reason, when it is missing or never answers.
    bool start(QString* error = nullptr);
    // The server's process, for a test that stops it to play a sound server that does not answer.
    qint64 processId() const { return m_server.processId(); }
    // The default source's name.
    static constexpr const char* kSourceName = "testmic";
    static constexpr const char* kSpeakerName = "testspeaker";

private:
    QString m_socket;
    Input m_input;
    QProcess m_server;
    std::unique_ptr<EnvGuard> m_pulseServer;
};

} // namespace tessarine::testing
