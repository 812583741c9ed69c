#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/launcher/AppIconView.h"
#include "widgets/launcher/FavouriteApp.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QFileDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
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
    // One list's tiles: a row that scrolls sideways, or the empty state while the list is empty. A
    // favourite that stays keeps its tile (and its hover, drag or open popover) while the list changes.
    struct TileRow {
        QWidget* area = nullptr;
        QWidget* empty = nullptr;
        QScrollArea* scroll = nullptr;
        QHBoxLayout* row = nullptr;
        strip::KeyedWidgets<AppIconView> tiles;
    };
    void makeTileRow(TileRow& tiles, const QString& name);
    QPushButton* makeAddButton(const QString& name, bool forGroup);
    void refreshVisibility();
    void refreshPicker();
    void refreshTiles();
    void fillTiles(TileRow& tiles, const FavouriteList& apps, const std::optional<QString>& groupId);
    const TileRow& shownTiles() const;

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
    TileRow m_groupTiles;
    QPushButton* m_groupAdd = nullptr;
    QGroupBox* m_appsSection = nullptr;
    TileRow m_appTiles;
    QPushButton* m_appsAdd = nullptr;
};

} // namespace tessarine::widgets::launcher
