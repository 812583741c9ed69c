/*
 * Works out which widget ids the strip shows, from one inputs value and with no state kept between
 * calls. stripGroups drives the rest: it takes the group's ids and the temporary ids, passes both
 * through the media autohide, then decides on the feed notice. With focus groups on, the palette's
 * additions stay a separate list; otherwise they are joined to the group's ids.
 */
#include "strip/StripContents.h"

namespace tessarine::strip {

namespace {

const QString kQuickActions = QStringLiteral("quickactions");

QStringList idsOfGroup(const StripContentsInputs& in, const QString& groupId)
{
    for (const auto& group : in.focusGroups) {
        if (group.id == groupId)
            return group.widgetIds;
    }
    return {};
}

// The palette's overrides for one group: the kept list and the added ids the list does not hold.
std::pair<QStringList, QStringList> applyOverrides(const StripContentsInputs& in, const QString& groupId,
                                                   const QStringList& ids)
{
    const QSet<QString> removed = in.tempRemovedByGroup.value(groupId);
    QStringList kept;
    for (const QString& id : ids) {
        if (!removed.contains(id))
            kept.append(id);
    }
    // Checked against the full list, not the kept one, so a removed id cannot return as an added
    // one: ids [a, b], removed {a}, added [a, c, c] give kept [b] and added [c].
    QStringList added;
    for (const QString& id : in.tempAddedByGroup.value(groupId)) {
        if (!ids.contains(id) && !added.contains(id))
            added.append(id);
    }
    return {kept, added};
}

} // namespace

QStringList groupWidgetIds(const StripContentsInputs& in)
{
    if (in.useFocusGroups) {
        QStringList kept = applyOverrides(in, in.activeFocusGroupId, idsOfGroup(in, in.activeFocusGroupId)).first;
        bool anyGroupListsQuickActions = false;
        for (const auto& group : in.focusGroups)
            anyGroupListsQuickActions = anyGroupListsQuickActions || group.widgetIds.contains(kQuickActions);
        const bool removedForActive = in.tempRemovedByGroup.value(in.activeFocusGroupId).contains(kQuickActions);
        // One group listing quick actions is enough to put them first in whichever group is
        // active, unless the palette removed them there.
        if (anyGroupListsQuickActions && !removedForActive && !kept.contains(kQuickActions))
            kept.prepend(kQuickActions);
        return kept;
    }
    // The first group decides here, whatever the active id; with no groups, only the overrides
    // under the active id count.
    const QString decidingId = in.focusGroups.isEmpty() ? in.activeFocusGroupId : in.focusGroups.first().id;
    auto [kept, added] = applyOverrides(in, decidingId, idsOfGroup(in, decidingId));
    return kept + added;
}

QStringList temporaryWidgetIds(const StripContentsInputs& in)
{
    if (!in.useFocusGroups)
        return {};
    return applyOverrides(in, in.activeFocusGroupId, idsOfGroup(in, in.activeFocusGroupId)).second;
}

QStringList applyMediaAutohide(const StripContentsInputs& in, const QStringList& ids)
{
    QStringList result;
    for (const QString& id : ids) {
        if (in.videoAutohide && id == QLatin1String("video") && !(in.videoPageTitle && in.videoPlaying))
            continue;
        if (in.musicAutohide && id == QLatin1String("music") && !in.musicHasContent)
            continue;
        result.append(id);
    }
    return result;
}

StripGroups stripGroups(const StripContentsInputs& in)
{
    const QStringList group = groupWidgetIds(in);
    const QStringList temporary = temporaryWidgetIds(in);
    StripGroups result;
    result.groupIds = applyMediaAutohide(in, group);
    result.temporaryIds = applyMediaAutohide(in, temporary);
    if (in.shouldShowFeedNotice && !result.groupIds.contains(kFeedNoticesWidgetId)
        && !result.temporaryIds.contains(kFeedNoticesWidgetId))
        result.noticeIds = {kFeedNoticesWidgetId};
    // Tested on the lists before autohide, so it stays true while music is hidden for having no
    // content.
    result.isMusicVisible = group.contains(QLatin1String("music")) || temporary.contains(QLatin1String("music"));
    return result;
}

} // namespace tessarine::strip
