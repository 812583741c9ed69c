/*
 * Formats a failed start as one sentence, logs it at once on the calling thread, then queues it to
 * a single shared object whose signal carries it to listeners.
 */
#include "platform/workspace/LaunchFailures.h"

#include "platform/log/LogCategories.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tessarine::platform {

LaunchFailures& LaunchFailures::shared()
{
    // Built once even when threads race here, and never deleted, so the reference stays valid.
    static LaunchFailures* failures = [] {
        auto* made = new LaunchFailures;
        // Lives on the main thread however it was first reached.
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *failures;
}

QString LaunchFailures::message(const QString& what, const QString& why)
{
    // Both values go in through one arg call, so a "%2" within what stays literal.
    return why.isEmpty() ? QStringLiteral("Could not open %1").arg(what)
                         : QStringLiteral("Could not open %1: %2").arg(what, why);
}

void LaunchFailures::report(const QString& what, const QString& why)
{
    reportMessage(message(what, why));
}

void LaunchFailures::reportMessage(const QString& said)
{
    qCWarning(lcWorkspace).noquote() << said;
    LaunchFailures& failures = shared();
    QMetaObject::invokeMethod(
        &failures, [&failures, said] { emit failures.failed(said); }, Qt::QueuedConnection);
}

} // namespace tessarine::platform

#include "moc_LaunchFailures.cpp"
