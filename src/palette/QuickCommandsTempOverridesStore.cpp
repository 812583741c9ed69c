/*
 * Keeps, per focus group, the ids shown and the ids hidden for this run. Showing or hiding an id
 * takes it out of the opposite collection first, so one id is never in both for a group. Changes
 * end in announce(), even when nothing differed.
 */
#include "palette/QuickCommandsTempOverridesStore.h"

#include "platform/notifications/NotificationCenter.h"
#include "settings/SettingsNotifications.h"

namespace tessarine::palette {

QuickCommandsTempOverridesStore::QuickCommandsTempOverridesStore(platform::NotificationCenter* notifications,
                                                                 QObject* parent)
    : QObject(parent), m_notifications(notifications)
{
}

QuickCommandsTempOverridesStore& QuickCommandsTempOverridesStore::shared()
{
    // Created on first use and never deleted, so it stays usable while other statics are destroyed
    // at exit.
    static auto* instance = new QuickCommandsTempOverridesStore(&platform::NotificationCenter::shared());
    return *instance;
}

void QuickCommandsTempOverridesStore::showTemporarily(const QString& widgetId, const QString& groupId)
{
    m_removed[groupId].remove(widgetId);
    QStringList& added = m_added[groupId];
    if (!added.contains(widgetId))
        added.append(widgetId);
    announce();
}

void QuickCommandsTempOverridesStore::hideTemporarily(const QString& widgetId, const QString& groupId)
{
    m_added[groupId].removeAll(widgetId);
    m_removed[groupId].insert(widgetId);
    announce();
}

void QuickCommandsTempOverridesStore::clearOverrides(const QString& widgetId, const QString& groupId)
{
    // Looked up with find, since operator[] would create an empty entry for an unknown group.
    if (auto added = m_added.find(groupId); added != m_added.end())
        added->removeAll(widgetId);
    if (auto removed = m_removed.find(groupId); removed != m_removed.end())
        removed->remove(widgetId);
    announce();
}

void QuickCommandsTempOverridesStore::announce()
{
    // Runs after both collections are updated, so listeners read the finished state.
    emit overridesChanged();
    if (m_notifications)
        m_notifications->post(settings::tessarineWidgetSettingsDidChange);
}

} // namespace tessarine::palette

#include "moc_QuickCommandsTempOverridesStore.cpp"
