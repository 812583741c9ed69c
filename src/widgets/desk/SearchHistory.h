#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include "platform/defaults/StoredRecords.h"

#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::desk {

// One submitted search text. Stored as {"id", "text", "visitedAt"}: upper-case UUID text and seconds
// since 2001-01-01 00:00:00 UTC.
struct SearchHistoryEntry {
    QUuid id;
    QString text;
    QDateTime visitedAt;

    bool operator==(const SearchHistoryEntry& other) const
    {
        return id == other.id && text == other.text && visitedAt == other.visitedAt;
    }
};

using WebSearchHistoryEntry = SearchHistoryEntry;
using MapsHistoryEntry = SearchHistoryEntry;

// The remembered submissions of one search widget, newest first, kept under one preference key. Each
// search widget has its own store; they share this behaviour and never read each other's key.
class SearchHistoryManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 200;
    static constexpr int kMaxTextLength = 2000;

    SearchHistoryManager(QString key, platform::UserDefaults& defaults, platform::Clock& clock,
                         QObject* parent = nullptr);

    QString key() const { return m_key; }
    const QList<SearchHistoryEntry>& entries() const { return m_entries; }
    // Stores the list and writes it, also when it is unchanged; observers hear only of a change.
    void setEntries(QList<SearchHistoryEntry> entries);

    // Entries containing the trimmed query regardless of case: prefix matches first, then the newer.
    QList<SearchHistoryEntry> suggestions(const QString& query, qsizetype limit) const;
    void removeEntry(const SearchHistoryEntry& entry);

    static QByteArray encode(const QList<SearchHistoryEntry>& entries);
    static std::optional<QList<SearchHistoryEntry>> decode(const QByteArray& data);

    // Records a submitted text: trimmed and cut, it replaces entries with the same text in any letter
    // case and goes first. A blank text changes nothing.
    void addEntry(const QString& text);

signals:
    void entriesChanged();

private:
    void load();
    void save();

    QString m_key;
    platform::UserDefaults& m_defaults;
    platform::Clock& m_clock;
    QList<SearchHistoryEntry> m_entries;
    platform::UnreadableValueKeeper m_unreadable;
};

class WebSearchHistoryManager : public SearchHistoryManager {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("tessarine_websearch_history");
    WebSearchHistoryManager(platform::UserDefaults& defaults, platform::Clock& clock, QObject* parent = nullptr)
        : SearchHistoryManager(kKey, defaults, clock, parent)
    {
    }
    void addWebSearchHistoryEntry(const QString& text) { addEntry(text); }
};

class MapsHistoryManager : public SearchHistoryManager {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("tessarine_maps_history");
    MapsHistoryManager(platform::UserDefaults& defaults, platform::Clock& clock, QObject* parent = nullptr)
        : SearchHistoryManager(kKey, defaults, clock, parent)
    {
    }
    void addMapsHistoryEntry(const QString& text) { addEntry(text); }
};

} // namespace tessarine::widgets::desk
