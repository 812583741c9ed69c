#pragma once

#include "settings/FocusGroupTempOverrides.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace tessarine::palette {

// The strip ids that palette commands added to or removed from a focus group for the current run.
// Nothing of it is persisted. The palette completes this store with its commands; the strip only
// reads it.
class QuickCommandsTempOverridesStore : public QObject, public settings::FocusGroupTempOverrides {
    Q_OBJECT
public:
    explicit QuickCommandsTempOverridesStore(QObject* parent = nullptr);

    static QuickCommandsTempOverridesStore& shared();

    // Added ids per group id, in the order they were added (a set: no id twice).
    QHash<QString, QStringList> tempAddedByGroup() const { return m_added; }
    QHash<QString, QSet<QString>> tempRemovedByGroup() const { return m_removed; }

    QStringList tempAddedIds(const QString& groupId) const override { return m_added.value(groupId); }
    QSet<QString> tempRemovedIds(const QString& groupId) const override { return m_removed.value(groupId); }

    void addTemporarily(const QString& groupId, const QString& widgetId);
    void removeTemporarily(const QString& groupId, const QString& widgetId);
    void clearGroup(const QString& groupId);

signals:
    void overridesChanged();

private:
    QHash<QString, QStringList> m_added;
    QHash<QString, QSet<QString>> m_removed;
};

} // namespace tessarine::palette
