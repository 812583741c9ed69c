#pragma once

#include "widgets/launcher/AppIconInteractions.h"
#include "widgets/launcher/FavouriteApp.h"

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

// One favourite in the launcher popover's grid: its picture and name; a click launches with a
// bounce, the pointer magnifies it, and its context menu offers the favourite's actions.
class AppLauncherPopoverIconView : public BouncingIcon {
    Q_OBJECT
public:
    static constexpr int kWidth = 56;
    static constexpr int kPicture = 40;

    AppLauncherPopoverIconView(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                               const FavouriteApp& app, std::optional<QString> groupId,
                               std::function<void()> onLaunch, std::function<void()> onRemove,
                               QWidget* parent = nullptr);

    const FavouriteApp& app() const { return m_app; }
    QString shownName() const;
    // The context menu as it would open now (the caller owns it).
    QMenu* makeContextMenu(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void launch() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    AppLauncherManager& m_manager;
    FavouriteApp m_app;
    std::optional<QString> m_groupId;
    std::function<void()> m_onLaunch;
    std::function<void()> m_onRemove;
};

// The launcher popover: every favourite of the list shown now in a grid that scrolls beyond 200
// points, or a hint when there are none. It follows the favourites while it stays open.
class AppLauncherPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxGridHeight = 200;
    static inline const QString kEmptyHint =
        QStringLiteral("No apps added. Open Settings to add your favourite apps.");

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
