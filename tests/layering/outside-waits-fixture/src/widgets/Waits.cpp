// Waits the check must name, each of a kind a widget might write.
#include <QDBusInterface>
#include <QEventLoop>
#include <QProcess>

#include <cstdlib>

void waits(QDBusConnection& bus, QDBusConnection sessionBus, QProcess& process, const QDBusMessage& message)
{
    const platform::ProcessResult result = platform::ProcessRunner::run(request);
    // Unlike start(), execute() returns only once the program has finished.
    QProcess::execute(QStringLiteral("gsettings"), {QStringLiteral("get")});
    // Gives up after 1000 ms and returns false if the process is still running.
    process.waitForFinished(1000);
    process->waitForReadyRead();
    std::system("xdg-open x");
    FILE* pipe = popen("pactl info", "r");
    // QDBus::Block waits for the reply without running an event loop, here for at most 500 ms.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 500);
    // With no mode given, call() blocks as well, under the default timeout.
    sessionBus.call(message);
    QDBusConnection::sessionBus().call(message);
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/"));
    const QDBusReply<bool> there = bus.interface()->isServiceRegistered(QStringLiteral("org.kde.kwalletd5"));
    QEventLoop loop;
}
