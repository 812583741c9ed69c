/*
 * Applies a group's temporary removals and additions to a given id list, leaving the list itself
 * unchanged.
 */
#include "settings/FocusGroupTempOverrides.h"

namespace tessarine::settings {

std::pair<QStringList, QStringList> FocusGroupTempOverrides::applyOverrides(const QString& groupId,
                                                                            const QStringList& widgetIds) const
{
    const QSet<QString> removed = tempRemovedIds(groupId);
    QStringList kept;
    kept.reserve(widgetIds.size());
    for (const QString& id : widgetIds) {
        if (!removed.contains(id))
            kept.append(id);
    }
    QStringList added;
    for (const QString& id : tempAddedIds(groupId)) {
        // Checks the unfiltered list, so an id that is both listed and removed does not return by
        // way of the added ids.
        if (!widgetIds.contains(id) && !added.contains(id))
            added.append(id);
    }
    return {kept, added};
}

} // namespace tessarine::settings
