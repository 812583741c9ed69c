#include "palette/InstalledAppsIndexStore.h"

#include "platform/work/WorkerPool.h"

#include "palette/AppLaunchHistoryStore.h"
#include "palette/StandardOrder.h"

#include "platform/clock/Clock.h"
#include "platform/workspace/DesktopEntryIndex.h"

#include <QCollator>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarine::palette {

namespace {

bool withinOneSubfolder(const QString& filePath, const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        const QString relative = QDir(dir).relativeFilePath(filePath);
        if (!relative.startsWith(QStringLiteral("..")) && !QDir::isAbsolutePath(relative))
            return relative.count(u'/') <= 1;
    }
    return true;
}

} // namespace

InstalledAppsIndexStore::InstalledAppsIndexStore(EntryScanner scanner, AppLaunchHistoryStore& history,
                                                 platform::Clock& clock, QObject* parent)
    : QObject(parent), m_scanner(std::move(scanner)), m_history(history), m_clock(clock)
{
}

InstalledAppsIndexStore& InstalledAppsIndexStore::shared()
{
    static auto* store = new InstalledAppsIndexStore(
        [] { return scanDesktopEntries(platform::applicationDirs(), currentDesktopNames()); },
        AppLaunchHistoryStore::shared(), platform::Clock::system());
    return *store;
}

QStringList InstalledAppsIndexStore::currentDesktopNames()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

QList<platform::DesktopEntry> InstalledAppsIndexStore::scanDesktopEntries(const QStringList& dirs,
                                                                          const QStringList& desktopNames)
{
    platform::DesktopEntryIndex index([dirs] { return dirs; });
    index.refreshIfStale();
    QList<platform::DesktopEntry> shown;
    for (const platform::DesktopEntry& entry : index.entries()) {
        if (entry.noDisplay || entry.hidden || !entry.isShownIn(desktopNames))
            continue;
        if (!entry.tryExec.isEmpty() && platform::resolvedProgram(entry.tryExec).isEmpty())
            continue;
        if (!withinOneSubfolder(entry.filePath, dirs))
            continue;
        shown.append(entry);
    }
    return shown;
}

QList<InstalledApp> InstalledAppsIndexStore::appsFromEntries(const QList<platform::DesktopEntry>& entries)
{
    QList<InstalledApp> apps;
    QSet<QString> seen;
    for (const platform::DesktopEntry& entry : entries) {
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        apps.append({entry.id, QUrl::fromLocalFile(entry.filePath), entry.displayName().normalized(QString::NormalizationForm_C),
                     entry.id, entry.icon});
    }
    const QCollator collator = standardNameCollator();
    std::stable_sort(apps.begin(), apps.end(),
                     [&collator](const InstalledApp& a, const InstalledApp& b) { return collator.compare(a.name, b.name) < 0; });
    return apps;
}

void InstalledAppsIndexStore::ensureIndexed(double maxAgeSeconds)
{
    if (m_indexing)
        return;
    if (m_lastIndexedAt && maxAgeSeconds > m_lastIndexedAt->msecsTo(m_clock.now()) / 1000.0)
        return;
    startIndexing();
}

void InstalledAppsIndexStore::startIndexing()
{
    if (m_indexing)
        return;
    m_indexing = true;
    emit indexingChanged();
    auto* watcher = new QFutureWatcher<QList<InstalledApp>>(this);
    connect(watcher, &QFutureWatcher<QList<InstalledApp>>::finished, this, [this, watcher] {
        m_apps = watcher->result();
        m_lastIndexedAt = m_clock.now();
        m_indexing = false;
        watcher->deleteLater();
        emit appsChanged();
        emit indexingChanged();
    });
    watcher->setFuture(QtConcurrent::run(&platform::workerPool(), [scanner = m_scanner] { return appsFromEntries(scanner ? scanner() : QList<platform::DesktopEntry>{}); }));
}

QString InstalledAppsIndexStore::normalized(const QString& text)
{
    return text.trimmed().toLower().remove(u' ').normalized(QString::NormalizationForm_C);
}

QStringList InstalledAppsIndexStore::nameWords(const QString& name)
{
    QStringList words;
    QString current;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

int InstalledAppsIndexStore::score(const InstalledApp& app, const QString& query)
{
    const QString name = normalized(app.name);
    if (name.startsWith(query))
        return 0;
    for (const QString& word : nameWords(app.name)) {
        const QString normalizedWord = normalized(word);
        if (!normalizedWord.isEmpty() && normalizedWord.startsWith(query))
            return 1;
    }
    if (query.size() >= 3 && name.contains(query))
        return 2;
    if (query.size() >= 4 && app.bundleIdentifier && normalized(*app.bundleIdentifier).contains(query))
        return 3;
    return 9;
}

QList<InstalledApp> InstalledAppsIndexStore::search(const QString& query, int limit) const
{
    const QString normalizedQuery = normalized(query);
    if (normalizedQuery.size() < 2 || limit <= 0)
        return {};
    struct Scored {
        const InstalledApp* app;
        int score;
        qint64 launches;
    };
    QList<Scored> scored;
    for (const InstalledApp& app : m_apps) {
        const int s = score(app, normalizedQuery);
        if (s < 9)
            scored.append({&app, s, m_history.count(app.id)});
    }
    const QCollator collator = standardNameCollator();
    std::stable_sort(scored.begin(), scored.end(), [&collator](const Scored& a, const Scored& b) {
        if (a.launches != b.launches)
            return a.launches > b.launches;
        if (a.score != b.score)
            return a.score < b.score;
        return collator.compare(a.app->name, b.app->name) < 0;
    });
    QList<InstalledApp> result;
    for (qsizetype i = 0; i < scored.size() && i < limit; ++i)
        result.append(*scored[i].app);
    return result;
}

} // namespace tessarine::palette
