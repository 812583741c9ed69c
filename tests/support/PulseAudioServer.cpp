/*
 * Runs a private pulseaudio process and points the test's environment at it. The constructor
 * settles the socket path and makes its folder; start() launches the process with modules chosen
 * by m_input, sets PULSE_SERVER, then asks pactl until an answer comes. For a speaker it also
 * makes the remapped source the default. A failed start() leaves any launched process to the
 * destructor, which ends it.
 */
#include "support/PulseAudioServer.h"

#include "support/OutsidePrograms.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <QDir>

namespace tessarine::testing {

PulseAudioServer::PulseAudioServer(const QString& runtimeDir, Input input)
    : m_socket(runtimeDir + QStringLiteral("/pulse-native")), m_input(input)
{
    QDir().mkpath(runtimeDir);
}

PulseAudioServer::~PulseAudioServer()
{
    // PULSE_SERVER is given up before the process ends, so the variable does not name a socket
    // whose server is gone.
    m_pulseServer.reset();
    endProgram(m_server);
}

bool PulseAudioServer::start(QString* error)
{
    // A speaker's monitor is not offered as a microphone (Qt leaves monitors out): a source remapped
    // from it is.
    const QStringList sources =
        m_input == Input::silentSource
            ? QStringList{QStringLiteral("--load=module-null-source source_name=%1").arg(QLatin1String(kSourceName))}
            : QStringList{QStringLiteral("--load=module-null-sink sink_name=%1").arg(QLatin1String(kSpeakerName)),
                          QStringLiteral("--load=module-remap-source master=%1.monitor source_name=%2")
                              .arg(QLatin1String(kSpeakerName), QLatin1String(kSourceName))};
    m_server.setProgram(QStringLiteral("pulseaudio"));
    // The -n flag keeps out the default script, so the modules named here are the ones asked for.
    // Their order counts for a speaker: testspeaker must exist before testmic is remapped from
    // testspeaker.monitor.
    m_server.setArguments(
        QStringList{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-F"),
                    QStringLiteral("/dev/null"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_socket}
        + sources);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    if (!m_server.waitForStarted(kEventBoundMs)) {
        if (error)
            *error = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    // Set before the first pactl call, which finds the server through this variable.
    m_pulseServer = std::make_unique<EnvGuard>("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
    // A loaded machine can take its time over the first answer.
    const bool answered = waitUntil(
        [] { return runProcess(QStringLiteral("pactl"), {QStringLiteral("info")}, QString(), kEventBound).ok(); });
    if (!answered && error)
        *error = QStringLiteral("pulseaudio did not answer");
    if (answered && m_input == Input::speakerMonitor) {
        if (!runProcess(QStringLiteral("pactl"),
                        {QStringLiteral("set-default-source"), QString::fromLatin1(kSourceName)}, QString(),
                        std::chrono::seconds(60))
                 .ok()) {
            if (error)
                *error = QStringLiteral("the speaker's remapped monitor could not be made the default source");
            return false;
        }
    }
    return answered;
}

} // namespace tessarine::testing
