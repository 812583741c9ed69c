#include "platform/share/ShareTargets.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/files/NativePath.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/DesktopOpener.h"
#include "platform/workspace/ExecLine.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace tessarine::platform {

namespace {

const QString kEmail = QStringLiteral("email");
const QString kCopy = QStringLiteral("copy");
const QString kOpenWith = QStringLiteral("open-with:");

// The files' paths as text (a name that is no valid text shows U+FFFD: enough for its type).
QStringList localPaths(const QList<QUrl>& items)
{
    QStringList paths;
    for (const QUrl& url : items) {
        if (url.isLocalFile())
            paths << QFile::decodeName(nativePathOf(url));
    }
    return paths;
}

QList<QUrl> localFiles(const QList<QUrl>& items)
{
    QList<QUrl> files;
    for (const QUrl& url : items) {
        if (url.isLocalFile())
            files << url;
    }
    return files;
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

// Whether the application says it opens every one of these files: each file's type names (its own,
// its aliases and those it derives from), worked out once per call.
bool opensAll(const DesktopEntry& opener, const QList<QStringList>& typesPerFile)
{
    for (const QStringList& names : typesPerFile) {
        const bool opens = std::any_of(names.cbegin(), names.cend(),
                                       [&](const QString& name) { return opener.mimeTypes.contains(name); });
        if (!opens)
            return false;
    }
    return true;
}

} // namespace

// The installed applications that open files, by name.
struct DesktopShareTargets::Catalogue {
    QList<DesktopEntry> openers;
};

// Reads the applications folders; shared with the workers that read them, which may outlive the
// targets.
struct DesktopShareTargets::Reader {
    Reader(ApplicationDirs dirs, FindExecutable find) : index(std::move(dirs)), findExecutable(std::move(find)) {}

    std::shared_ptr<const Catalogue> last() const
    {
        const QMutexLocker lock(&snapshotMutex);
        return snapshot;
    }

    std::shared_ptr<const Catalogue> read()
    {
        const QMutexLocker lock(&scanMutex);
        std::shared_ptr<const Catalogue> current = last();
        if (!index.refreshIfStale() && current)
            return current;
        auto made = std::make_shared<Catalogue>();
        QHash<QString, bool> installed;
        for (const DesktopEntry& entry : index.entries()) {
            if (entry.terminal || entry.mimeTypes.isEmpty())
                continue;
            const auto args = parseExecLine(entry.exec);
            if (!args || args->isEmpty())
                continue;
            auto found = installed.constFind(args->first());
            if (found == installed.cend())
                found = installed.insert(args->first(), !findExecutable(args->first()).isEmpty());
            if (*found)
                made->openers << entry;
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(made->openers.begin(), made->openers.end(), [&](const DesktopEntry& a, const DesktopEntry& b) {
            return collator.compare(a.displayName(), b.displayName()) < 0;
        });
        const QMutexLocker keep(&snapshotMutex);
        snapshot = made;
        return made;
    }

    QMutex scanMutex;
    DesktopEntryIndex index;
    FindExecutable findExecutable;
    mutable QMutex snapshotMutex;
    std::shared_ptr<const Catalogue> snapshot;
};

ShareTargets& ShareTargets::shared()
{
    static DesktopShareTargets targets(Pasteboard::system());
    // The applications are read on a worker from the start, so the first menu finds them read.
    static const bool preloaded = (targets.preload(), true);
    Q_UNUSED(preloaded);
    return targets;
}

DesktopShareTargets::DesktopShareTargets(Pasteboard& pasteboard, FindExecutable findExecutable, ApplicationDirs dirs)
    : m_pasteboard(pasteboard)
    , m_findExecutable(findExecutable ? std::move(findExecutable) : FindExecutable([](const QString& name) {
        return QStandardPaths::findExecutable(name);
    }))
    , m_dirs(dirs ? std::move(dirs) : ApplicationDirs(applicationDirs))
    , m_reader(std::make_shared<Reader>(m_dirs, m_findExecutable))
{
}

DesktopShareTargets::~DesktopShareTargets() = default;

void DesktopShareTargets::preload()
{
    workerPool().start([reader = m_reader] { reader->read(); });
}

std::shared_ptr<const DesktopShareTargets::Catalogue> DesktopShareTargets::lastCatalogue() const
{
    return m_reader->last();
}

std::shared_ptr<const DesktopShareTargets::Catalogue> DesktopShareTargets::currentCatalogue() const
{
    return m_reader->read();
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
    const QMimeDatabase database;
    QList<QStringList> typesPerFile;
    for (const QString& path : paths) {
        const QMimeType type = database.mimeTypeForFile(path);
        typesPerFile << (type.aliases() + QStringList{type.name()} + type.allAncestors());
    }
    for (const DesktopEntry& opener : currentCatalogue()->openers) {
        if (opensAll(opener, typesPerFile))
            out << ShareTarget{kOpenWith + opener.id, QStringLiteral("Open with %1").arg(opener.displayName()),
                               opener.icon, opener.displayName()};
    }
    return out;
}

void DesktopShareTargets::share(const QString& targetId, const QList<QUrl>& items,
                                std::function<void(ShareReport)> done)
{
    const QStringList paths = localPaths(items);
    if (paths.isEmpty()) {
        report(std::move(done), {});
        return;
    }
    if (targetId == kCopy) {
        auto data = std::make_unique<QMimeData>();
        // The URLs keep the bytes of any name; the text is for pasting into a text field.
        data->setUrls(localFiles(items));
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
        // Its complaints go to the journal, not this program's log; its exit status says how it went.
        const bool started = startHeard(program, arguments, [done, items](std::optional<int> status) {
            done(status == 0 ? ShareReport{true, asItems(items)} : ShareReport{});
        });
        if (!started)
            report(std::move(done), {});
        return;
    }
    if (targetId.startsWith(kOpenWith)) {
        // Offered by targets(), so the applications have been read: nothing is read here.
        std::optional<DesktopEntry> entry;
        if (const std::shared_ptr<const Catalogue> catalogue = lastCatalogue()) {
            for (const DesktopEntry& opener : catalogue->openers) {
                if (opener.id == targetId.mid(kOpenWith.size())) {
                    entry = opener;
                    break;
                }
            }
        }
        // A file goes to the Exec line as its path, or as its URL when its name is no valid text.
        QStringList arguments;
        for (const QUrl& url : localFiles(items))
            arguments << pathOrUrlArgument(url);
        const bool launched = entry && startEntryWith(*entry, arguments, m_findExecutable);
        report(std::move(done), launched ? ShareReport{true, asItems(items)} : ShareReport{});
        return;
    }
    report(std::move(done), {});
}

} // namespace tessarine::platform
