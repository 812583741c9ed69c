/*
 * Fills the popover with a grid of file tiles and, below it, either a hint or the button that
 * clears the shelf. The grid lives as long as the popover, while the body under it is replaced by
 * each rebuild(). Tiles, menus and the button act on the manager directly and never touch the
 * widgets; the manager's change signal brings the result back through rebuild().
 */
#include "widgets/files/DropzonePopoverContent.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/DropTargetFlags.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/files/FileIconView.h"
#include "widgets/files/TileGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

// The dismiss callback is kept as a member because every rebuild() with files hands it to a new
// clear button.
DropzonePopoverContent::DropzonePopoverContent(DropzoneViewServices services, std::function<void()> onDismissPopover,
                                               QWidget* parent)
    : QWidget(parent), m_services(services), m_onDismissPopover(std::move(onDismissPopover))
{
    setObjectName(QStringLiteral("dropzonePopover"));
    setMinimumSize(200, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_grid = new TileGrid(this);
    layout->addWidget(m_grid->scroll(), 1);
    connect(&m_services.manager, &DropzoneManager::filesChanged, this, &DropzonePopoverContent::rebuild);
    rebuild();
}

QList<FileIconView*> DropzonePopoverContent::tiles() const
{
    return m_grid->tilesAs<FileIconView>();
}

bool DropzonePopoverContent::tilesComplete() const
{
    return m_grid->complete();
}

QMenu* DropzonePopoverContent::makeContextMenu(const DroppedFile& file, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("dropzoneFileMenu"));
    DropzoneManager* manager = &m_services.manager;
    // Each action holds its own copy of the file, since the list may change while the menu is open
    // and a reference into it would dangle. The manager is held by pointer and must outlive the
    // menu.
    addFileActions(
        menu, [manager, file] { openDroppedFile(*manager, file); },
        [manager, file] { revealDroppedFile(*manager, file); }, [manager, file] { manager->removeFile(file); });
    return menu;
}

void DropzonePopoverContent::rebuild()
{
    // The tiles follow the files by difference; only the few widgets around them are made again.
    retireWidget(m_body);
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A reference to the manager's own list, not a copy, so nothing in this method may change the
    // shelf while it is in use.
    const QList<DroppedFile>& files = m_services.manager.files();
    DropzoneManager* manager = &m_services.manager;
    std::vector<TileGrid::Tile> tiles;
    tiles.reserve(size_t(files.size()));
    for (const DroppedFile& file : files) {
        // The key is the record's JSON, so a tile is matched by its stored content and not by its
        // position. Both factories capture by value because the grid makes later rows in later
        // event-loop turns, after this method and its locals are gone.
        tiles.push_back(TileGrid::Tile{QString::fromUtf8(QJsonDocument(file.toJson()).toJson(QJsonDocument::Compact)),
                                       [this, manager, file](QWidget* parent) {
                                           return new FileIconView(
                                               m_services, file, [manager, file] { openDroppedFile(*manager, file); },
                                               [manager, file] { manager->removeFile(file); }, parent);
                                       },
                                       [this, file](QWidget* tile) { return makeContextMenu(file, tile); }});
    }
    m_grid->show(std::move(tiles));
    m_grid->scroll()->setVisible(!files.isEmpty());
    if (files.isEmpty()) {
        addEmptyPopoverText(layout, QStringLiteral("Drag files onto the Drop Zone icon to add them."), m_body);
    } else {
        auto* clear = makeClearAllButton(
            m_body, [manager] { manager->clearFiles(); }, m_onDismissPopover);
        auto* clearRow = new QHBoxLayout;
        clearRow->setContentsMargins(8, 0, 8, 8);
        clearRow->addWidget(clear);
        layout->addLayout(clearRow);
    }
    // The body goes in last and so sits under the grid. With no files it takes stretch 1 and fills
    // the space of the hidden grid; otherwise it takes 0 and the grid gets the spare height. The
    // cast relies on the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body, files.isEmpty() ? 1 : 0);
}

} // namespace tessarine::widgets::files

#include "moc_DropzonePopoverContent.cpp"
