#pragma once

#include "settings/FocusGroup.h"
#include "settings/FocusGroupTempOverrides.h"

#include "platform/defaults/StoredRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::platform {
class UserDefaults;
class NotificationCenter;
} // namespace tessarine::platform

namespace tessarine::settings {

// The focus groups and the active group. Loads once from "focusGroups" and "focusGroup.activeId"
// (seeding five default groups, the first from the legacy strip keys, when there is nothing usable),
// writes every change at once and announces it with tessarineWidgetSettingsDidChange.
class FocusGroupManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tessarine::settings::FocusGroup> focusGroups READ focusGroups WRITE setFocusGroups NOTIFY
                   focusGroupsChanged)
    Q_PROPERTY(
        QString activeFocusGroupId READ activeFocusGroupId WRITE setActiveFocusGroupId NOTIFY activeFocusGroupIdChanged)
public:
    static inline const QString kFocusGroupsKey = QStringLiteral("focusGroups");
    static inline const QString kActiveIdKey = QStringLiteral("focusGroup.activeId");
    static inline const QString kLegacyBarItemsKey = QStringLiteral("barItems");
    static inline const QString kLegacyEnabledWidgetIdsKey = QStringLiteral("enabledWidgetIds");

    FocusGroupManager(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                      QObject* parent = nullptr);

    static FocusGroupManager& shared();

    QList<FocusGroup> focusGroups() const { return m_focusGroups; }
    // Replaces the list; written and announced even when equal (observers hear only a real change).
    void setFocusGroups(const QList<FocusGroup>& groups);

    QString activeFocusGroupId() const { return m_activeFocusGroupId; }
    // Replaces the active id without checking it names a group; written and announced.
    void setActiveFocusGroupId(const QString& id);

    // Makes the group active when one bears the id (written and announced even when already active).
    void activate(const QString& groupId);
    // Appends a group with a fresh id ("fg-" and an upper-case UUID), the name verbatim, no widgets.
    FocusGroup addGroup(const QString& name);
    void renameGroup(const QString& groupId, const QString& name);
    // Removes every group bearing the id. Never leaves the list empty: with fewer than two groups, or
    // when every group bears the id, nothing happens.
    void deleteGroup(const QString& groupId);

    // A missing group id means the active group.
    void addWidget(const QString& widgetId, const std::optional<QString>& groupId = std::nullopt);
    void removeWidget(const QString& widgetId, const std::optional<QString>& groupId = std::nullopt);
    bool isWidgetEnabled(const QString& widgetId, const std::optional<QString>& groupId = std::nullopt) const;
    // Replaces the group's widget ids verbatim (the configure window's drag reorder goes through here).
    void setWidgetIds(const QStringList& widgetIds, const QString& groupId);
    QStringList widgetIdsForGroup(const QString& groupId) const;

    // The widget ids the strip shows now: the active group's with focus groups on (with "quickactions"
    // put first when any group lists it and the palette has not removed it), else the first group's;
    // the palette's temporary changes applied.
    QStringList effectiveEnabledWidgetIds(bool useFocusGroups,
                                          const FocusGroupTempOverrides* overrides = nullptr) const;
    // The same, given the settings store (its useFocusGroups switch) and the palette's override store.
    template <typename SettingsStore>
    requires requires(const SettingsStore& store) { store.useFocusGroups(); }
    QStringList effectiveEnabledWidgetIds(const SettingsStore& store,
                                          const FocusGroupTempOverrides* overrides = nullptr) const
    {
        return effectiveEnabledWidgetIds(static_cast<bool>(store.useFocusGroups()), overrides);
    }
    template <typename SettingsStore, typename OverridesStore>
    requires requires(const SettingsStore& store) { store.useFocusGroups(); }
    QStringList effectiveEnabledWidgetIds(const SettingsStore& store, const OverridesStore& overrides) const
    {
        const FocusGroupTempOverridesOf<OverridesStore> adapter(overrides);
        return effectiveEnabledWidgetIds(static_cast<bool>(store.useFocusGroups()), &adapter);
    }

    // A stored group's "documents" and "downloads" become one "quickfiles" at the end.
    static QStringList normalizeWidgetIds(const QStringList& widgetIds);
    static QStringList removeAutomaticWidgetIds(const QStringList& widgetIds);
    // The five groups of a first start, the first holding the given ids.
    static QList<FocusGroup> defaultGroups(const QStringList& firstGroupWidgetIds);

signals:
    void focusGroupsChanged();
    void activeFocusGroupIdChanged();

private:
    void load();
    QStringList legacyWidgetIds() const;
    int indexOf(const QString& groupId) const;
    // Writes the list, tells observers, posts the notification.
    void commitGroups();
    void announce();

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_notifications;
    platform::UnreadableValueKeeper m_unreadable;
    QList<FocusGroup> m_focusGroups;
    QString m_activeFocusGroupId;
};

} // namespace tessarine::settings
