#include "platform/process/KeptChild.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace tessarine::platform {

KeptChild::KeptChild(const QString& program, const QStringList& arguments, QObject* parent) : QObject(parent)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("kept child"));
    // The thread object outlives this one until the thread has reaped the child and ended.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_process = new QProcess;
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Only its output is read (each batch taken and dropped as it comes); its errors would pile up
    // unread.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // Told when the thread that started it ends: a program that crashes or leaves without ending
    // the watch takes the watch with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->moveToThread(m_thread);
    QProcess* process = m_process;
    connect(process, &QProcess::readyReadStandardOutput, process, [this, process] {
        process->readAllStandardOutput();
        QMetaObject::invokeMethod(this, &KeptChild::printed, Qt::QueuedConnection);
    });
    m_thread->start();
    QMetaObject::invokeMethod(
        process, [process, program, arguments] { process->start(program, arguments); }, Qt::QueuedConnection);
}

KeptChild::~KeptChild()
{
    QProcess* process = m_process;
    QThread* thread = m_thread;
    // On its own thread: no more news for this object, then the child killed and reaped, then the
    // thread ends.
    QMetaObject::invokeMethod(
        process,
        [process, thread] {
            process->disconnect();
            delete process;
            thread->quit();
        },
        Qt::QueuedConnection);
}

} // namespace tessarine::platform

#include "moc_KeptChild.cpp"
