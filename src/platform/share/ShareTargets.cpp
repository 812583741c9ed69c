#include "platform/share/ShareTargets.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/ExecLine.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tessarine::platform {

namespace {

const QString kEmail = QStringLiteral("email");
const QString kCopy = QStringLiteral("copy");
const QString kOpenWith = QStringLiteral("open-with:");

QStringList localPaths(const QList<QUrl>& items)
{
    QStringList paths;
    for (const QUrl& url : items) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

QVariantList asItems(const QList<QUrl>& items)
{
    QVariantList out;
    for (const QUrl& url : items)
        out << QVariant(url);
    return out;
}

// Reports on the next turn of the main thread, so every target answers the same way.
void report(std::function<void(ShareReport)> done, ShareReport outcome)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), outcome = std::move(outcome)] { done(outcome); },
        Qt::QueuedConnection);
}

// An application that can open files, with the MIME types its entry names.
struct Opener {
    DesktopEntry entry;
    QStringList mimeTypes;
};

// The MimeType key of an entry's [Desktop Entry] group.
QStringList mimeTypesOf(const QString& desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("MimeType"))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0 && line.left(equals).trimmed() == QLatin1String("MimeType"))
                return line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    }
    return {};
}

// The installed applications that name MIME types, the first folder's entry winning for an id.
QList<Opener> openers(const QStringList& dirs)
{
    QList<Opener> out;
    QSet<QString> seen;
    for (const QString& dir : dirs) {
        QDirIterator files(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const std::optional<DesktopEntry> entry = readDesktopEntry(files.next(), dirs);
            if (!entry || seen.contains(entry->id))
                continue;
            seen.insert(entry->id);
            if (!entry->isApplication() || entry->hidden || entry->terminal)
                continue;
            if (QStringList types = mimeTypesOf(entry->filePath); !types.isEmpty())
                out << Opener{*entry, std::move(types)};
        }
    }
    return out;
}

// Whether the application says it opens every one of these files (a file's type or one it derives from).
bool opensAll(const Opener& opener, const QStringList& paths)
{
    static const QMimeDatabase database;
    for (const QString& path : paths) {
        const QMimeType type = database.mimeTypeForFile(path);
        QStringList names = type.aliases();
        names << type.name() << type.allAncestors();
        const bool opens = std::any_of(names.cbegin(), names.cend(),
                                       [&](const QString& name) { return opener.mimeTypes.contains(name); });
        if (!opens)
            return false;
    }
    return true;
}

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

ShareTargets& ShareTargets::shared()
{
    static DesktopShareTargets targets(Pasteboard::system());
    return targets;
}

DesktopShareTargets::DesktopShareTargets(Pasteboard& pasteboard, FindExecutable findExecutable, ApplicationDirs dirs)
    : m_pasteboard(pasteboard),
      m_findExecutable(findExecutable ? std::move(findExecutable)
                                      : FindExecutable([](const QString& name) { return QStandardPaths::findExecutable(name); })),
      m_dirs(dirs ? std::move(dirs) : ApplicationDirs(applicationDirs))
{
}

QList<ShareTarget> DesktopShareTargets::targets(const QList<QUrl>& items) const
{
    const QStringList paths = localPaths(items);
    QList<ShareTarget> out;
    if (paths.isEmpty())
        return out;
    if (!m_findExecutable(QStringLiteral("xdg-email")).isEmpty())
        out << ShareTarget{kEmail, QStringLiteral("E-mail"), QStringLiteral("mail-message-new")};
    out << ShareTarget{kCopy, QStringLiteral("Copy"), QStringLiteral("edit-copy")};
    for (const Opener& opener : openers(m_dirs())) {
        if (!opensAll(opener, paths))
            continue;
        const auto args = parseExecLine(opener.entry.exec);
        if (!args || args->isEmpty() || m_findExecutable(args->first()).isEmpty())
            continue;
        out << ShareTarget{kOpenWith + opener.entry.id, QStringLiteral("Open with %1").arg(opener.entry.displayName()),
                           opener.entry.icon};
    }
    return out;
}

void DesktopShareTargets::share(const QString& targetId, const QList<QUrl>& items, std::function<void(ShareReport)> done)
{
    const QStringList paths = localPaths(items);
    if (paths.isEmpty()) {
        report(std::move(done), {});
        return;
    }
    if (targetId == kCopy) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        data->setText(paths.join(QLatin1Char('\n')));
        m_pasteboard.setContents(std::move(data));
        report(std::move(done), {true, asItems(items)});
        return;
    }
    if (targetId == kEmail) {
        const QString program = m_findExecutable(QStringLiteral("xdg-email"));
        if (program.isEmpty()) {
            report(std::move(done), {});
            return;
        }
        QStringList arguments;
        for (const QString& path : paths)
            arguments << QStringLiteral("--attach") << path;
        auto* process = new QProcess;
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        auto finished = std::make_shared<bool>(false);
        auto finish = [process, finished, done, items](bool shared) {
            if (*finished)
                return;
            *finished = true;
            process->deleteLater();
            done(shared ? ShareReport{true, asItems(items)} : ShareReport{});
        };
        QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
            finish(status == QProcess::NormalExit && code == 0);
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(false);
        });
        process->start(program, arguments);
        return;
    }
    if (targetId.startsWith(kOpenWith)) {
        std::optional<DesktopEntry> entry;
        for (const Opener& opener : openers(m_dirs())) {
            if (opener.entry.id == targetId.mid(kOpenWith.size())) {
                entry = opener.entry;
                break;
            }
        }
        bool launched = false;
        if (entry) {
            const QString exec = filesAsAddresses(entry->exec);
            // One start for a line that takes many files, one per file for a line that takes one, and the
            // files appended to a line that names none.
            static const QRegularExpression many(QStringLiteral("%U"));
            static const QRegularExpression one(QStringLiteral("%u"));
            const bool takesMany = exec.contains(many);
            const bool takesOne = exec.contains(one);
            QList<QStringList> batches;
            if (takesMany || !takesOne) {
                batches << paths;
            } else {
                for (const QString& path : paths)
                    batches << QStringList{path};
            }
            launched = true;
            for (const QStringList& batch : std::as_const(batches)) {
                auto args = parseExecLine(exec, ExecFields{entry->icon, entry->displayName(), entry->filePath, batch});
                if (!args || args->isEmpty()) {
                    launched = false;
                    break;
                }
                if (!takesMany && !takesOne)
                    *args << batch;
                const QString program = m_findExecutable(args->takeFirst());
                if (program.isEmpty()
                    || !startDetachedProcess({program, *args, entry->workingDirectory, QProcessEnvironment::systemEnvironment(), {}})) {
                    launched = false;
                    break;
                }
            }
        }
        report(std::move(done), launched ? ShareReport{true, asItems(items)} : ShareReport{});
        return;
    }
    report(std::move(done), {});
}

} // namespace tessarine::platform
