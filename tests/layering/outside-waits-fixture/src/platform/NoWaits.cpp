// What looks alike and waits for nothing: the check names none of it.
#include <QDBusPendingCallWatcher>

Clock& clock = Clock::system();
static Pasteboard& system();

void asks(QDBusConnection& bus, const QDBusMessage& message, QProcess* process)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 500));
    process->start(QStringLiteral("gsettings"), {QStringLiteral("monitor")});
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    ProcessRunner::runAsync(request, context, done);
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    // A comment may say bus.call(message, QDBus::Block) or std::system("x") freely.
    const QString text = QStringLiteral("std::system(\"x\") in a string is no call");
}
