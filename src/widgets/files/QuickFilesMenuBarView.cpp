/*
 * Shows the enabled quick folders as a row of icons in the strip, with one popover that lists the
 * clicked folder. A click catcher lies over the icons and reports slots, which index m_folders, so
 * the icons, that list and the catcher's count must change together, as rebuild() does. A left
 * click records the folder and a flag, and updateAnchor() brings the popover in line with them.
 * When the popover closes, its callback clears both.
 */
#include "widgets/files/QuickFilesMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"
#include "widgets/files/QuickFilesPopoverContent.h"
#include "widgets/files/QuickFilesSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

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
        // Icons are 24 wide with 4 between them, so x = 60 among three lies on the third, which
        // spans 56 to 80, and gives slot 2.
        const std::optional<int> slot = slotAt(m_catcher->mapFromGlobal(global).x(), m_catcher->count);
        const QuickFileFolder pressed =
            m_folders.isEmpty() ? QuickFileFolder::documents : m_folders.value(slot.value_or(0));
        return !m_popoverFolder || pressed == *m_popoverFolder;
    });
    m_catcher->onLeftClick = [this](int slot) {
        leftClick(m_folders.isEmpty() ? QuickFileFolder::documents : m_folders.value(slot));
    };
    // A right click goes straight to the folder and leaves the popover's folder and flag alone.
    m_catcher->onRightClick = [this](int slot) {
        if (m_folders.isEmpty())
            openFiles(m_services);
        else
            openFolderInFinder(m_services, m_folders.value(slot));
    };
    auto& store = m_services.store;
    connect(&store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &QuickFilesMenuBarView::rebuild);
    for (const auto* shown : {&quickFilesSettings::showDocuments, &quickFilesSettings::showDownloads,
                              &quickFilesSettings::showDesktop, &quickFilesSettings::showScreenshots})
        shown->onChange(store, this, [this] { rebuild(); });
    rebuild();
}

QuickFilesMenuBarView::~QuickFilesMenuBarView()
{
    // The popover goes while the fields its close callback clears still exist; with none open,
    // deleting null does nothing.
    delete m_anchor->popover();
}

void QuickFilesMenuBarView::rebuild()
{
    // The settings preview ignores the strip's scale; elsewhere a scale of 1.5 gives 25.5.
    const double size = m_preview ? 17.0 : 17.0 * m_services.store.tessarineMenuBarScale();
    m_folders = enabledFolders(m_services.store);
    // With no folder shown, one plain folder symbol (keyed by no folder) stands in for the row.
    const QList<QuickFileFolder>& shown = m_folders;
    QStringList keys;
    for (QuickFileFolder folder : shown)
        keys.append(rawValue(folder));
    if (keys.isEmpty())
        keys.append(QString());
    // A folder turned on or off adds or drops its own icon; the others stay as they are.
    auto fit = [this, size](strip::SymbolView* icon) {
        icon->setPixelSize(size);
        if (!m_folders.isEmpty())
            icon->setFixedSize(24, std::max(24, int(std::ceil(size))));
    };
    m_icons.sync(
        m_row, 0, keys,
        [this, &shown, size, &fit](int index) {
            if (shown.isEmpty()) {
                auto* icon = new strip::SymbolView(QStringLiteral("folder.fill"), size, this);
                icon->setMinimumSize(28, 24);
                return icon;
            }
            const QuickFileFolder folder = shown.at(index);
            auto* icon = new strip::SymbolView(symbolName(folder), size, this);
            icon->setObjectName(QStringLiteral("folderIcon:") + rawValue(folder));
            // Each icon opens its own folder: it is told apart by name, not by its picture alone.
            icon->setToolTip(platform::plainToolTip(displayName(folder)));
            fit(icon);
            return icon;
        },
        [&fit](strip::SymbolView* icon, int) {
            fit(icon);
            // The icon is kept, since a new scale has just been applied to it in place.
            return true;
        });
    const int n = int(m_folders.size());
    m_catcher->count = std::max(n, 1);
    // Three folders need 80: three icons of 24 and two gaps of 4.
    setMinimumSize(n == 0 ? 28 : 28 * n - 4, 24);
    updateGeometry();
    // Icons made just now are stacked above older siblings and would take the presses meant for
    // the catcher.
    m_catcher->raise();
}

void QuickFilesMenuBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The catcher is not in the row's layout, so it has to be sized by hand.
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
    // Both are set before updateAnchor() reads them. A left click only ever asks for an open
    // popover; the flag is cleared when the popover closes.
    m_popoverFolder = folder;
    m_showPopover = true;
    updateAnchor();
}

void QuickFilesMenuBarView::updateAnchor()
{
    const std::optional<QString> key =
        m_popoverFolder ? std::optional<QString>(rawValue(*m_popoverFolder)) : std::nullopt;
    // The fallback only fills the variable: the folder and the flag are set and cleared together,
    // so no popover is wanted without a folder.
    const QuickFileFolder folder = m_popoverFolder.value_or(QuickFileFolder::documents);
    // The content's dismissal holds this guarded pointer instead of `this`, so it does nothing
    // once the anchor is gone.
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
    // Set on every call, so a popover already open also takes the width for the current item
    // count.
    if (m_anchor->popover())
        m_anchor->popover()->setContentSize(popoverSize());
}

} // namespace tessarine::widgets::files

#include "moc_QuickFilesMenuBarView.cpp"
