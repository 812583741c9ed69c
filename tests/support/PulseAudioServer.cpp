#include "support/PulseAudioServer.h"

#include "support/OutsidePrograms.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <QDir>

namespace tessarine::testing {

PulseAudioServer::PulseAudioServer(const QString& runtimeDir) : m_socket(runtimeDir + QStringLiteral("/pulse-native"))
{
    QDir().mkpath(runtimeDir);
}

PulseAudioServer::~PulseAudioServer()
{
    m_pulseServer.reset();
    endProgram(m_server);
}

bool PulseAudioServer::start(QString* error)
{
    const QString source = QStringLiteral("--load=module-null-source source_name=%1").arg(QLatin1String(kSourceName));
    m_server.setProgram(QStringLiteral("pulseaudio"));
    m_server.setArguments({QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                           QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                           QStringLiteral("--disable-shm=yes"), QStringLiteral("-F"), QStringLiteral("/dev/null"),
                           QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_socket,
                           source});
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start();
    if (!m_server.waitForStarted(kEventBoundMs)) {
        if (error)
            *error = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    m_pulseServer = std::make_unique<EnvGuard>("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
    // A loaded machine can take its time over the first answer.
    const bool answered = waitUntil(
        [] { return runProcess(QStringLiteral("pactl"), {QStringLiteral("info")}, QString(), kEventBound).ok(); });
    if (!answered && error)
        *error = QStringLiteral("pulseaudio did not answer");
    return answered;
}

} // namespace tessarine::testing
