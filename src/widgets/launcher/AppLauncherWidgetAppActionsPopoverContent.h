#pragma once

#include "strip/PopoverAnchor.h"
#include "widgets/launcher/FavouriteApp.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// The small menu of actions for one favourite, shown in a popover from a right click on its icon:
// Open, Show All Windows, Reveal in Files, Quit (while it runs), Set Custom Icon…, Remove Custom Icon
// (while it has one) and Remove from Favourites. Each row runs its action, then closes the popover.
// The "Quit" row follows the running marks while the popover stays open.
class AppLauncherWidgetAppActionsPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 300;
    // How an icon's anchor shows it: dark, as tall as its rows (at most kHeight), so no empty band
    // stays under the last row.
    static strip::PopoverAnchor::Options anchorOptions();

    struct Actions {
        std::function<void()> onLaunch;
        std::function<void()> onRemove;
        std::function<void()> onDismiss;
        std::function<void()> onSetCustomIcon;
    };

    AppLauncherWidgetAppActionsPopoverContent(AppLauncherManager& manager, const FavouriteApp& app,
                                              std::optional<QString> groupId, Actions actions,
                                              QWidget* parent = nullptr);

    // The rows' texts from top to bottom, dividers as "-".
    QStringList rowTitles() const;
    QPushButton* row(const QString& title) const;

private:
    void rebuild();
    void addRow(const QString& title, const std::function<void()>& action, bool destructive = false);
    void addDivider();

    AppLauncherManager& m_manager;
    FavouriteApp m_app;
    std::optional<QString> m_groupId;
    Actions m_actions;
    QVBoxLayout* m_layout = nullptr;
    bool m_showsQuit = false;
};

} // namespace tessarine::widgets::launcher
