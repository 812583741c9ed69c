#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/files/DropzoneBarFileIcon.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/FileDropStripItem.h"

class QHBoxLayout;
class QMimeData;

namespace tessarine::widgets::files {

// The strip item: the drop zone symbol and the newest files; files dropped on it are added. A left
// click on the symbol toggles the file list popover, a right click anywhere opens the same list.
class DropzoneMenuBarView : public FileDropStripItem {
    Q_OBJECT
public:
    DropzoneMenuBarView(DropzoneViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~DropzoneMenuBarView() override;

    bool showPopover() const { return m_showPopover; }
    bool showRightClickPopover() const { return m_showRightClickPopover; }
    QAbstractButton* dropzoneButton() const { return m_button; }
    QList<DropzoneBarFileIcon*> fileIcons() const { return m_fileIcons.widgets(); }
    strip::PopoverAnchor* leftAnchor() const { return m_leftAnchor; }
    strip::PopoverAnchor* rightAnchor() const { return m_rightAnchor; }

    void leftClick();
    void rightClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool takeDrop(const QMimeData* data) override;

private:
    void rebuild();
    void updateAnchors();

    DropzoneViewServices m_services;
    QHBoxLayout* m_row = nullptr;
    QAbstractButton* m_button = nullptr;
    strip::SymbolView* m_symbol = nullptr;
    strip::KeyedWidgets<DropzoneBarFileIcon> m_fileIcons;
    strip::MenuBarRightClickOverlay* m_overlay = nullptr;
    strip::PopoverAnchor* m_leftAnchor = nullptr;
    strip::PopoverAnchor* m_rightAnchor = nullptr;
    bool m_showPopover = false;
    bool m_showRightClickPopover = false;
};

} // namespace tessarine::widgets::files
