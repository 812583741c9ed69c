#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace tessarine::configure {

class ConfigureSelection;

// The sidebar: the focus-groups row with the master switch, one row per pickable widget (with a check
// box that puts it on the strip while focus groups are off), and the settings row.
class FocusGroupAndWidgetListPanel : public QWidget {
    Q_OBJECT
public:
    FocusGroupAndWidgetListPanel(ConfigureServices& services, ConfigureSelection& selection, QWidget* parent = nullptr);

    // The group the check boxes edit: the first group, else the active id.
    QString listGroupId() const;
    QListWidget* widgetList() const { return m_list; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ConfigureServices& m_services;
    ConfigureSelection& m_selection;
    QWidget* m_focusGroupsRow = nullptr;
    QWidget* m_settingsRow = nullptr;
    QListWidget* m_list = nullptr;
    bool m_refreshing = false;
};

} // namespace tessarine::configure
