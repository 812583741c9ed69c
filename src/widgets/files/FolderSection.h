#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/FolderItemGridCell.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessarine::strip {
class FlowLayout;
}

namespace tessarine::widgets::files {

// The section of a folder popover: a header (symbol, name, "Open"), then a scrolling row of cells,
// or a line saying the folder is empty with a button that grants access.
struct FolderSectionParts {
    QString symbol;
    QString title;
    QString emptyMessage;
    QString grantTitle;
    std::function<void()> onOpenFolder;
    std::function<void()> onGrant;
};
class FolderSection : public QWidget {
    Q_OBJECT
public:
    FolderSection(FolderSectionParts parts, platform::UserDefaults& defaults, QWidget* parent = nullptr);
    // The row of cells. While the listing is still running (`complete` false) an empty list shows
    // nothing rather than the empty message; the same items again keep the cells they have.
    void setItems(const QList<FolderItem>& items, const std::function<void()>& onFileOpen, bool complete = true);
    QList<FolderItemGridCell*> cells() const;

    // The most cells the row shows: the largest count the settings offer. A stored count beyond it
    // (the store takes any number) would list a whole folder as cells; the folder's "Open" shows the rest.
    static constexpr qsizetype kMaxCells = 50;

private:
    void updateCells(const QList<FolderItem>& items, const std::function<void()>& onFileOpen);

    FolderSectionParts m_parts;
    platform::UserDefaults& m_defaults;
    QWidget* m_body = nullptr;
    // The cells' layout while the row shows cells, in the order shown.
    strip::FlowLayout* m_flow = nullptr;
    strip::KeyedWidgets<FolderItemGridCell> m_cells;
    std::optional<QList<FolderItem>> m_shown;
};

} // namespace tessarine::widgets::files
