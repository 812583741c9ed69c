#include "platform/workspace/DesktopOpener.h"

#include "platform/files/NativePath.h"
#include "platform/log/LogCategories.h"
#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/ExecLine.h"
#include "platform/workspace/LaunchFailures.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

// A start heard failing on the launcher said where the user looks, as a start refused at once is.
DetachedStarted saysFailure(const QString& what)
{
    return [what](const std::expected<qint64, int>& started) {
        if (started)
            return;
        qCWarning(lcWorkspace) << "Could not start" << what;
        LaunchFailures::report(what, QStringLiteral("it could not be started: ")
                                         + QString::fromLocal8Bit(std::strerror(started.error())));
    };
}

} // namespace

bool startQuietly(const QString& program, const QStringList& arguments)
{
    const QString resolved = resolvedProgram(program);
    if (resolved.isEmpty() || !QFileInfo(resolved).isExecutable())
        return false;
    DetachedProcessRequest request;
    request.program = resolved;
    request.arguments = arguments;
    request.journalIdentifier = QFileInfo(program).fileName();
    startDetachedInBackground(std::move(request), nullptr, saysFailure(QFileInfo(program).fileName()));
    return true;
}

namespace {

// The Exec line with its file codes turned into address codes: a local path is a valid address, so
// one list serves both.
QString filesAsAddresses(const QString& exec)
{
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[i + 1];
            out += QLatin1Char('%');
            out += code == QLatin1Char('f') ? QLatin1Char('u') : code == QLatin1Char('F') ? QLatin1Char('U') : code;
            ++i;
            continue;
        }
        out += exec[i];
    }
    return out;
}

} // namespace

bool startEntryWith(const DesktopEntry& entry, const QStringList& items,
                    const std::function<QString(const QString& name)>& findExecutable)
{
    const QString exec = filesAsAddresses(entry.exec);
    const bool takesMany = exec.contains(QLatin1String("%U"));
    const bool takesOne = exec.contains(QLatin1String("%u"));
    QList<QStringList> batches;
    if (takesMany || !takesOne) {
        batches << items;
    } else {
        for (const QString& item : items)
            batches << QStringList{item};
    }
    for (const QStringList& batch : std::as_const(batches)) {
        auto args = parseExecLine(exec, ExecFields{entry.icon, entry.displayName(), entry.filePath, batch});
        if (!args || args->isEmpty()) {
            LaunchFailures::report(entry.displayName(), args ? QStringLiteral("its command line is empty")
                                                             : execLineErrorText(args.error()));
            return false;
        }
        if (!takesMany && !takesOne)
            *args << batch;
        const QString name = args->takeFirst();
        const QString program = findExecutable ? findExecutable(name) : resolvedProgram(name);
        if (program.isEmpty()) {
            LaunchFailures::report(entry.displayName(), QStringLiteral("its program is not installed"));
            return false;
        }
        DetachedProcessRequest request;
        request.program = QFileInfo(program).absoluteFilePath();
        request.arguments = *args;
        request.workingDirectory = entry.workingDirectory;
        request.journalIdentifier = entry.id;
        startDetachedInBackground(std::move(request), nullptr, saysFailure(entry.displayName()));
    }
    return true;
}

namespace {

std::atomic<int> g_openerEndsHeard{0};

// xdg-open's own exit codes for what the user should hear of: 2, a file that is not there; 3, nothing
// here opens it. Its others (4: the program it chose failed, or a browser it ran in the foreground
// ended badly) say nothing certain of the opening, so that program speaks for itself.
QString openerFailureReason(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("it is not there any more");
    case 3:
        return QStringLiteral("nothing on this computer opens it");
    default:
        return {};
    }
}

// Hears how a program ended from the pipe its shell writes the exit status to. Never waits: a
// browser the opener runs in the foreground, or a program a command starts, may keep it open for hours.
class EndWatch final : public QObject {
public:
    EndWatch(int fd, std::function<void(std::optional<int>)> ended)
        : m_fd(fd), m_ended(std::move(ended)), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readSome(); });
    }
    ~EndWatch() override { ::close(m_fd); }

private:
    void readSome()
    {
        char buffer[64];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n > 0) {
            // Only the shell's one number comes here; whatever else is kept short.
            m_said = (m_said + QByteArray(buffer, n)).right(64);
            return;
        }
        m_notifier.setEnabled(false);
        bool isNumber = false;
        const int status = m_said.trimmed().split('\n').constLast().toInt(&isNumber);
        if (m_ended)
            m_ended(isNumber ? std::optional(status) : std::nullopt);
        deleteLater();
    }

    int m_fd;
    std::function<void(std::optional<int>)> m_ended;
    QSocketNotifier m_notifier;
    QByteArray m_said;
};

// xdg-open started so that how it ends is heard: an address nothing opens is said rather than lost.
bool startOpener(const QString& opener, const QString& argument, const QString& what)
{
    const QString program = resolvedProgram(opener);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return false;
    return startHeard(program, {argument}, [what](std::optional<int> status) {
        if (status) {
            if (const QString reason = openerFailureReason(*status); !reason.isEmpty())
                LaunchFailures::report(what, reason);
        }
        ++g_openerEndsHeard;
    });
}

} // namespace

bool startHeard(const QString& program, const QStringList& arguments, std::function<void(std::optional<int>)> ended)
{
    QCoreApplication* app = QCoreApplication::instance();
    int ends[2];
    if (!app || ::pipe2(ends, O_CLOEXEC) != 0)
        return startQuietly(program, arguments);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    // The program is the shell's argument, never its command; its output goes to the journal, and
    // only the shell's "echo $?" reaches the pipe.
    DetachedProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments =
        QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" >&2; echo $?"), program} + arguments;
    request.outputFd = ends[1];
    request.journalIdentifier = QFileInfo(program).fileName();
    request.journalErrorsOnly = true;
    const int readEnd = ends[0];
    // Watched from the start: a shell that never ran closes the pipe, an end that could not be told.
    QMetaObject::invokeMethod(
        app, [readEnd, ended = std::move(ended)] { new EndWatch(readEnd, ended); }, Qt::AutoConnection);
    startDetachedInBackground(std::move(request), nullptr, saysFailure(QFileInfo(program).fileName()));
    return true;
}

int openerEndsHeard()
{
    return g_openerEndsHeard.load();
}

bool openWithDesktopHandler(const QUrl& url)
{
    const QString what = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toDisplayString();
    if (!url.isValid()) {
        LaunchFailures::report(url.toDisplayString(), QStringLiteral("it is no valid address"));
        return false;
    }
    if (startOpener(QStringLiteral("xdg-open"), pathOrUrlArgument(url), what) || QDesktopServices::openUrl(url))
        return true;
    LaunchFailures::report(what, QStringLiteral("nothing on this computer opens it"));
    return false;
}

} // namespace tessarine::platform
