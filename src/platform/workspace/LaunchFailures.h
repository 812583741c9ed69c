#pragma once

#include <QObject>
#include <QString>

namespace tessarine::platform {

// Every start of an application, a program or a link that failed, said where the user looks. The
// launching functions of the workspace (launch, startEntryWith, openWithDesktopHandler) report here
// themselves, as do the widgets that start a program of their own; the program shows each report as
// the strip's message. Nothing that starts a program fails with only a log line.
class LaunchFailures : public QObject {
    Q_OBJECT
public:
    static LaunchFailures& shared();

    // "Could not open <what>: <why>". From any thread; heard on the main thread.
    static void report(const QString& what, const QString& why);
    // A sentence of the caller's own ("Could not run the action's command: ...").
    static void reportMessage(const QString& message);
    static QString message(const QString& what, const QString& why);

signals:
    void failed(const QString& message);
};

} // namespace tessarine::platform
