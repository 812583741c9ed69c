#include "widgets/files/FolderSection.h"

#include "platform/defaults/UserDefaults.h"
#include "strip/FlowLayout.h"
#include "strip/ImageHelpers.h"
#include "strip/TextStyle.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/FolderItemGridCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::files {

FolderSection::FolderSection(FolderSectionParts parts, platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_defaults(defaults)
{
    setObjectName(QStringLiteral("folderSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* symbol = new strip::SymbolView(m_parts.symbol, 13 * strip::currentMenuBarScale(defaults), this);
    symbol->setSecondary(true);
    header->addWidget(symbol);
    auto* title = new QLabel(m_parts.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("folderTitle"));
    title->setFont(strip::textStyleFont(strip::TextStyle::body, QFont::Medium));
    header->addWidget(title);
    header->addStretch(1);
    auto* open = new QPushButton(QStringLiteral("Open"), this);
    open->setObjectName(QStringLiteral("openFolderButton"));
    open->setFlat(true);
    open->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, [this] { m_parts.onOpenFolder(); });
    header->addWidget(open);
    layout->addLayout(header);
}

void FolderSection::setItems(const QList<FolderItem>& items, const std::function<void()>& onFileOpen, bool complete)
{
    // A long listing reports the same newest entries again and again; their previews are not made twice.
    if (m_body && m_shown == items)
        return;
    if (m_flow && !items.isEmpty()) {
        m_shown = items;
        updateCells(items, onFileOpen);
        return;
    }
    m_cells.clear(nullptr);
    retireWidget(m_body);
    m_body = nullptr;
    m_flow = nullptr;
    m_shown = items;
    if (items.isEmpty() && !complete)
        return;
    if (items.isEmpty()) {
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("emptyRow"));
        auto* row = new QHBoxLayout(m_body);
        row->setContentsMargins(0, 4, 0, 4);
        auto* message = new QLabel(m_parts.emptyMessage, m_body);
        message->setTextFormat(Qt::PlainText);
        message->setObjectName(QStringLiteral("emptyMessage"));
        message->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, strip::secondaryColor(palette));
        message->setPalette(palette);
        row->addWidget(message);
        auto* grant = new QPushButton(m_parts.grantTitle, m_body);
        grant->setObjectName(QStringLiteral("grantAccessButton"));
        grant->setFlat(true);
        grant->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
        grant->setCursor(Qt::PointingHandCursor);
        connect(grant, &QPushButton::clicked, this, [this] { m_parts.onGrant(); });
        row->addWidget(grant);
        row->addStretch(1);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("itemsScroll"));
        // The keys can rest on it to scroll: a screen reader hears whose items these are.
        scroll->setAccessibleName(m_parts.title);
        scroll->setFrameShape(QFrame::NoFrame);
        // The tiles wrap into rows as wide as the popover (which a small screen narrows), and the rows
        // scroll down, with a scroll bar: no tile is ever only reachable sideways.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // At most 112 high; inside the 140-point popover it gives up what the header needs.
        scroll->setMaximumHeight(112);
        scroll->setMinimumHeight(0);
        scroll->viewport()->setAutoFillBackground(false);
        auto* tiles = new QWidget;
        tiles->setObjectName(QStringLiteral("itemsGrid"));
        tiles->setAutoFillBackground(false);
        m_flow = new strip::FlowLayout(12, tiles);
        m_flow->setContentsMargins(0, 0, 0, 0);
        updateCells(items, onFileOpen);
        scroll->setWidget(tiles);
        scroll->setWidgetResizable(true);
        m_body = scroll;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
}

void FolderSection::updateCells(const QList<FolderItem>& items, const std::function<void()>& onFileOpen)
{
    // A listing that runs long reports the newest entries found so far, again and again: the cells of
    // entries still among them move to their new places, and only the entries new to the row (or changed
    // meanwhile) make cells (a cell looks up its icon and decodes its preview when made).
    const QList<FolderItem> shown = items.mid(0, kMaxCells);
    QStringList keys;
    keys.reserve(shown.size());
    for (const FolderItem& item : shown)
        keys.append(item.url.toString());
    QWidget* tiles = m_flow->parentWidget();
    m_cells.sync(
        nullptr, 0, keys,
        [&](int index) { return new FolderItemGridCell(shown.at(index), m_defaults, onFileOpen, tiles); },
        [&](FolderItemGridCell* cell, int index) { return cell->item() == shown.at(index); });
    m_cells.placeIn(m_flow, [this](FolderItemGridCell* cell, int) { m_flow->addWidget(cell); });
}

QList<FolderItemGridCell*> FolderSection::cells() const
{
    return m_cells.widgets();
}

} // namespace tessarine::widgets::files

#include "moc_FolderSection.cpp"
