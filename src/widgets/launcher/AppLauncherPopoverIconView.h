#pragma once

#include "widgets/launcher/BouncingIcon.h"
#include "widgets/launcher/FavouriteApp.h"

#include <functional>
#include <optional>

class QMenu;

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
                               const FavouriteApp& app, std::optional<QString> groupId, std::function<void()> onLaunch,
                               std::function<void()> onRemove, QWidget* parent = nullptr);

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

} // namespace tessarine::widgets::launcher
