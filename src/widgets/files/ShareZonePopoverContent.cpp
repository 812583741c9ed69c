/*
 * Fills a popover with the stored files and the controls to share or clear them. Each manager
 * signal leads to rebuild, which hands the lasting grid a fresh description of its tiles and makes
 * the body above it and the footer below it anew. Shares from the footer and from a tile's menu
 * meet in requestShare, which tells the manager first and then picks the route: the opener's
 * handler, or a picker at the footer when there is none.
 */
#include "widgets/files/ShareZonePopoverContent.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/share/ShareTargets.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/SymbolPushButton.h"
#include "widgets/files/TileGrid.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

ShareZonePopoverContent::ShareZonePopoverContent(ShareZoneViewServices services, ShareHandler onRequestShareFromMenuBar,
                                                 std::function<void()> onDismissPopover, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_onRequestShare(std::move(onRequestShareFromMenuBar))
    , m_onDismissPopover(std::move(onDismissPopover))
{
    setObjectName(QStringLiteral("shareZonePopoverContent"));
    setMinimumSize(200, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The grid is made once and outlives every rebuild; the body goes in above it and the footer
    // below.
    m_grid = new TileGrid(this);
    layout->addWidget(m_grid->scroll(), 1);
    connect(&m_services.manager, &ShareZoneManager::filesChanged, this, &ShareZonePopoverContent::rebuild);
    connect(&m_services.manager, &ShareZoneManager::hiddenFromShareIDsChanged, this, &ShareZonePopoverContent::rebuild);
    connect(&m_services.manager, &ShareZoneManager::addingChanged, this, &ShareZonePopoverContent::rebuild);
    rebuild();
}

QList<ShareZoneFileIconView*> ShareZonePopoverContent::tiles() const
{
    return m_grid->tilesAs<ShareZoneFileIconView>();
}

bool ShareZonePopoverContent::tilesComplete() const
{
    return m_grid->complete();
}

void ShareZonePopoverContent::requestShare(const QList<QUrl>& urls)
{
    // Comes first because it can change the hidden set and so run rebuild at once, which replaces
    // the footer and its anchor. m_footerAnchor is therefore read only afterwards.
    m_services.manager.beginShareRequest();
    if (m_onRequestShare) {
        m_onRequestShare(urls);
        return;
    }
    m_popoverShareURLs = urls;
    m_showSharePicker = true;
    // Null when a handler was given or when no file is stored, since rebuild then makes no anchor.
    if (m_footerAnchor) {
        QPointer<ShareZonePopoverContent> self(this);
        m_footerAnchor->update(m_showSharePicker, m_popoverShareURLs, [self] {
            if (self)
                self->m_showSharePicker = false;
        });
    }
}

// The actions hold their own copy of the entry, so they don't depend on the list staying as it was
// when the menu was made. Only Share goes through the popover and checks that it still exists; the
// others need just the manager.
QMenu* ShareZonePopoverContent::makeContextMenu(const ShareZoneFile& file, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shareZoneFileMenu"));
    ShareZoneManager* manager = &m_services.manager;
    QPointer<ShareZonePopoverContent> self(this);
    menu->addAction(QStringLiteral("Share"), menu, [self, manager, file] {
        if (self)
            self->requestShare({manager->shareURL(file)});
    });
    addFileActions(
        menu, [manager, file] { openShareZoneFile(*manager, file); },
        [manager, file] { revealShareZoneFile(*manager, file); }, [manager, file] { manager->removeFile(file); });
    return menu;
}

void ShareZonePopoverContent::rebuild()
{
    // The tiles follow the files by difference; only the few widgets around them are made again.
    retireWidget(m_body);
    // Share all can lead here from inside its own click, through beginShareRequest and the hidden
    // set's signal. Deleting the footer outright would destroy the button while it is still
    // emitting. On the first rebuild both pointers are null.
    retireWidget(m_footer);
    // Cleared at once because the branch without files returns before making a new footer; stale
    // pointers would otherwise reach requestShare.
    m_footer = nullptr;
    m_footerAnchor = nullptr;
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QList<ShareZoneFile>& files = m_services.manager.files();
    ShareZoneManager* manager = &m_services.manager;
    std::vector<TileGrid::Tile> tiles;
    tiles.reserve(size_t(files.size()));
    for (const ShareZoneFile& file : files) {
        const bool hidden = manager->hiddenFromShareIDs().contains(file.id);
        // The tile's text is the whole entry as JSON plus its hidden state, so hiding a file or
        // changing its path gives a different text, while an untouched file gives the same one.
        // The callbacks copy the entry because tiles can be made in later event-loop turns, when
        // the manager's list may have changed.
        tiles.push_back(TileGrid::Tile{QString::fromUtf8(QJsonDocument(file.toJson()).toJson(QJsonDocument::Compact))
                                           + (hidden ? QStringLiteral(" hidden") : QString()),
                                       [this, manager, file, hidden](QWidget* parent) {
                                           return new ShareZoneFileIconView(
                                               m_services, file, [manager, file] { manager->removeFile(file); }, hidden,
                                               parent);
                                       },
                                       [this, file](QWidget* tile) { return makeContextMenu(file, tile); }});
    }
    m_grid->show(std::move(tiles));
    m_grid->scroll()->setVisible(!files.isEmpty());
    auto* outer = static_cast<QVBoxLayout*>(this->layout());
    // With no files the body gets stretch 1 and fills the popover in place of the hidden grid.
    // With files it gets 0, and the grid, added with stretch 1, takes the spare height.
    outer->insertWidget(0, m_body, files.isEmpty() ? 1 : 0);
    const QString copying = shareZoneCopyingText(*manager);
    // Above the files it holds only the copy in progress: with none it takes no room from them.
    m_body->setVisible(files.isEmpty() || !copying.isEmpty());
    if (!copying.isEmpty()) {
        // A copy in progress shows with the way to give it up: Clear All, here even with no file yet.
        auto* label = new QLabel(copying, m_body);
        // QLabel would otherwise guess the format, and a text that looks like markup would be
        // rendered instead of shown as written.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("shareZoneCopying"));
        label->setContentsMargins(8, 8, 8, 0);
        layout->addWidget(label);
    }
    if (files.isEmpty()) {
        if (copying.isEmpty()) {
            addEmptyPopoverText(layout, QStringLiteral("Drop files onto the Share Zone icon to add them, then share."),
                                m_body);
        } else {
            layout->addStretch(1);
            auto* clear = makeClearAllButton(
                m_body, [manager] { manager->clearFiles(); }, m_onDismissPopover);
            layout->addWidget(clear, 0, Qt::AlignRight);
        }
        // Without files there is nothing to share, so no footer is made: the body holds either the
        // hint or the copy's label with its own clear button.
        return;
    }

    m_footer = new QWidget(this);
    auto* footer = m_footer;
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 0, 8, 8);
    row->setSpacing(8);
    // With a handler the opener shows the picker itself, so an anchor is needed only without one.
    // It is lowered beneath its siblings so that it doesn't cover the buttons.
    if (!m_onRequestShare) {
        m_footerAnchor = new SharePickerAnchor(m_services.manager, m_services.settings, m_services.targets, footer);
        m_footerAnchor->lower();
    }
    auto* shareAll = new SymbolPushButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share all"), footer);
    shareAll->setObjectName(QStringLiteral("shareAllButton"));
    shareAll->setDefault(true);
    shareAll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The URLs are gathered at the click, not at the rebuild, and from the full list: files hidden
    // after a share are included, as they are in the grid.
    connect(shareAll, &QPushButton::clicked, this, [this] {
        QList<QUrl> urls;
        for (const ShareZoneFile& file : m_services.manager.files())
            urls << m_services.manager.shareURL(file);
        requestShare(urls);
    });
    row->addWidget(shareAll, 1);
    // The dismiss callback is copied, not moved, since the next rebuild needs it again.
    auto* clear = makeClearAllButton(
        footer, [manager] { manager->clearFiles(); }, m_onDismissPopover);
    row->addWidget(clear);
    outer->addWidget(footer);
}

} // namespace tessarine::widgets::files

#include "moc_ShareZonePopoverContent.cpp"
