#pragma once

#include "settings/TessarineWidget.h"
#include "strip/KeyedWidgets.h"
#include "widgets/launcher/AppLauncherMenuBarAppIconCell.h"
#include "widgets/launcher/FavouriteApp.h"

#include <QHash>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// The app launcher's strip item: a row of favourite icons (expanded) or one grid symbol that opens
// the launcher popover (collapsed).
class AppLauncherMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopoverWidth = 220;
    static constexpr int kPopoverHeight = 280;

    AppLauncherMenuBarView(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                           const settings::StripViewContext& context, QWidget* parent = nullptr);
    ~AppLauncherMenuBarView() override;

    // The favourites the row shows: the list shown now, cut to the strip's maximum.
    FavouriteList visibleApps() const;
    QList<AppLauncherMenuBarAppIconCell*> cells() const;
    QToolButton* gridButton() const { return m_gridButton; }
    AppLauncherStripMetrics metrics() const;

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    strip::StripPopover* popover() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void updatePopover();

    AppLauncherManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    strip::KeyedWidgets<AppLauncherMenuBarAppIconCell> m_cells;
    QToolButton* m_gridButton = nullptr;
    bool m_showPopover = false;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::launcher
