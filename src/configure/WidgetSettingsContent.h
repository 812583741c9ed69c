#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QScrollArea;

namespace tessarine::configure {

enum class WidgetDetailTab { settings, dashboard };
QString toString(WidgetDetailTab tab);

// Builds one widget's own settings page or statistics dashboard. Widget subsystems register theirs at
// start; a widget with none registered gets the pages this subsystem builds, else the settings the
// store holds for it.
using WidgetPageMaker = std::function<QWidget*(ConfigureServices& services, QWidget* parent)>;
bool registerWidgetSettingsPage(const QString& widgetId, WidgetPageMaker maker);
bool registerWidgetDashboard(const QString& widgetId, WidgetPageMaker maker);
void resetWidgetPageRegistrations();

// Whether the page of a widget id has a Settings / Dashboard switch: "pomodoro", "habits" and "mood".
bool isDashboardWidget(const QString& widgetId);

// The lower part of a widget's page: the Settings / Dashboard switch for the three widgets that keep
// statistics, and below it the page the widget id stands for.
class WidgetSettingsContent : public QWidget {
    Q_OBJECT
public:
    WidgetSettingsContent(const QString& widgetId, ConfigureServices& services, QWidget* parent = nullptr);

    QString widgetId() const { return m_widgetId; }
    WidgetDetailTab selectedTab() const { return m_tab; }
    void setSelectedTab(WidgetDetailTab tab);
    // The page shown now (the settings form's content or the dashboard); null for an empty form.
    QWidget* page() const { return m_page; }

    // The settings page for an id, or null for an id without one.
    static QWidget* makeSettingsPage(const QString& widgetId, ConfigureServices& services, QWidget* parent);
    // The store's own settings of a widget whose subsystem has not supplied a page yet.
    static QWidget* makeStoreSettingsPage(const QString& widgetId, ConfigureServices& services, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showPage();

    QString m_widgetId;
    ConfigureServices& m_services;
    WidgetDetailTab m_tab = WidgetDetailTab::settings;
    QButtonGroup* m_tabs = nullptr;
    QWidget* m_tabPicker = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
};

} // namespace tessarine::configure
