#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::platform {
class UserDefaults;
}

class QComboBox;

// The settings pages of the focus timer, countdown timer, weather, music and video widgets.
// Each is a column of titled groups; every control writes the store (or, for the weather page, its
// preferences) at once.
namespace tessarine::configure {

class PomodoroSettingsSection : public QWidget {
    Q_OBJECT
public:
    PomodoroSettingsSection(settings::WidgetSettingsStore& store, settings::FocusGroupManager& focusGroups,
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

class TimerSettingsSection : public QWidget {
    Q_OBJECT
public:
    // `applyDefaultDuration` runs on each change of the default length while the page exists.
    TimerSettingsSection(settings::WidgetSettingsStore& store, std::function<void(qint64)> applyDefaultDuration,
                         QWidget* parent = nullptr);
};

class WeatherSettingsSection : public QWidget {
    Q_OBJECT
public:
    WeatherSettingsSection(platform::UserDefaults& defaults, QWidget* parent = nullptr);

private:
    platform::UserDefaults& m_defaults;
};

class MusicSettingsSection : public QWidget {
    Q_OBJECT
public:
    MusicSettingsSection(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

class VideoSettingsSection : public QWidget {
    Q_OBJECT
public:
    VideoSettingsSection(settings::WidgetSettingsStore& store, platform::UserDefaults& defaults, const WidgetHooks& hooks,
                         QWidget* parent = nullptr);

    // The streaming services whose marks stand in for a video frame, in their fixed order.
    static const QList<std::pair<QString, QString>>& streamingBrands();
};

} // namespace tessarine::configure
