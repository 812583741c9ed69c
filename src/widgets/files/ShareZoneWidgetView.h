/*
 * Declares the share zone's main view, whose child widgets are made once in the constructor,
 * except the body, which each rebuild replaces. The accessors hand out those children without
 * giving up ownership.
 */
#pragma once

#include "widgets/files/FileDropArea.h"
#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/ShareZoneViews.h"

class QPushButton;

namespace tessarine::widgets::files {

// The main view: a sentence, the drop area with every stored file as a tile, and the share button.
class ShareZoneWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit ShareZoneWidgetView(ShareZoneViewServices services, QWidget* parent = nullptr);
    ~ShareZoneWidgetView() override;

    bool isTargeted() const { return m_dropArea->isTargeted(); }
    QList<ShareZoneFileIconView*> tiles() const;
    QWidget* dropArea() const { return m_dropArea; }
    QPushButton* shareButton() const { return m_shareButton; }
    SharePickerAnchor* shareAnchor() const { return m_shareAnchor; }
    strip::PopoverAnchor* popoverAnchor() const { return m_popoverAnchor; }
    bool showRightClickPopover() const { return m_showRightClickPopover; }

    void share();
    void rightClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updatePopover();

    // A struct of references: the objects behind them must outlive the view.
    ShareZoneViewServices m_services;
    FileDropArea* m_dropArea = nullptr;
    // Replaced by every rebuild, so neither it nor its tiles may be held across a change of files.
    QWidget* m_body = nullptr;
    QPushButton* m_shareButton = nullptr;
    SharePickerAnchor* m_shareAnchor = nullptr;
    strip::MenuBarRightClickOverlay* m_overlay = nullptr;
    strip::PopoverAnchor* m_popoverAnchor = nullptr;
    // Whether the popover should be open; updatePopover applies it.
    bool m_showRightClickPopover = false;
    QList<QUrl> m_sharePickerURLs;
};

} // namespace tessarine::widgets::files
