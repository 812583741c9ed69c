/*
 * Starts programs by several routes in turn: Qt's desktop services and QProcess, the platform's
 * detached request, and plain fork, exec and posix_spawnp.
 */
#include <QDesktopServices>
#include <QProcess>

void openTool(const QUrl& url, const QString& program)
{
    QDesktopServices::openUrl(url);
    QProcess::startDetached(program, {});
    auto* watcher = new QProcess(this);
    QProcess runner;
    platform::DetachedProcessRequest request;
    // A request that succeeds returns here, so the routes below run only after it fails.
    if (platform::startDetachedProcess(request))
        return;
    // fork returns 0 in the child only, so the parent skips execvp and carries on.
    if (::fork() == 0)
        ::execvp(argv[0], argv);
    posix_spawnp(&pid, "tool", nullptr, nullptr, argv, environ);
    // A comment naming QProcess::startDetached( is no start.
    const QString text = QStringLiteral("new QProcess startDetachedProcess(");
    platform::startDetachedInBackground(std::move(request));
    m_forkCount = forked(3);
}
