#pragma once

#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/ShareZoneViews.h"

class QMenu;

namespace tessarine::widgets::files {

class TileGrid;

// The popover: every stored file in a grid with per-file menus, "Share all" and "Clear all"; a hint
// when nothing is stored. Shares go to the opener's handler when it gives one, else to a menu at the
// footer.
class ShareZonePopoverContent : public QWidget {
    Q_OBJECT
public:
    using ShareHandler = std::function<void(const QList<QUrl>&)>;
    ShareZonePopoverContent(ShareZoneViewServices services, ShareHandler onRequestShareFromMenuBar,
                            std::function<void()> onDismissPopover, QWidget* parent = nullptr);
    // The tiles made so far: the first rows at once, the rest over the next event-loop turns.
    QList<ShareZoneFileIconView*> tiles() const;
    bool tilesComplete() const;
    QMenu* makeContextMenu(const ShareZoneFile& file, QWidget* parent);
    void requestShare(const QList<QUrl>& urls);
    SharePickerAnchor* footerAnchor() const { return m_footerAnchor; }

private:
    void rebuild();

    ShareZoneViewServices m_services;
    ShareHandler m_onRequestShare;
    std::function<void()> m_onDismissPopover;
    TileGrid* m_grid = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_footer = nullptr;
    SharePickerAnchor* m_footerAnchor = nullptr;
    bool m_showSharePicker = false;
    QList<QUrl> m_popoverShareURLs;
};

} // namespace tessarine::widgets::files
