#include "palette/QuickCommandsTempOverridesStore.h"

namespace tessarine::palette {

QuickCommandsTempOverridesStore::QuickCommandsTempOverridesStore(QObject* parent) : QObject(parent) {}

QuickCommandsTempOverridesStore& QuickCommandsTempOverridesStore::shared()
{
    static auto* instance = new QuickCommandsTempOverridesStore();
    return *instance;
}

void QuickCommandsTempOverridesStore::addTemporarily(const QString& groupId, const QString& widgetId)
{
    QStringList& added = m_added[groupId];
    const bool wasRemoved = m_removed[groupId].remove(widgetId);
    if (added.contains(widgetId) && !wasRemoved)
        return;
    if (!added.contains(widgetId))
        added.append(widgetId);
    emit overridesChanged();
}

void QuickCommandsTempOverridesStore::removeTemporarily(const QString& groupId, const QString& widgetId)
{
    const bool wasAdded = m_added[groupId].removeAll(widgetId) > 0;
    QSet<QString>& removed = m_removed[groupId];
    if (removed.contains(widgetId) && !wasAdded)
        return;
    removed.insert(widgetId);
    emit overridesChanged();
}

void QuickCommandsTempOverridesStore::clearGroup(const QString& groupId)
{
    if (m_added.remove(groupId) + m_removed.remove(groupId) > 0)
        emit overridesChanged();
}

} // namespace tessarine::palette
