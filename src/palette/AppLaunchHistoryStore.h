#pragma once

#include "platform/defaults/StoredRecords.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::palette {

// How often each application was opened from the palette, by application id; the application search
// ranks by it. Stored as one JSON object of integers, rewritten on every launch.
class AppLaunchHistoryStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("tessarine_app_launch_history_v1");

    explicit AppLaunchHistoryStore(platform::UserDefaults& defaults, QObject* parent = nullptr);
    static AppLaunchHistoryStore& shared();

    QHash<QString, qint64> counts() const { return m_counts; }
    qint64 count(const QString& id) const { return m_counts.value(id); }
    // Counts one launch of the trimmed id; a blank id is ignored.
    void record(const QString& id);

signals:
    void countsChanged();

private:
    void load();
    void save();

    platform::UserDefaults& m_defaults;
    platform::UnreadableValueKeeper m_unreadable;
    QHash<QString, qint64> m_counts;
};

} // namespace tessarine::palette
