#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace tessarine::settings {

// What the command palette changed on the strip for the current run, per focus-group id. The palette's
// store implements this; the focus groups only read it, so the settings layer needs no palette header.
class FocusGroupTempOverrides {
public:
    virtual ~FocusGroupTempOverrides() = default;

    // Ids added for the group, in the order they were added.
    virtual QStringList tempAddedIds(const QString& groupId) const = 0;
    virtual QSet<QString> tempRemovedIds(const QString& groupId) const = 0;

    // The given ids without the removed ones, in their order; then the added ids the given list lacks.
    std::pair<QStringList, QStringList> applyOverrides(const QString& groupId, const QStringList& widgetIds) const;
};

// Reads any store shaped like the palette's (tempAddedByGroup / tempRemovedByGroup maps by group id).
template <typename Store>
requires requires(const Store& store)
{
    store.tempAddedByGroup();
    store.tempRemovedByGroup();
}
class FocusGroupTempOverridesOf final : public FocusGroupTempOverrides {
public:
    explicit FocusGroupTempOverridesOf(const Store& store) : m_store(store) {}
    QStringList tempAddedIds(const QString& groupId) const override
    {
        return QStringList(m_store.tempAddedByGroup().value(groupId));
    }
    QSet<QString> tempRemovedIds(const QString& groupId) const override
    {
        return QSet<QString>(m_store.tempRemovedByGroup().value(groupId));
    }

private:
    const Store& m_store;
};

} // namespace tessarine::settings
