/*
 * Runs outside programs for tests and keeps a D-Bus session bus that belongs to one object.
 * runProcess() turns a local event loop until the program finishes, fails to start or runs out of
 * time, then gathers the result into one outcome; runInPrivateBus() is the same call wrapped in
 * dbus-run-session. The PrivateBus constructor starts a daemon, reads its address from standard
 * output and puts that address in this process's environment. A non-empty m_address marks that
 * this succeeded: connection() and the destructor both go by it.
 */
#include "support/PrivateBus.h"

#include "support/OutsidePrograms.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

namespace tessarine::testing {

// exitCode keeps its initial -1 unless the program started, ended by itself and was not timed out,
// so a crash or a timeout cannot look like a real exit code.
ProcessOutcome runProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          std::chrono::milliseconds timeout, const QProcessEnvironment& environment)
{
    ProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        outcome.timedOut = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });

    process.start();
    deadline.start(timeout);
    // A start that fails inside start() emits errorOccurred before the loop runs, and a quit()
    // sent then is lost. Entering the loop after that would wait out the whole timeout.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();

    // What it started goes with it (dbus-run-session's bus).
    if (outcome.timedOut)
        endProgram(process);
    outcome.started = process.error() != QProcess::FailedToStart;
    outcome.standardOutput = process.readAllStandardOutput();
    outcome.standardError = process.readAllStandardError();
    if (outcome.started && !outcome.timedOut && process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    // With no process there is no output to explain the failure, so Qt's own reason takes its
    // place in standardError.
    if (!outcome.started)
        outcome.standardError += process.errorString().toUtf8();
    return outcome;
}

// On failure the constructor leaves m_address empty and m_error set, and the environment
// untouched. Starting and printing the address each get the full startTimeout, so a failing call
// may take about twice that.
PrivateBus::PrivateBus(std::chrono::milliseconds startTimeout)
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // An abstract socket goes with the daemon however it ends; the session default, a socket file in
    // /tmp, is left behind whenever the daemon is killed.
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1"),
                           QStringLiteral("--address=unix:abstract=/tmp/tessarine-test-bus-")
                               + QUuid::createUuid().toString(QUuid::Id128)});
    m_daemon.setStandardInputFile(QProcess::nullDevice());
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(static_cast<int>(startTimeout.count()))) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }

    QDeadlineTimer deadline(startTimeout);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        // At least 1 ms, since the deadline may pass between the loop's check and this call, and a
        // negative value would make Qt wait without limit.
        m_daemon.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        output += m_daemon.readAllStandardOutput();
    }
    // The address may arrive in pieces; without its newline it is taken as missing, never used
    // half read.
    const QByteArray address = output.left(output.indexOf('\n')).trimmed();
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address: ")
                  + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        endProgram(m_daemon);
        return;
    }

    m_address = address;
    // An unset variable stays nullopt, which differs from one set to an empty value, so the
    // destructor knows whether to restore or unset it.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
}

// The variable belongs to the whole process, so nested buses must go in reverse order: if A is
// made before B but destroyed first, B's destructor puts back the address of A's ended daemon.
PrivateBus::~PrivateBus()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    if (!m_address.isEmpty()) {
        if (m_previousAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", *m_previousAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    endProgram(m_daemon);
}

QDBusConnection PrivateBus::connection()
{
    if (m_address.isEmpty())
        return QDBusConnection(QString());
    if (m_connectionName.isEmpty()) {
        // The name is unique, so two buses in one process do not share a connection. It is stored
        // before connecting: later calls look the connection up by name and do not try to connect
        // again.
        m_connectionName =
            QStringLiteral("tessarine-private-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        return QDBusConnection::connectToBus(QString::fromUtf8(m_address), m_connectionName);
    }
    return QDBusConnection(m_connectionName);
}

// The outcome's `started` speaks of dbus-run-session; a `program` that cannot be run shows as a
// non-zero exit code instead. The "--" keeps arguments that begin with a dash from being read as
// options of dbus-run-session.
ProcessOutcome PrivateBus::runInPrivateBus(const QString& program, const QStringList& arguments,
                                           std::chrono::milliseconds timeout)
{
    return runProcess(QStringLiteral("dbus-run-session"),
                      QStringList{QStringLiteral("--dbus-daemon=" TESSARINE_BUS_DAEMON), QStringLiteral("--"), program}
                          + arguments,
                      QString(), timeout);
}

} // namespace tessarine::testing
