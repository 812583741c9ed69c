/*
 * Keeps the focus groups and the active id in memory and writes changes through to the defaults
 * store. Construction fills both from the store or from defaults; later edits find their group
 * with indexOf, change m_focusGroups, and hand over to commitGroups, which saves, emits the signal
 * and posts the notification, in that order. Questions such as which widgets the strip shows are
 * answered from memory. List and active id live under separate keys, and the active id may name no
 * group, so lookups must cope with an index of -1.
 */
#include "settings/FocusGroupManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/SettingsNotifications.h"
#include "settings/WidgetCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <array>

namespace tessarine::settings {

namespace {

const QString kQuickActions = QStringLiteral("quickactions");
const QString kQuickFiles = QStringLiteral("quickfiles");
const QString kDocuments = QStringLiteral("documents");
const QString kDownloads = QStringLiteral("downloads");

bool isRetiredFilesId(const QString& id)
{
    return id == kDocuments || id == kDownloads;
}

// The widget ids of a legacy "barItems" value, or none when it is not an array of objects whose
// members are all strings.
std::optional<QStringList> widgetIdsFromBarItems(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject entry = value.toObject();
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
        }
        // Entries of another type, or without an id, are skipped and do not spoil the list: a
        // widget "a" followed by an entry of type "space" gives just "a". One number among the
        // members of either entry would give none.
        if (entry.value(QStringLiteral("type")).toString() == QLatin1String("widget")
            && entry.contains(QStringLiteral("id")))
            ids.append(entry.value(QStringLiteral("id")).toString());
    }
    return ids;
}

} // namespace

FocusGroupManager::FocusGroupManager(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                                     QObject* parent)
    : QObject(parent), m_defaults(defaults), m_notifications(notifications), m_unreadable(defaults, kFocusGroupsKey)
{
    // Has to come after the members are set up, since load() reads m_defaults and may mark
    // m_unreadable.
    load();
}

FocusGroupManager& FocusGroupManager::shared()
{
    static FocusGroupManager instance(platform::UserDefaults::shared(), platform::NotificationCenter::shared());
    return instance;
}

QList<FocusGroup> FocusGroupManager::defaultGroups(const QStringList& firstGroupWidgetIds)
{
    static const std::array<const char*, 5> kNames = {"Work", "Focus", "Dev", "Personal", "Play"};
    QList<FocusGroup> groups;
    for (const char* name : kNames) {
        const QString text = QString::fromLatin1(name);
        // The id comes from the name, "Work" giving "fg-work", so the default groups have the same
        // ids on each start even before anything has been saved.
        groups.append(FocusGroup{QStringLiteral("fg-") + text.toLower(), text, {}});
    }
    groups.first().widgetIds = firstGroupWidgetIds;
    return groups;
}

QStringList FocusGroupManager::normalizeWidgetIds(const QStringList& widgetIds)
{
    // A list without retired ids goes back untouched, duplicates included. Otherwise "documents",
    // "a", "downloads" becomes "a", "quickfiles"; a "quickfiles" already in the list keeps its
    // place and no second one is added.
    if (!widgetIds.contains(kDocuments) && !widgetIds.contains(kDownloads))
        return widgetIds;
    QStringList result;
    for (const QString& id : widgetIds) {
        if (!isRetiredFilesId(id))
            result.append(id);
    }
    if (!result.contains(kQuickFiles))
        result.append(kQuickFiles);
    return result;
}

QStringList FocusGroupManager::removeAutomaticWidgetIds(const QStringList& widgetIds)
{
    QStringList result;
    for (const QString& id : widgetIds) {
        if (!isAutomaticWidgetId(id))
            result.append(id);
    }
    return result;
}

QStringList FocusGroupManager::legacyWidgetIds() const
{
    std::optional<QStringList> ids;
    if (const std::optional<QByteArray> barItems = m_defaults.data(kLegacyBarItemsKey))
        ids = widgetIdsFromBarItems(*barItems);
    // Falls back to the older key when the bar items are absent or malformed. Bar items that are
    // readable but hold no widgets count as an answer: an empty list.
    if (!ids)
        ids = m_defaults.stringArray(kLegacyEnabledWidgetIdsKey).value_or(QStringList{});

    // The two retired file widgets became one: it takes the place of the first of them.
    QStringList result;
    // Also drops duplicates: "a", "downloads", "b", "documents" becomes "a", "quickfiles", "b".
    for (const QString& id : *ids) {
        const QString mapped = isRetiredFilesId(id) ? kQuickFiles : id;
        if (!result.contains(mapped))
            result.append(mapped);
    }
    return result;
}

void FocusGroupManager::load()
{
    std::optional<QList<FocusGroup>> stored;
    if (const std::optional<QByteArray> data = m_defaults.data(kFocusGroupsKey))
        stored = decodeFocusGroups(*data);
    // The key exists but gave no groups. A stored empty array does not come here: it decodes, and
    // then the defaults below replace it in memory.
    if (!stored && m_defaults.contains(kFocusGroupsKey))
        m_unreadable.markUnreadable();

    QList<FocusGroup> groups;
    QString activeId;
    if (stored && !stored->isEmpty()) {
        groups = *stored;
        for (FocusGroup& group : groups)
            group.widgetIds = normalizeWidgetIds(group.widgetIds);
        // An active id that names no stored group falls back to the first group, in memory; the
        // stored id is not rewritten here.
        const std::optional<QString> storedActive = m_defaults.string(kActiveIdKey);
        const bool known = storedActive && std::any_of(groups.cbegin(), groups.cend(), [&](const FocusGroup& g) {
                               return g.id == *storedActive;
                           });
        activeId = known ? *storedActive : groups.first().id;
    } else {
        // Nothing usable stored: a bad value stays until the first change, which keeps it aside.
        groups = defaultGroups(legacyWidgetIds());
        activeId = groups.first().id;
    }
    // Runs after both branches, because ids from the legacy keys can include automatic ones just
    // as stored groups can.
    for (FocusGroup& group : groups)
        group.widgetIds = removeAutomaticWidgetIds(group.widgetIds);

    // Assigned directly and not through the setters, which would write to the store and announce a
    // change while merely loading.
    m_focusGroups = groups;
    m_activeFocusGroupId = activeId;
}

int FocusGroupManager::indexOf(const QString& groupId) const
{
    // When several groups share an id the first one is found, so edits reach that one alone;
    // deleteGroup is the exception and removes them all.
    for (int i = 0; i < m_focusGroups.size(); ++i) {
        if (m_focusGroups.at(i).id == groupId)
            return i;
    }
    return -1;
}

void FocusGroupManager::announce()
{
    m_notifications.post(tessarineWidgetSettingsDidChange);
}

void FocusGroupManager::commitGroups()
{
    // Must precede setData, which overwrites the very key that holds the unreadable value.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(kFocusGroupsKey, encodeFocusGroups(m_focusGroups));
    emit focusGroupsChanged();
    announce();
}

void FocusGroupManager::setFocusGroups(const QList<FocusGroup>& groups)
{
    // Compared before the assignment, after which the two lists would be equal and the signal
    // would not fire.
    const bool changed = groups != m_focusGroups;
    m_focusGroups = groups;
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(kFocusGroupsKey, encodeFocusGroups(m_focusGroups));
    if (changed)
        emit focusGroupsChanged();
    announce();
}

void FocusGroupManager::setActiveFocusGroupId(const QString& id)
{
    const bool changed = id != m_activeFocusGroupId;
    m_activeFocusGroupId = id;
    m_defaults.setString(kActiveIdKey, id);
    if (changed)
        emit activeFocusGroupIdChanged();
    announce();
}

void FocusGroupManager::activate(const QString& groupId)
{
    if (indexOf(groupId) >= 0)
        setActiveFocusGroupId(groupId);
}

FocusGroup FocusGroupManager::addGroup(const QString& name)
{
    FocusGroup group{QStringLiteral("fg-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), name, {}};
    // The list holds its own copy, so a caller that alters the returned group does not alter the
    // stored one.
    m_focusGroups.append(group);
    commitGroups();
    return group;
}

void FocusGroupManager::renameGroup(const QString& groupId, const QString& name)
{
    const int index = indexOf(groupId);
    if (index < 0)
        return;
    m_focusGroups[index].name = name;
    commitGroups();
}

void FocusGroupManager::deleteGroup(const QString& groupId)
{
    if (m_focusGroups.size() < 2)
        return;
    QList<FocusGroup> remaining;
    for (const FocusGroup& group : std::as_const(m_focusGroups)) {
        if (group.id != groupId)
            remaining.append(group);
    }
    // Every group bore the id (a hand-edited list): there would be no group left to make active.
    if (remaining.isEmpty())
        return;
    m_focusGroups = remaining;
    // When the active group is deleted, observers hear twice: first about the list, while the
    // active id still names the deleted group and its lookups come back empty, then about the
    // active id once it has moved to the first remaining group. An id that no group bears still
    // causes a write and one announcement.
    commitGroups();
    if (m_activeFocusGroupId == groupId)
        setActiveFocusGroupId(m_focusGroups.first().id);
}

void FocusGroupManager::addWidget(const QString& widgetId, const std::optional<QString>& groupId)
{
    // Keeps automatic ids out of the group lists, the same rule load() applies to stored ones.
    if (isAutomaticWidgetId(widgetId))
        return;
    const int index = indexOf(groupId.value_or(m_activeFocusGroupId));
    if (index < 0 || m_focusGroups.at(index).widgetIds.contains(widgetId))
        return;
    m_focusGroups[index].widgetIds.append(widgetId);
    commitGroups();
}

void FocusGroupManager::removeWidget(const QString& widgetId, const std::optional<QString>& groupId)
{
    const int index = indexOf(groupId.value_or(m_activeFocusGroupId));
    if (index < 0)
        return;
    // Takes out duplicates of the id too, and the list is written even when the id was not in it.
    m_focusGroups[index].widgetIds.removeAll(widgetId);
    commitGroups();
}

bool FocusGroupManager::isWidgetEnabled(const QString& widgetId, const std::optional<QString>& groupId) const
{
    const int index = indexOf(groupId.value_or(m_activeFocusGroupId));
    return index >= 0 && m_focusGroups.at(index).widgetIds.contains(widgetId);
}

void FocusGroupManager::setWidgetIds(const QStringList& widgetIds, const QString& groupId)
{
    const int index = indexOf(groupId);
    if (index < 0)
        return;
    m_focusGroups[index].widgetIds = widgetIds;
    commitGroups();
}

QStringList FocusGroupManager::widgetIdsForGroup(const QString& groupId) const
{
    const int index = indexOf(groupId);
    return index >= 0 ? m_focusGroups.at(index).widgetIds : QStringList{};
}

QStringList FocusGroupManager::effectiveEnabledWidgetIds(bool useFocusGroups,
                                                         const FocusGroupTempOverrides* overrides) const
{
    // The source group also decides whose temporary changes apply: with focus groups off, those of
    // the first group, whatever the active id says.
    QString sourceId = m_activeFocusGroupId;
    if (!useFocusGroups && !m_focusGroups.isEmpty())
        sourceId = m_focusGroups.first().id;
    QStringList ids = widgetIdsForGroup(sourceId);

    if (overrides != nullptr) {
        auto [kept, added] = overrides->applyOverrides(sourceId, ids);
        ids = kept + added;
    }

    // With the active group listing "a", "b" and another group listing "quickactions", the strip
    // gets "quickactions", "a", "b". If the active list already has it, it stays where the user
    // put it.
    if (useFocusGroups && !ids.contains(kQuickActions)) {
        const bool anyGroupListsIt = std::any_of(m_focusGroups.cbegin(), m_focusGroups.cend(), [](const FocusGroup& g) {
            return g.widgetIds.contains(kQuickActions);
        });
        // The overrides have already taken a removed "quickactions" out of ids, which looks the
        // same here as a group that does not list it. Without asking again, the prepend would
        // bring it straight back.
        const bool removedForNow =
            overrides != nullptr && overrides->tempRemovedIds(m_activeFocusGroupId).contains(kQuickActions);
        if (anyGroupListsIt && !removedForNow)
            ids.prepend(kQuickActions);
    }
    return ids;
}

} // namespace tessarine::settings

#include "moc_FocusGroupManager.cpp"
