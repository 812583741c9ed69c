#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QThread;

namespace tessarine::platform {

// A child program this one keeps while it is wanted and ends with it, such as a watch that prints a
// line at every change (`gsettings monitor`). It is started and read on a thread of its own: a fork
// of this large program and the wait for the exec's answer take tens of milliseconds, and a program
// on a stalled mount holds the exec for as long as the mount does, so the event loop never waits for
// either. The child ends when this object goes, and also when the program ends in any way (its
// thread's end signals it), so no watch outlives the program.
class KeptChild final : public QObject {
    Q_OBJECT
public:
    KeptChild(const QString& program, const QStringList& arguments, QObject* parent = nullptr);
    // Ends the child without waiting for it: its thread reaps it and then ends.
    ~KeptChild() override;

signals:
    // The child printed something (read and dropped there); told once per batch on the event loop.
    void printed();

private:
    QThread* m_thread = nullptr;
    QProcess* m_process = nullptr;
};

} // namespace tessarine::platform
