#pragma once

#include <QList>
#include <QWidget>

#include <utility>

class QComboBox;

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

// The focus timer's page in the configure window: its timing, what the strip item shows, the desktop
// tint and the automatic switch of focus groups. Every control writes its setting at once.
class PomodoroSettingsPage : public QWidget {
    Q_OBJECT
public:
    PomodoroSettingsPage(settings::WidgetSettingsStore& store, settings::FocusGroupManager& focusGroups,
                         QWidget* parent = nullptr);

    // The options of a focus-group picker: "None" with "" and then one per group.
    static QList<std::pair<QString, QString>> focusGroupOptions(const settings::FocusGroupManager& focusGroups);

private:
    QComboBox* makeGroupPicker(const QString& objectName, bool work);
    void refreshGroupPickers();
    void refreshVisibility();

    settings::WidgetSettingsStore& m_store;
    settings::FocusGroupManager& m_focusGroups;
    QList<QWidget*> m_fillBarRows;
    QList<QWidget*> m_tintRows;
    QList<QWidget*> m_autoSwitchRows;
    QWidget* m_focusGroupsSection = nullptr;
    QComboBox* m_workPicker = nullptr;
    QComboBox* m_breakPicker = nullptr;
};

} // namespace tessarine::widgets::trackers
