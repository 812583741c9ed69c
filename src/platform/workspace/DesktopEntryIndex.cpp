#include "platform/workspace/DesktopEntryIndex.h"

#include "platform/workspace/ExecLine.h"

#include <algorithm>
#include <cstdlib>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace tessarine::platform {

namespace {

// Programs that run another program named in their arguments: a process running one of these says
// nothing about which application it is.
bool isInterpreterOrWrapper(const QString& executable)
{
    static const QSet<QString> kNames{
        QStringLiteral("sh"),
        QStringLiteral("bash"),
        QStringLiteral("dash"),
        QStringLiteral("zsh"),
        QStringLiteral("fish"),
        QStringLiteral("env"),
        QStringLiteral("python"),
        QStringLiteral("perl"),
        QStringLiteral("ruby"),
        QStringLiteral("java"),
        QStringLiteral("node"),
        QStringLiteral("nodejs"),
        QStringLiteral("gjs"),
        QStringLiteral("mono"),
        QStringLiteral("wine"),
        QStringLiteral("flatpak"),
        QStringLiteral("snap"),
        QStringLiteral("sudo"),
        QStringLiteral("pkexec"),
        QStringLiteral("xdg-open"),
        QStringLiteral("gio"),
        QStringLiteral("dbus-send"),
        QStringLiteral("busybox"),
        QStringLiteral("bwrap"),
        QStringLiteral("x-terminal-emulator"),
        QStringLiteral("exo-open"),
        QStringLiteral("kioclient5"),
    };
    QString name = QFileInfo(executable).fileName();
    // Versioned interpreters: python3, python3.11, perl5.36, ruby3.1.
    while (!name.isEmpty() && (name.back().isDigit() || name.back() == QLatin1Char('.')))
        name.chop(1);
    return kNames.contains(name);
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString resolvedProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical;
}

DesktopEntryIndex::DesktopEntryIndex(DirsProvider dirs, QStringList localeKeys)
    : m_dirsProvider(std::move(dirs)), m_localeKeys(std::move(localeKeys))
{
}

QHash<QString, QDateTime> DesktopEntryIndex::scanFolderStamps() const
{
    // Adding, removing or renaming a file changes its folder's modification time, and a new subfolder
    // changes its parent's: the folders and their subfolders are all there is to watch.
    QHash<QString, QDateTime> stamps;
    for (const QString& dir : m_dirsProvider()) {
        const QFileInfo info(dir);
        stamps.insert(dir, info.exists() ? info.lastModified() : QDateTime());
        if (!info.isDir())
            continue;
        QDirIterator it(dir, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            stamps.insert(it.filePath(), it.fileInfo().lastModified());
        }
    }
    return stamps;
}

bool DesktopEntryIndex::foldersChanged() const
{
    // One status call per folder known from the last scan; no folder is listed.
    for (auto it = m_stamps.cbegin(); it != m_stamps.cend(); ++it) {
        const QFileInfo info(it.key());
        if ((info.exists() ? info.lastModified() : QDateTime()) != it.value())
            return true;
    }
    return false;
}

bool DesktopEntryIndex::refreshIfStale()
{
    const QStringList dirs = m_dirsProvider();
    if (m_scanned && dirs == m_dirs && !m_stampsRacy && !foldersChanged())
        return false;
    scan();
    return true;
}

void DesktopEntryIndex::scan()
{
    m_dirs = m_dirsProvider();
    // File systems stamp changes from a coarse clock that can trail the real time by a tick, so a file
    // added just after this scan may leave its folder's stamp as it was. A stamp that close to the scan
    // proves nothing: the next check scans again, until the folders have been quiet for a while.
    constexpr qint64 kStampTickMs = 100;
    const QDateTime scanStart = QDateTime::currentDateTimeUtc();
    m_stamps = scanFolderStamps();
    m_stampsRacy = std::any_of(m_stamps.cbegin(), m_stamps.cend(), [&](const QDateTime& stamp) {
        // Only a stamp of about now: one far in the future (clock skew, unpacked archives) cannot be
        // repeated by a change made now, and must not make every check scan again.
        return stamp.isValid() && std::abs(scanStart.msecsTo(stamp)) <= kStampTickMs;
    });
    m_entries.clear();
    m_byId.clear();
    m_byLowerId.clear();
    m_byPath.clear();
    m_byStartupClass.clear();
    m_byLastIdPart.clear();
    m_byExecutable.clear();
    m_executablesBuilt = false;

    QSet<QString> seenIds;
    for (const QString& dir : m_dirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& file : files) {
            auto entry = readDesktopEntry(file, m_dirs, m_localeKeys);
            if (!entry || seenIds.contains(entry->id))
                continue;
            // A hidden entry still hides the same id in later folders: that is how a user removes one.
            seenIds.insert(entry->id);
            if (!entry->isApplication() || entry->hidden)
                continue;
            const qsizetype index = m_entries.size();
            m_byId.insert(entry->id, index);
            const QString lower = entry->id.toLower();
            if (!m_byLowerId.contains(lower))
                m_byLowerId.insert(lower, index);
            m_byPath.insert(cleanAbsolute(entry->filePath), index);
            if (!entry->startupWMClass.isEmpty())
                m_byStartupClass[entry->startupWMClass].append(index);
            if (const qsizetype dot = lower.lastIndexOf(QLatin1Char('.')); dot > 0 && dot + 1 < lower.size())
                m_byLastIdPart[lower.mid(dot + 1)].append(index);
            m_entries.append(std::move(*entry));
        }
    }
    m_scanned = true;
    ++m_revision;
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForId(const QString& id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? std::nullopt : std::optional<DesktopEntry>(m_entries[*it]);
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForFile(const QString& path) const
{
    const auto it = m_byPath.constFind(cleanAbsolute(path));
    return it == m_byPath.cend() ? std::nullopt : std::optional<DesktopEntry>(m_entries[*it]);
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForApplicationId(const QString& applicationId) const
{
    if (applicationId.isEmpty())
        return std::nullopt;
    if (auto exact = entryForId(applicationId))
        return exact;
    const auto it = m_byLowerId.constFind(applicationId.toLower());
    return it == m_byLowerId.cend() ? std::nullopt : std::optional<DesktopEntry>(m_entries[*it]);
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForWindowClass(const QString& wmClass,
                                                                   const QString& wmInstance) const
{
    const auto unique = [this](const QHash<QString, QList<qsizetype>>& map,
                               const QString& key) -> std::optional<DesktopEntry> {
        const auto it = map.constFind(key);
        if (it == map.cend() || it->size() != 1)
            return std::nullopt;
        return m_entries[it->first()];
    };
    // An entry that states its window class knows best.
    for (const QString& name : {wmClass, wmInstance}) {
        if (!name.isEmpty()) {
            if (auto entry = unique(m_byStartupClass, name))
                return entry;
        }
    }
    for (const QString& name : {wmClass, wmInstance}) {
        if (name.isEmpty())
            continue;
        const auto it = m_byLowerId.constFind(name.toLower());
        if (it != m_byLowerId.cend())
            return m_entries[*it];
    }
    for (const QString& name : {wmClass, wmInstance}) {
        if (!name.isEmpty()) {
            if (auto entry = unique(m_byLastIdPart, name.toLower()))
                return entry;
        }
    }
    return std::nullopt;
}

void DesktopEntryIndex::buildExecutableMap() const
{
    m_executablesBuilt = true;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const DesktopEntry& entry = m_entries[i];
        QSet<QString> programs;
        if (!entry.tryExec.isEmpty())
            programs.insert(resolvedProgram(entry.tryExec));
        if (const auto args = parseExecLine(entry.exec); args && !args->isEmpty())
            programs.insert(resolvedProgram(args->first()));
        for (const QString& program : programs) {
            if (!program.isEmpty() && !isInterpreterOrWrapper(program))
                m_byExecutable[program].append(i);
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForExecutable(const QString& executable) const
{
    const QList<DesktopEntry> entries = entriesForExecutable(executable);
    if (entries.size() != 1)
        return std::nullopt;
    return entries.first();
}

QList<DesktopEntry> DesktopEntryIndex::entriesForExecutable(const QString& executable) const
{
    QList<DesktopEntry> result;
    if (executable.isEmpty() || isInterpreterOrWrapper(executable))
        return result;
    if (!m_executablesBuilt)
        buildExecutableMap();
    const QString canonical = QFileInfo(executable).canonicalFilePath();
    const auto it = m_byExecutable.constFind(canonical.isEmpty() ? executable : canonical);
    if (it == m_byExecutable.cend())
        return result;
    for (const qsizetype index : *it)
        result.append(m_entries[index]);
    return result;
}

} // namespace tessarine::platform
