/*
 * Lays out the launcher in the strip either as a row of favourite cells or, when collapsed, as one
 * grid button that opens a popover. Changes of the list, settings or scale lead to rebuild, which
 * reads the current state afresh and switches between the two forms. The grid button is held only
 * while collapsed, and sizeHint relies on that to tell the forms apart. The flag m_showPopover is
 * what updatePopover hands to the anchor, and rebuild turns it off when the row is expanded.
 */
#include "widgets/launcher/AppLauncherMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherMenuBarAppIconCell.h"
#include "widgets/launcher/AppLauncherPopoverContent.h"
#include "widgets/launcher/AppLauncherSettings.h"
#include "widgets/launcher/AppLauncherWidgetAppActionsPopoverContent.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarine::widgets::launcher {

namespace {

double stripScale(const settings::WidgetSettingsStore& store, bool preview)
{
    return preview ? 1.0 : store.tessarineMenuBarScale();
}

// A closed popover is the anchor's; one still open when its item goes is closed with it.
void closeOpenPopover(strip::PopoverAnchor* anchor)
{
    if (anchor && anchor->popover())
        delete anchor->popover();
}

} // namespace

// --- Strip view ---------------------------------------------------------------------------------

AppLauncherMenuBarView::AppLauncherMenuBarView(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                                               const settings::StripViewContext& context, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(context.configureMenuBarPreview)
{
    setObjectName(QStringLiteral("appLauncherMenuBarView"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setAlignment(Qt::AlignVCenter);
    m_anchor = new strip::PopoverAnchor(
        this, strip::PopoverAnchor::Options{QSize(kPopoverWidth, kPopoverHeight), true, true, std::nullopt});

    auto rebuildNow = [this] { rebuild(); };
    connect(&m_manager, &AppLauncherManager::currentAppsChanged, this, rebuildNow);
    launcherSettings::expanded.onChange(m_store, this, rebuildNow);
    launcherSettings::maxVisible.onChange(m_store, this, rebuildNow);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, rebuildNow);
    rebuild();
}

AppLauncherMenuBarView::~AppLauncherMenuBarView()
{
    closeOpenPopover(m_anchor);
}

AppLauncherStripMetrics AppLauncherMenuBarView::metrics() const
{
    return {stripScale(m_store, m_preview)};
}

FavouriteList AppLauncherMenuBarView::visibleApps() const
{
    // The first favourites in list order are kept; mid returns the whole list when it is shorter
    // than the limit.
    return m_manager.currentApps().mid(0, launcherSettings::effectiveMaxVisible(m_store));
}

QList<AppLauncherMenuBarAppIconCell*> AppLauncherMenuBarView::cells() const
{
    return m_cells.widgets();
}

void AppLauncherMenuBarView::rebuild()
{
    const AppLauncherStripMetrics m = metrics();
    m_row->setSpacing(static_cast<int>(std::lround(m.spacing())));

    const bool expanded = launcherSettings::expanded.get(m_store);
    if (expanded) {
        // Deletion waits for the event loop, so the button has to leave the row and be hidden now.
        // Clearing the pointer makes sizeHint measure the cells when the view is resized further
        // down.
        if (m_gridButton) {
            m_row->removeWidget(m_gridButton);
            m_gridButton->hide();
            m_gridButton->deleteLater();
            m_gridButton = nullptr;
        }
        // A favourite keeps its cell (and its hover, bounce and open popover) while it stays shown; a
        // cell that goes may be the one whose popover row changed the list: it is freed on the next turn.
        const QList<FavouriteApp> apps = visibleApps();
        // The keys are favourite ids in the order of apps, so one index fits both lists. A
        // favourite that moves or gets a new picture keeps its key.
        QStringList keys;
        for (const FavouriteApp& app : apps)
            keys.append(app.id.toString());
        m_cells.setAlignment(Qt::AlignVCenter);
        m_cells.sync(
            m_row, 0, keys,
            [&](int index) {
                return new AppLauncherMenuBarAppIconCell(m_manager, m_store, apps.at(index), m_preview, this);
            },
            [&](AppLauncherMenuBarAppIconCell* cell, int index) {
                // A kept cell takes the new data and works out its size again, which is how a
                // scale change reaches it.
                cell->setApp(apps.at(index));
                return true;
            });
    } else {
        m_cells.clear(m_row);
        // The button is reused across rebuilds; what depends on scale or palette is set again
        // below.
        if (!m_gridButton) {
            m_gridButton = new QToolButton(this);
            m_gridButton->setObjectName(QStringLiteral("appLauncherGridButton"));
            m_gridButton->setAutoRaise(true);
            m_gridButton->setFocusPolicy(Qt::NoFocus);
            m_gridButton->setStyleSheet(
                QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
            connect(m_gridButton, &QToolButton::clicked, this, [this] {
                if (!m_preview)
                    setShowPopover(!m_showPopover);
            });
        }
        const int side = static_cast<int>(std::lround(m.symbolSize()));
        // The label colour and pixel ratio are read at this moment, so a palette change needs
        // another rebuild, which changeEvent starts.
        platform::setSymbolIcon(m_gridButton, QStringLiteral("square.grid.2x2.fill"), side,
                                palette().color(QPalette::WindowText), devicePixelRatioF());
        m_gridButton->setIconSize(QSize(side, side));
        // The button stays at least 28 by 24 however small the symbol is. At scale 1 the symbol is
        // 17, so these floors hold; at scale 2 it is 34 and the minimum becomes 34 by 34.
        m_gridButton->setMinimumSize(std::max(28, side), std::max(24, side));
        if (m_row->indexOf(m_gridButton) < 0)
            m_row->addWidget(m_gridButton, 0, Qt::AlignVCenter);
        m_gridButton->show();
    }
    // updateGeometry tells an enclosing layout that the size hint changed; adjustSize resizes the
    // view itself at once.
    updateGeometry();
    adjustSize();
    // Only the collapsed button opens the launcher popover; an open one follows the list in place.
    if (expanded && m_showPopover)
        setShowPopover(false);
    else if (m_showPopover)
        updatePopover();
}

QSize AppLauncherMenuBarView::sizeHint() const
{
    const AppLauncherStripMetrics m = metrics();
    const int height = static_cast<int>(std::ceil(m.cell()));
    if (m_gridButton)
        return {m_gridButton->minimumWidth(), std::max(height, m_gridButton->minimumHeight())};
    const qsizetype count = m_cells.size();
    // Without this case an empty row would count -1 gaps and ask for a negative width.
    if (count == 0)
        return {0, height};
    // Three cells at scale 1 take 3 * 26 + 2 * 4 = 86. The spacing is rounded as in rebuild, so
    // the two must change together.
    const int width = static_cast<int>(std::ceil(count * m.cell() + (count - 1) * std::lround(m.spacing())));
    return {width, height};
}

void AppLauncherMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The grid symbol takes the label colour of the palette the strip gives the item.
    if (event->type() == QEvent::PaletteChange && m_gridButton)
        rebuild();
}

void AppLauncherMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void AppLauncherMenuBarView::updatePopover()
{
    // The closing function clears the flag without calling the anchor again, so the next click on
    // the grid button opens the popover.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] {
            auto* content = new AppLauncherPopoverContent(m_manager, m_store);
            content->setMinimumSize(200, 120);
            return content;
        });
}

strip::StripPopover* AppLauncherMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherMenuBarView.cpp"
