#include "widgets/files/QuickFilesViews.h"
#include "widgets/files/QuickFilesSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlatformWords.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

QString quickFilesHowTo()
{
    return QStringLiteral("Left-click an icon to see recent files. Right-click an icon to open that folder in Finder.");
}

QPushButton* makeOpenFilesButton(QWidget* parent, std::function<void()> action)
{
    auto* button = new QPushButton(QStringLiteral("Open Files"), parent);
    button->setObjectName(QStringLiteral("openFilesButton"));
    button->setIcon(platform::themeIcon(QStringLiteral("folder")));
    button->setDefault(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

void openFolderInFinder(const QuickFilesViewServices& services, QuickFileFolder folder)
{
    FileOpening::shared().openURL(services.quickFiles.folderURL(folder));
}

void openFiles(const QuickFilesViewServices& services)
{
    FileOpening::shared().openURL(services.quickFiles.firstEnabledFolderURL());
}

QuickFilesPopoverContent::QuickFilesPopoverContent(QuickFilesViewServices services, QuickFileFolder folder,
                                                   std::function<void()> onFileOpen, QWidget* parent)
    : QWidget(parent), m_services(services), m_folder(folder), m_onFileOpen(std::move(onFileOpen))
{
    setObjectName(QStringLiteral("quickFilesPopover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    const QString emptyMessage = folder == QuickFileFolder::screenshots
                                     ? QStringLiteral("No recent screenshots on Desktop or folder is inaccessible.")
                                     : QStringLiteral("Folder is empty or inaccessible.");
    m_section = new FolderSection(
        {symbolName(folder), displayName(folder), emptyMessage, QStringLiteral("Select Folder to Grant Access"),
         [this] {
             FileOpening::shared().openURL(m_services.quickFiles.folderURL(m_folder));
             if (m_onFileOpen)
                 m_onFileOpen();
         },
         [this] { selectFolderForAccess(); }},
        m_services.defaults, this);
    layout->addWidget(m_section);
    layout->addStretch(1);
    setMaximumHeight(280);
    openFolderScope();
}

QuickFilesPopoverContent::~QuickFilesPopoverContent()
{
    m_listing.cancel();
    closeFolderScope();
}

void QuickFilesPopoverContent::openFolderScope()
{
    const QUrl url = m_services.quickFiles.folderURL(m_folder);
    m_scopedDirectory = url;
    m_holdsScope = m_services.quickFiles.startFolderAccess(url, m_folder);
    loadItems();
}

void QuickFilesPopoverContent::closeFolderScope()
{
    if (m_holdsScope && m_scopedDirectory)
        m_services.quickFiles.grants().stopAccess(m_scopedDirectory->toLocalFile());
    m_holdsScope = false;
    m_scopedDirectory.reset();
}

void QuickFilesPopoverContent::loadItems()
{
    m_listing.cancel();
    m_listing = m_services.quickFiles.listFolderInBackground(
        this, m_folder, m_holdsScope, [this](const QList<FolderItem>& items, bool finished) {
            m_items = items;
            m_loaded = finished;
            m_section->setItems(m_items, m_onFileOpen, finished);
            emit itemsChanged();
        });
}

void QuickFilesPopoverContent::reloadFolder()
{
    closeFolderScope();
    openFolderScope();
}

void QuickFilesPopoverContent::selectFolderForAccess()
{
    QPointer<QuickFilesPopoverContent> self(this);
    QuickFilesStore* store = &m_services.quickFiles;
    const QuickFileFolder folder = m_folder;
    showFolderPanel(QStringLiteral("quickFilesFolderPanel"),
                    QStringLiteral("Select ") + displayName(folder) + QStringLiteral(" Folder"), {},
                    store->folderURL(folder), [self, store, folder](const QUrl& picked) {
                        store->saveBookmark(picked, folder);
                        if (self)
                            self->reloadFolder();
                    });
}

QuickFilesMenuBarView::QuickFilesMenuBarView(QuickFilesViewServices services, bool configureMenuBarPreview,
                                             QWidget* parent)
    : QWidget(parent), m_services(services), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("quickFilesMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    m_anchor = new strip::PopoverAnchor(this, {QSize(1272, 140), false, false, std::nullopt});
    m_catcher = new ClickCatcher(this);
    // A press on another folder's icon closes the open popover and opens that folder's.
    strip::setItemPressFilter(m_anchor, [this](const QPoint& global, Qt::MouseButton) {
        const std::optional<int> slot = slotAt(m_catcher->mapFromGlobal(global).x(), m_catcher->count);
        const QuickFileFolder pressed = m_folders.isEmpty() ? QuickFileFolder::documents : m_folders.value(slot.value_or(0));
        return !m_popoverFolder || pressed == *m_popoverFolder;
    });
    m_catcher->onLeftClick = [this](int slot) {
        leftClick(m_folders.isEmpty() ? QuickFileFolder::documents : m_folders.value(slot));
    };
    m_catcher->onRightClick = [this](int slot) {
        if (m_folders.isEmpty())
            openFiles(m_services);
        else
            openFolderInFinder(m_services, m_folders.value(slot));
    };
    auto& store = m_services.store;
    connect(&store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &QuickFilesMenuBarView::rebuild);
    for (const auto* shown : {&quickFilesSettings::showDocuments, &quickFilesSettings::showDownloads,
                              &quickFilesSettings::showDesktop, &quickFilesSettings::showScreenshots})
        shown->onChange(store, this, [this] { rebuild(); });
    rebuild();
}

QuickFilesMenuBarView::~QuickFilesMenuBarView()
{
    delete m_anchor->popover();
}

void QuickFilesMenuBarView::rebuild()
{
    const double size = m_preview ? 17.0 : 17.0 * m_services.store.tessarineMenuBarScale();
    qDeleteAll(m_icons);
    m_icons.clear();
    m_folders = enabledFolders(m_services.store);
    if (m_folders.isEmpty()) {
        auto* icon = new strip::SymbolView(QStringLiteral("folder.fill"), size, this);
        icon->setMinimumSize(28, 24);
        m_icons.append(icon);
        m_row->addWidget(icon);
    } else {
        for (QuickFileFolder folder : m_folders) {
            auto* icon = new strip::SymbolView(symbolName(folder), size, this);
            icon->setObjectName(QStringLiteral("folderIcon:") + rawValue(folder));
            icon->setFixedSize(24, std::max(24, int(std::ceil(size))));
            m_icons.append(icon);
            m_row->addWidget(icon);
        }
    }
    const int n = int(m_folders.size());
    m_catcher->count = std::max(n, 1);
    setMinimumSize(n == 0 ? 28 : 28 * n - 4, 24);
    updateGeometry();
    m_catcher->raise();
}

void QuickFilesMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_catcher->setGeometry(rect());
    m_catcher->raise();
    updateAnchor();
}

QSize QuickFilesMenuBarView::popoverSize() const
{
    return {folderPopoverWidth(m_services.quickFiles.itemCount()), 140};
}

void QuickFilesMenuBarView::leftClick(QuickFileFolder folder)
{
    m_popoverFolder = folder;
    m_showPopover = true;
    updateAnchor();
}

void QuickFilesMenuBarView::updateAnchor()
{
    const std::optional<QString> key = m_popoverFolder ? std::optional<QString>(rawValue(*m_popoverFolder)) : std::nullopt;
    const QuickFileFolder folder = m_popoverFolder.value_or(QuickFileFolder::documents);
    QPointer<strip::PopoverAnchor> anchor(m_anchor);
    m_anchor->updateKeyedPopover(
        m_showPopover, key,
        [this] {
            m_showPopover = false;
            m_popoverFolder.reset();
        },
        [this, folder, anchor]() -> QWidget* {
            return new QuickFilesPopoverContent(m_services, folder, [anchor] {
                if (anchor && anchor->popover())
                    anchor->popover()->close();
            });
        });
    if (m_anchor->popover())
        m_anchor->popover()->setContentSize(popoverSize());
}

QuickFilesWidgetView::QuickFilesWidgetView(QuickFilesViewServices services, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickFilesWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(settings::makeSecondaryText(platform::platformWords(quickFilesHowTo()), this));
    layout->addWidget(makeOpenFilesButton(this, [services] { openFiles(services); }));
    layout->addStretch(1);
}

} // namespace tessarine::widgets::files
