#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessarine::app {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly QCoreApplication::quit(), so a program stopped from
// a terminal or by the session still flushes its preferences on the way out. The signal also arms the
// quit watchdog: a main thread too busy to quit is ended after the grace period. One instance per process.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessarine::app
