/*
 * Declares the strip widget that shows a row of folder icons and records which folder's popover is
 * open. The popover state is a flag plus an optional folder, read through separate getters.
 */
#pragma once

#include "strip/KeyedWidgets.h"
#include "strip/SymbolView.h"
#include "widgets/files/ClickCatcher.h"
#include "widgets/files/QuickFilesViews.h"

class QHBoxLayout;

namespace tessarine::widgets::files {

// The strip item: one icon per enabled folder. A left click opens that folder's popover (another
// folder's replaces it); a right click opens the folder.
class QuickFilesMenuBarView : public QWidget {
    Q_OBJECT
public:
    QuickFilesMenuBarView(QuickFilesViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~QuickFilesMenuBarView() override;

    // Returned by value, so a caller's list does not follow later changes to m_folders.
    QList<QuickFileFolder> shownFolders() const { return m_folders; }
    bool showPopover() const { return m_showPopover; }
    // Test this for a value before use: it returns the stored folder without looking at
    // showPopover().
    std::optional<QuickFileFolder> showPopoverForFolder() const { return m_popoverFolder; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    ClickCatcher* clickCatcher() const { return m_catcher; }
    QList<strip::SymbolView*> icons() const { return m_icons.widgets(); }
    QSize popoverSize() const;

    void leftClick(QuickFileFolder folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updateAnchor();

    QuickFilesViewServices m_services;
    bool m_preview;
    QHBoxLayout* m_row = nullptr;
    strip::KeyedWidgets<strip::SymbolView> m_icons;
    QList<QuickFileFolder> m_folders;
    // Null at first, like m_anchor; clickCatcher() and anchor() return the pointers as they are.
    ClickCatcher* m_catcher = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    bool m_showPopover = false;
    std::optional<QuickFileFolder> m_popoverFolder;
};

} // namespace tessarine::widgets::files
