#pragma once

#include "platform/workspace/DesktopEntry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>

#include <functional>
#include <optional>
#include <vector>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::palette {

class AppLaunchHistoryStore;

// One application the palette can open: a desktop entry. Its id (the entry id) is also its key in the
// launch history.
struct InstalledApp {
    QString id;
    QUrl url; // the entry's file
    QString name;
    std::optional<QString> bundleIdentifier;
    QString iconName;

    bool operator==(const InstalledApp&) const = default;
};

// The installed applications, read from the XDG applications folders off the main thread and kept
// sorted by name; searched by name, name words and id, ranked by how often the palette opened each.
class InstalledAppsIndexStore : public QObject {
    Q_OBJECT
public:
    // Reads the entries, in folder precedence order; runs on a worker thread.
    using EntryScanner = std::function<QList<platform::DesktopEntry>()>;

    InstalledAppsIndexStore(EntryScanner scanner, AppLaunchHistoryStore& history, platform::Clock& clock,
                            QObject* parent = nullptr);
    static InstalledAppsIndexStore& shared();

    // The applications folders' entries a menu would show: not NoDisplay or Hidden, TryExec installed,
    // shown in this desktop, at most one subfolder below an applications folder.
    static QList<platform::DesktopEntry> scanDesktopEntries(const QStringList& dirs, const QStringList& desktopNames);
    static QStringList currentDesktopNames();

    QList<InstalledApp> apps() const { return m_apps; }
    std::optional<QDateTime> lastIndexedAt() const { return m_lastIndexedAt; }
    bool isIndexing() const { return m_indexing; }

    void ensureIndexed(double maxAgeSeconds = 86400);
    void startIndexing();
    QList<InstalledApp> search(const QString& query, int limit) const;

    static int score(const InstalledApp& app, const QString& normalizedQuery);
    static QStringList nameWords(const QString& name);
    static QString normalized(const QString& text);
    // Builds the records: the first of each id kept, sorted by name (numbers by value).
    static QList<InstalledApp> appsFromEntries(const QList<platform::DesktopEntry>& entries);

    // What search() compares of one application, normalised once when the index is built, not on
    // every key press.
    struct SearchKey {
        QString name;
        QStringList words;
        QString identifier;
        // Every character, and every pair of neighbouring characters, of the three above (see
        // characterMask and characterPairMask).
        std::uint64_t characters = 0;
        std::uint64_t pairs = 0;
    };
    static SearchKey searchKey(const InstalledApp& app);

signals:
    void appsChanged();
    void indexingChanged();

private:
    static int score(const SearchKey& key, const QString& normalizedQuery);

    EntryScanner m_scanner;
    AppLaunchHistoryStore& m_history;
    platform::Clock& m_clock;
    QList<InstalledApp> m_apps;
    // One per application, in the same order.
    std::vector<SearchKey> m_keys;
    std::optional<QDateTime> m_lastIndexedAt;
    bool m_indexing = false;
};

} // namespace tessarine::palette
