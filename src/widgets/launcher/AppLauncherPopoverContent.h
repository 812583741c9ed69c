#pragma once

#include "widgets/launcher/AppLauncherPopoverIconView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QMenu;
class QScrollArea;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// The launcher popover: every favourite of the list shown now in a grid that scrolls beyond 200
// points, or a hint when there are none. It follows the favourites while it stays open.
class AppLauncherPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxGridHeight = 200;
    static inline const QString kEmptyHint = QStringLiteral("No apps added. Open Settings to add your favourite apps.");

    AppLauncherPopoverContent(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                              QWidget* parent = nullptr);

    QList<AppLauncherPopoverIconView*> icons() const;
    QLabel* hint() const { return m_hint; }
    QScrollArea* scrollArea() const { return m_scroll; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layOut();

    AppLauncherManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    QLabel* m_hint = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QPointer<AppLauncherPopoverIconView>> m_icons;
    int m_columns = 0;
};

} // namespace tessarine::widgets::launcher
