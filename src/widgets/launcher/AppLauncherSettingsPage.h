#pragma once

#include "widgets/launcher/FavouriteApp.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::launcher {

class AppIconView;
class AppLauncherManager;

// The app launcher's page in the configure window: the strip item's display options, one list for
// all focus groups or one per group, and the favourites themselves as tiles (add, remove, reorder by
// dragging, launch, custom icons). Every change goes straight to the stores; the page keeps only the
// focus group it is editing.
class AppLauncherSettingsPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyTitle = QStringLiteral("No apps added yet");

    AppLauncherSettingsPage(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                            settings::FocusGroupManager& focusGroups, const platform::UserDefaults& defaults,
                            QWidget* parent = nullptr);

    QString selectedGroupId() const { return m_selectedGroupId; }
    void setSelectedGroupId(const QString& id);
    // The selected group, else the first group, else empty (no groups).
    QString effectiveGroupId() const;
    QString groupName() const;

    // The titles of the sections on screen, in order.
    QStringList visibleSectionTitles() const;
    QComboBox* groupPicker() const { return m_picker; }
    QLabel* groupTitle() const { return m_groupTitle; }
    // The tiles on screen (the group block's or the global list's).
    QList<AppIconView*> tiles() const;
    // The "Add App" button on screen.
    QPushButton* addAppButton() const;
    bool showsEmptyState() const;

    // The chooser of application entries; every chosen file goes to the list of `groupId`, in the
    // order the chooser returns them.
    QFileDialog* openAddPanel(const std::optional<QString>& groupId);

private:
    QWidget* makeTileArea(const QString& name);
    QPushButton* makeAddButton(const QString& name, bool forGroup);
    void refreshVisibility();
    void refreshPicker();
    void refreshTiles();
    void fillTiles(QWidget* area, const FavouriteList& apps, const std::optional<QString>& groupId);

    AppLauncherManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    settings::FocusGroupManager& m_focusGroups;
    const platform::UserDefaults& m_defaults;
    QString m_selectedGroupId;

    QGroupBox* m_display = nullptr;
    QWidget* m_stepperRow = nullptr;
    QGroupBox* m_groupsSection = nullptr;
    QWidget* m_pickerRow = nullptr;
    QComboBox* m_picker = nullptr;
    QWidget* m_groupBlock = nullptr;
    QLabel* m_groupTitle = nullptr;
    QWidget* m_groupTiles = nullptr;
    QPushButton* m_groupAdd = nullptr;
    QGroupBox* m_appsSection = nullptr;
    QWidget* m_appTiles = nullptr;
    QPushButton* m_appsAdd = nullptr;
};

} // namespace tessarine::widgets::launcher
