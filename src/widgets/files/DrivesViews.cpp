#include "widgets/files/DrivesViews.h"
#include "widgets/files/DrivesSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlatformWords.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

namespace {

// A volume's icon at a fixed 24 points, whatever the strip's scale.
class VolumeIcon : public QWidget {
public:
    VolumeIcon(const QString& mountPoint, QWidget* parent) : QWidget(parent), m_icon(workspaceIconForVolume(mountPoint))
    {
        setObjectName(QStringLiteral("volumeIcon:") + mountPoint);
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect());
    }

private:
    QIcon m_icon;
};

QUrl rootVolume()
{
    return QUrl::fromLocalFile(QStringLiteral("/"));
}

} // namespace

void openDrive(const DrivesViewServices& services, const QUrl& volumeURL)
{
    FileOpening::shared().openURL(services.monitor.resolvedDriveURL(volumeURL));
}

void grantDriveAccess(const DrivesViewServices& services, const QUrl& volumeURL, const QString& displayName,
                      std::function<void()> onGranted)
{
    DrivesVolumeMonitor* monitor = &services.monitor;
    showFolderPanel(QStringLiteral("drivesGrantPanel"), QStringLiteral("Grant access to ") + displayName, {},
                    monitor->resolvedDriveURL(volumeURL),
                    [monitor, volumeURL, onGranted = std::move(onGranted)](const QUrl& picked) {
                        monitor->storeDriveGrant(volumeURL, picked);
                        if (onGranted)
                            onGranted();
                    });
}

DrivesPopoverContent::DrivesPopoverContent(DrivesViewServices services, QUrl volumeURL, std::function<void()> onFileOpen,
                                           QWidget* parent)
    : QWidget(parent), m_services(services), m_volumeURL(std::move(volumeURL)), m_onFileOpen(std::move(onFileOpen))
{
    setObjectName(QStringLiteral("drivesPopover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    const QString name = m_services.monitor.volumeDisplayName(m_volumeURL);
    QPointer<DrivesPopoverContent> self(this);
    m_section = new FolderSection({QStringLiteral("externaldrive.fill"), name,
                                   QStringLiteral("Folder is empty or inaccessible."), QStringLiteral("Grant access…"),
                                   [this] {
                                       openDrive(m_services, m_volumeURL);
                                       if (m_onFileOpen)
                                           m_onFileOpen();
                                   },
                                   [this, name, self] {
                                       grantDriveAccess(m_services, m_volumeURL, name, [self] {
                                           if (self)
                                               self->reload();
                                       });
                                   }},
                                  m_services.defaults, this);
    layout->addWidget(m_section);
    layout->addStretch(1);
    setMaximumHeight(280);
    openFolderScope();
}

DrivesPopoverContent::~DrivesPopoverContent()
{
    m_listing.cancel();
    releaseFolderScope();
}

void DrivesPopoverContent::openFolderScope()
{
    const QUrl folder = m_services.monitor.resolvedDriveURL(m_volumeURL);
    m_scopedDirectory = folder;
    m_holdsScope = m_services.monitor.startDriveAccess(m_volumeURL, folder);
    loadItems();
}

void DrivesPopoverContent::releaseFolderScope()
{
    if (m_holdsScope && m_scopedDirectory)
        m_services.monitor.grants().stopAccess(m_scopedDirectory->toLocalFile());
    m_holdsScope = false;
    m_scopedDirectory.reset();
}

void DrivesPopoverContent::reload()
{
    releaseFolderScope();
    openFolderScope();
}

void DrivesPopoverContent::loadItems()
{
    const QUrl folder = m_services.monitor.resolvedDriveURL(m_volumeURL);
    m_listing.cancel();
    m_listing = m_services.quickFiles.listItemsInBackground(
        this, folder, m_services.monitor.hasDriveBookmark(m_volumeURL), m_holdsScope, false,
        drivesSettings::effectiveItemCount(m_services.store), false, [this](const QList<FolderItem>& items, bool finished) {
            m_items = items;
            m_loaded = finished;
            m_section->setItems(m_items, m_onFileOpen, finished);
            emit itemsChanged();
        });
}

DrivesMenuBarView::DrivesMenuBarView(DrivesViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_services(services), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("drivesMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    m_anchor = new strip::PopoverAnchor(this, {QSize(432, 140), false, false, std::nullopt});
    m_catcher = new ClickCatcher(this);
    // A press on another volume's icon closes the open popover and opens that volume's.
    strip::setItemPressFilter(m_anchor, [this](const QPoint& global, Qt::MouseButton) {
        const std::optional<int> slot = slotAt(m_catcher->mapFromGlobal(global).x(), m_catcher->count);
        const QUrl pressed = m_volumes.isEmpty() ? rootVolume() : m_volumes.value(slot.value_or(0));
        return !m_popoverVolume || pressed == *m_popoverVolume;
    });
    m_catcher->onLeftClick = [this](int slot) { leftClick(m_volumes.isEmpty() ? rootVolume() : m_volumes.value(slot)); };
    m_catcher->onRightClick = [this](int slot) {
        // The volume itself, not its granted folder.
        FileOpening::shared().openURL(m_volumes.isEmpty() ? rootVolume() : m_volumes.value(slot));
    };
    connect(&m_services.monitor, &DrivesVolumeMonitor::volumeURLsChanged, this, &DrivesMenuBarView::rebuild);
    connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &DrivesMenuBarView::rebuild);
    rebuild();
}

DrivesMenuBarView::~DrivesMenuBarView()
{
    delete m_anchor->popover();
}

void DrivesMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.monitor.refresh();
}

void DrivesMenuBarView::rebuild()
{
    qDeleteAll(m_icons);
    m_icons.clear();
    m_volumes = m_services.monitor.volumeURLs();
    if (m_volumes.isEmpty()) {
        const double size = m_preview ? 17.0 : 17.0 * m_services.store.tessarineMenuBarScale();
        auto* symbol = new strip::SymbolView(QStringLiteral("externaldrive.fill"), size, this);
        symbol->setObjectName(QStringLiteral("drivePlaceholder"));
        symbol->setMinimumSize(28, 24);
        m_icons.append(symbol);
        m_row->addWidget(symbol);
    } else {
        for (const QUrl& volume : m_volumes) {
            auto* icon = new VolumeIcon(volume.toLocalFile(), this);
            m_icons.append(icon);
            m_row->addWidget(icon);
        }
    }
    const int n = int(m_volumes.size());
    m_catcher->count = std::max(n, 1);
    setMinimumSize(n == 0 ? 28 : 28 * n - 4, 24);
    updateGeometry();
    m_catcher->raise();
    // A volume that went away takes its popover with it: what it listed is no longer there to open.
    if (m_showPopover && m_popoverVolume && !m_volumes.contains(*m_popoverVolume)
        && !(m_volumes.isEmpty() && *m_popoverVolume == rootVolume())) {
        m_showPopover = false;
        m_popoverVolume.reset();
        updateAnchor();
    }
}

void DrivesMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_catcher->setGeometry(rect());
    m_catcher->raise();
    updateAnchor();
}

QSize DrivesMenuBarView::popoverSize() const
{
    return {folderPopoverWidth(drivesSettings::effectiveItemCount(m_services.store)), 140};
}

void DrivesMenuBarView::leftClick(const QUrl& volumeURL)
{
    m_popoverVolume = volumeURL;
    m_showPopover = true;
    updateAnchor();
}

void DrivesMenuBarView::updateAnchor()
{
    const std::optional<QString> key =
        m_popoverVolume ? std::optional<QString>(m_popoverVolume->toLocalFile()) : std::nullopt;
    const QUrl volume = m_popoverVolume.value_or(rootVolume());
    QPointer<strip::PopoverAnchor> anchor(m_anchor);
    m_anchor->updateKeyedPopover(
        m_showPopover, key,
        [this] {
            m_showPopover = false;
            m_popoverVolume.reset();
        },
        [this, volume, anchor]() -> QWidget* {
            return new DrivesPopoverContent(m_services, volume, [anchor] {
                if (anchor && anchor->popover())
                    anchor->popover()->close();
            });
        });
    if (m_anchor->popover())
        m_anchor->popover()->setContentSize(popoverSize());
}

DrivesWidgetView::DrivesWidgetView(DrivesViewServices services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("drivesWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(settings::makeSecondaryText(
        platform::platformWords(QStringLiteral(
            "Left-click a drive for recent items (sort matches Files). Right-click opens the volume in Finder.")),
        this));
    layout->addStretch(1);
    connect(&m_services.monitor, &DrivesVolumeMonitor::volumeURLsChanged, this, &DrivesWidgetView::rebuild);
    rebuild();
}

void DrivesWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.monitor.refresh();
}

void DrivesWidgetView::rebuild()
{
    delete m_button;
    m_button = nullptr;
    const QList<QUrl> volumes = m_services.monitor.volumeURLs();
    if (volumes.isEmpty())
        return;
    const QUrl first = volumes.first();
    auto* button = new QPushButton(QStringLiteral("Open ") + m_services.monitor.volumeDisplayName(first), this);
    button->setObjectName(QStringLiteral("openDriveButton"));
    button->setIcon(platform::themeIcon(QStringLiteral("drive-harddisk")));
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, first] { openDrive(m_services, first); });
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, button);
    m_button = button;
}

} // namespace tessarine::widgets::files
