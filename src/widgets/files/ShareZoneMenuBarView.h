#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/files/FileDropStripItem.h"
#include "widgets/files/ShareZoneBarFileIcon.h"
#include "widgets/files/ShareZoneViews.h"

class QHBoxLayout;
class QMimeData;

namespace tessarine::widgets::files {

// The strip item: the share symbol (the drop target) and the files not hidden after a share. A left
// click shares everything stored (or, with nothing stored, toggles the hint popover); a click on a file
// shares that file; a right click opens the file list.
class ShareZoneMenuBarView : public FileDropStripItem {
    Q_OBJECT
public:
    ShareZoneMenuBarView(ShareZoneViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~ShareZoneMenuBarView() override;

    bool showPopover() const { return m_showPopover; }
    bool showRightClickPopover() const { return m_showRightClickPopover; }
    bool showSharePicker() const { return m_showSharePicker; }
    const QList<QUrl>& shareItems() const { return m_shareItems; }
    std::optional<QUuid> sharePickerAnchorStripFileID() const { return m_anchorFileId; }
    QList<ShareZoneFile> stripFiles() const;
    QAbstractButton* shareButton() const { return m_button; }
    SharePickerAnchor* shareButtonAnchor() const { return m_buttonAnchor; }
    QList<ShareZoneBarFileIcon*> fileIcons() const { return m_fileIcons.widgets(); }
    strip::PopoverAnchor* hintAnchor() const { return m_hintAnchor; }
    strip::PopoverAnchor* listAnchor() const { return m_listAnchor; }

    void leftClick();
    void rightClick();
    void shareFile(const ShareZoneFile& file);
    void requestShareFromPopover(const QList<QUrl>& urls);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool takeDrop(const QMimeData* data) override;

private:
    void rebuild();
    void showCopying();
    void updateAnchors();
    void updateSharePickers();

    ShareZoneViewServices m_services;
    QHBoxLayout* m_row = nullptr;
    QAbstractButton* m_button = nullptr;
    strip::SymbolView* m_symbol = nullptr;
    SharePickerAnchor* m_buttonAnchor = nullptr;
    strip::KeyedWidgets<ShareZoneBarFileIcon> m_fileIcons;
    strip::MenuBarRightClickOverlay* m_overlay = nullptr;
    strip::PopoverAnchor* m_hintAnchor = nullptr;
    strip::PopoverAnchor* m_listAnchor = nullptr;
    bool m_showPopover = false;
    bool m_showRightClickPopover = false;
    bool m_showSharePicker = false;
    QList<QUrl> m_shareItems;
    std::optional<QUuid> m_anchorFileId;
};

} // namespace tessarine::widgets::files
