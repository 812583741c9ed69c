#pragma once

#include "widgets/launcher/BouncingIcon.h"
#include "widgets/launcher/FavouriteApp.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// Sizes of the strip item at scale s.
struct AppLauncherStripMetrics {
    double s = 1.0;
    double cell() const { return 26 * s; }
    double iconSize() const { return std::max(26 * s - 6 * s, 1.0); }
    double ringSize() const { return std::min(iconSize() + 2 * s, 26 * s); }
    double ringLineWidth() const { return std::max(2 * s + s, 1.5); }
    double pictureCanvas() const { return 34 * s; }
    double symbolSize() const { return 17 * s; }
    double spacing() const { return 4 * s; }
};

// One favourite in the strip: its picture clipped to a circle, an arc above it while it runs, a
// click that launches with a bounce, magnification under the pointer, and a right click that opens
// the favourite's actions.
class AppLauncherMenuBarAppIconCell : public BouncingIcon {
    Q_OBJECT
public:
    AppLauncherMenuBarAppIconCell(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                                  const FavouriteApp& app, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~AppLauncherMenuBarAppIconCell() override;

    const FavouriteApp& app() const { return m_app; }
    void setApp(const FavouriteApp& app);
    // The list that holds the favourite, worked out anew at each use.
    std::optional<QString> groupId() const;
    bool showsRunningMark() const;
    AppLauncherStripMetrics metrics() const;

    bool showActionsPopover() const { return m_showActionsPopover; }
    void setShowActionsPopover(bool show);
    strip::StripPopover* actionsPopover() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void launch() override;
    bool acceptsClicks() const override { return !m_preview; }

private:
    void updatePopover();
    QWidget* makeActionsContent();

    AppLauncherManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    FavouriteApp m_app;
    bool m_preview;
    bool m_showActionsPopover = false;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::launcher
