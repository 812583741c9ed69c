/*
 * Shows the mounted volumes as a row of icons in the strip and opens a popover with the contents
 * of the one pressed. A rebuild copies the monitor's list, syncs the icons to it and sets the slot
 * count of a transparent catcher laid over the row, which turns presses into slots. A left press
 * records the volume and has the anchor updated; a right press opens the volume itself. With no
 * volumes, a placeholder symbol stands in for the root volume. The open flag and the recorded
 * volume change together, and updateAnchor must follow.
 */
#include "widgets/files/DrivesMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/DrivesPopoverContent.h"
#include "widgets/files/DrivesSettings.h"

#include <QFileInfo>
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
        // Each icon stands for a drive of its own: a screen reader tells them apart by name.
        const QString name = QFileInfo(mountPoint).fileName();
        // "/media/disk" is read out as "disk"; the root has no last part, so its whole path is
        // used.
        setAccessibleName(name.isEmpty() ? mountPoint : name);
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        strip::repaintWhenPicturesArrive(this);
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
        // A press that hits no slot counts as the first volume.
        const QUrl pressed = m_volumes.isEmpty() ? rootVolume() : m_volumes.value(slot.value_or(0));
        return !m_popoverVolume || pressed == *m_popoverVolume;
    });
    m_catcher->onLeftClick = [this](int slot) {
        leftClick(m_volumes.isEmpty() ? rootVolume() : m_volumes.value(slot));
    };
    m_catcher->onRightClick = [this](int slot) {
        // The volume itself, not its granted folder.
        FileOpening::shared().openURL(m_volumes.isEmpty() ? rootVolume() : m_volumes.value(slot));
    };
    connect(&m_services.monitor, &DrivesVolumeMonitor::volumeURLsChanged, this, &DrivesMenuBarView::rebuild);
    connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &DrivesMenuBarView::rebuild);
    // Runs last, as it needs the row and the catcher made above.
    rebuild();
}

DrivesMenuBarView::~DrivesMenuBarView()
{
    // The anchor is a child widget, destroyed after this body has run, so it can still be asked
    // for its popover. Deleting null does nothing.
    delete m_anchor->popover();
}

void DrivesMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.monitor.refresh();
}

// Brings the row in line with the monitor and the strip's scale. It can run any number of times:
// the placeholder is made or dropped just when the list turns empty or stops being so.
void DrivesMenuBarView::rebuild()
{
    m_volumes = m_services.monitor.volumeURLs();
    const double size = m_preview ? 17.0 : 17.0 * m_services.store.tessarineMenuBarScale();
    if (m_volumes.isEmpty() && !m_placeholder) {
        m_placeholder = new strip::SymbolView(QStringLiteral("externaldrive.fill"), size, this);
        m_placeholder->setObjectName(QStringLiteral("drivePlaceholder"));
        m_placeholder->setMinimumSize(28, 24);
        m_row->insertWidget(0, m_placeholder);
        m_placeholder->show();
    } else if (!m_volumes.isEmpty() && m_placeholder) {
        m_row->removeWidget(m_placeholder);
        // deleteLater leaves the widget alive until the event loop runs, so it is hidden at once
        // and the pointer cleared for icons() and the checks below.
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
    }
    if (m_placeholder)
        m_placeholder->setPixelSize(size);
    // A drive mounted or ejected adds or drops its own icon; the others stay as they are.
    QStringList keys;
    for (const QUrl& volume : std::as_const(m_volumes))
        keys.append(volume.toLocalFile());
    m_volumeIcons.sync(m_row, m_placeholder ? 1 : 0, keys,
                       [this, &keys](int index) { return new VolumeIcon(keys.at(index), this); });
    const int n = int(m_volumes.size());
    // At least one slot, so that the placeholder can be pressed.
    m_catcher->count = std::max(n, 1);
    // Icons of 24 with gaps of 4: three volumes need 3 * 24 + 2 * 4 = 80, which is 28 * 3 - 4.
    setMinimumSize(n == 0 ? 28 : 28 * n - 4, 24);
    updateGeometry();
    // Widgets added just now stack above the catcher, so it is raised to keep receiving the
    // presses.
    m_catcher->raise();
    // A volume that went away takes its popover with it: what it listed is no longer there to open.
    if (m_showPopover && m_popoverVolume && !m_volumes.contains(*m_popoverVolume)
        && !(m_volumes.isEmpty() && *m_popoverVolume == rootVolume())) {
        // Not reached for the placeholder's popover: the root volume is never in an empty list,
        // yet stays open to browse.
        m_showPopover = false;
        m_popoverVolume.reset();
        updateAnchor();
    }
}

void DrivesMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The catcher is not in the row's layout, so it has to be fitted by hand.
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
    // The volume's path is the popover's key, which tells one volume's popover from another's.
    const std::optional<QString> key =
        m_popoverVolume ? std::optional<QString>(m_popoverVolume->toLocalFile()) : std::nullopt;
    // Copied into the content's factory below, so it does not depend on m_popoverVolume, which
    // closing resets.
    const QUrl volume = m_popoverVolume.value_or(rootVolume());
    // The content keeps this pointer for as long as it lives; it turns null if the anchor is
    // destroyed first.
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
    // Replaces the size given in the constructor with a width that follows the item count setting.
    if (m_anchor->popover())
        m_anchor->popover()->setContentSize(popoverSize());
}

} // namespace tessarine::widgets::files

#include "moc_DrivesMenuBarView.cpp"
