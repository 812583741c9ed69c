#pragma once

#include "settings/FocusGroupTempOverrides.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessarine::platform {
class NotificationCenter;
}

namespace tessarine::palette {

// The strip ids that palette commands added to or removed from a focus group for the current run.
// Nothing of it is persisted; an entry, once made, lives until the process ends.
class QuickCommandsTempOverridesStore : public QObject, public settings::FocusGroupTempOverrides {
    Q_OBJECT
public:
    // Every change posts tessarineWidgetSettingsDidChange on `notifications` when one is given.
    explicit QuickCommandsTempOverridesStore(platform::NotificationCenter* notifications = nullptr,
                                             QObject* parent = nullptr);

    static QuickCommandsTempOverridesStore& shared();

    // Added ids per group id, in the order they were added (a set: no id twice), so the strip shows
    // them in a stable order.
    QHash<QString, QStringList> tempAddedByGroup() const { return m_added; }
    QHash<QString, QSet<QString>> tempRemovedByGroup() const { return m_removed; }

    QStringList tempAddedIds(const QString& groupId) const override { return m_added.value(groupId); }
    QSet<QString> tempRemovedIds(const QString& groupId) const override { return m_removed.value(groupId); }

    // Each of these changes the group's entries (made empty when missing) and always announces.
    void showTemporarily(const QString& widgetId, const QString& groupId);
    void hideTemporarily(const QString& widgetId, const QString& groupId);
    // Forgets the widget in both sets of the group; makes no entry.
    void clearOverrides(const QString& widgetId, const QString& groupId);

signals:
    void overridesChanged();

private:
    void announce();

    platform::NotificationCenter* m_notifications;
    QHash<QString, QStringList> m_added;
    QHash<QString, QSet<QString>> m_removed;
};

} // namespace tessarine::palette
