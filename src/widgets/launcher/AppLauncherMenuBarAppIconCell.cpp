/*
 * Shows one favourite as a square cell in the strip, with its actions in a popover on right click.
 * The cell holds a copy of the favourite but asks the manager for its name, picture and running
 * state when needed, so manager signals only refresh the tooltip or ask for a repaint. One flag
 * says whether the popover shows: setShowActionsPopover changes it, and updatePopover hands it to
 * the anchor with a function that builds the content and one that clears the flag.
 */
#include "widgets/launcher/AppLauncherMenuBarAppIconCell.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/launcher/AppIconHelpers.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherWidgetAppActionsPopoverContent.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarine::widgets::launcher {

namespace {

double launcherCellScale(const settings::WidgetSettingsStore& store, bool preview)
{
    return preview ? 1.0 : store.tessarineMenuBarScale();
}

// A closed popover is the anchor's; one still open when its cell goes is closed with it.
void closeLauncherCellPopover(strip::PopoverAnchor* anchor)
{
    if (anchor && anchor->popover())
        delete anchor->popover();
}

} // namespace

// The manager and store are kept by reference and must outlive the cell. The magnify setting goes
// to the base class as a function, which reads the store at each call instead of fixing the value
// here.
AppLauncherMenuBarAppIconCell::AppLauncherMenuBarAppIconCell(AppLauncherManager& manager,
                                                             settings::WidgetSettingsStore& store,
                                                             const FavouriteApp& app, bool configureMenuBarPreview,
                                                             QWidget* parent)
    : BouncingIcon([&store] { return store.appLauncherMagnifyOnHover(); }, parent)
    , m_manager(manager)
    , m_store(store)
    , m_app(app)
    , m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("appLauncherCell:") + app.idString());
    setToolTip(platform::plainToolTip(m_manager.displayName(app)));
    m_anchor = new strip::PopoverAnchor(this, AppLauncherWidgetAppActionsPopoverContent::anchorOptions());
    if (!m_preview)
        strip::overlayRightClickHandler(this, [this] { setShowActionsPopover(true); });
    connect(&m_manager, &AppLauncherManager::runningBundleIdsChanged, this, qOverload<>(&QWidget::update));
    // An edited entry may bring a new name as well as a new picture.
    connect(&m_manager, &AppLauncherManager::iconsChanged, this, [this] {
        setToolTip(platform::plainToolTip(m_manager.displayName(m_app)));
        update();
    });
    connect(&m_store, &settings::WidgetSettingsStore::appLauncherMagnifyOnHoverChanged, this,
            qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

AppLauncherMenuBarAppIconCell::~AppLauncherMenuBarAppIconCell()
{
    closeLauncherCellPopover(m_anchor);
}

AppLauncherStripMetrics AppLauncherMenuBarAppIconCell::metrics() const
{
    return {launcherCellScale(m_store, m_preview)};
}

QSize AppLauncherMenuBarAppIconCell::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(metrics().cell()));
    return {side, side};
}

void AppLauncherMenuBarAppIconCell::setApp(const FavouriteApp& app)
{
    m_app = app;
    setToolTip(platform::plainToolTip(m_manager.displayName(app)));
    // The strip view calls this for the cells it keeps when the scale changes, so the fixed size
    // has to be worked out again.
    setFixedSize(sizeHint());
    update();
    if (m_showActionsPopover)
        updatePopover();
}

std::optional<QString> AppLauncherMenuBarAppIconCell::groupId() const
{
    return m_manager.currentGroupId();
}

bool AppLauncherMenuBarAppIconCell::showsRunningMark() const
{
    return m_manager.isRunning(m_app);
}

void AppLauncherMenuBarAppIconCell::paintEvent(QPaintEvent*)
{
    const AppLauncherStripMetrics m = metrics();
    const QColor label = palette().color(QPalette::WindowText);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both layers scale together about the cell's centre.
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Moving the centre to the origin, scaling and moving back keeps the centre still. In a
    // 26-wide cell the icon's left edge is at 3; a motion scale of 1.2 puts it at 13 + 1.2 * (3 -
    // 13) = 1.
    painter.translate(centre);
    painter.scale(motion().scale(), motion().scale());
    painter.translate(-centre);

    // The ring is drawn first so that the picture covers its inner edge. At scale 1 its radius is
    // 11 and its pen 3 wide, so the stroke runs from 9.5 to 12.5, while the picture's circle ends
    // at 10.
    if (showsRunningMark()) {
        QColor ring = label;
        ring.setAlphaF(0.9);
        QPen pen(ring, m.ringLineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // hence the factor 16 below and 90 degrees for the top.
        const double d = m.ringSize();
        // The fifth of the circle centred on its top: from 54 to 126 degrees.
        painter.drawArc(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d), 54 * 16, 72 * 16);
    }

    const double icon = m.iconSize();
    const QRectF iconRect(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon);
    const bool exists = m_manager.hasApplicationFile(m_app);
    if (exists) {
        // The picture fills a 34-point canvas drawn at 0.7, clipped to the icon's circle.
        painter.save();
        QPainterPath circle;
        circle.addEllipse(iconRect);
        painter.setClipPath(circle);
        // At scale 1 this is 23.8 against an icon of 20, so the picture reaches 1.9 past the
        // circle on each side and the clip trims it.
        const double canvas = m.pictureCanvas() * 0.7;
        const QRectF canvasRect(centre.x() - canvas / 2, centre.y() - canvas / 2, canvas, canvas);
        paintFavouriteIcon(painter, canvasRect, m_manager.icon(m_app), true, 0, IconFit::aspectFill, 0, label);
        painter.restore();
    } else {
        paintFavouriteIcon(painter, iconRect, {}, false, 0, IconFit::aspectFit, m.symbolSize(), label);
    }
}

void AppLauncherMenuBarAppIconCell::launch()
{
    m_manager.launchApp(m_app);
}

void AppLauncherMenuBarAppIconCell::setShowActionsPopover(bool show)
{
    if (m_showActionsPopover == show)
        return;
    m_showActionsPopover = show;
    updatePopover();
}

void AppLauncherMenuBarAppIconCell::updatePopover()
{
    // The closing function clears the flag directly; going through the setter would call the
    // anchor again.
    m_anchor->updatePopover(
        m_showActionsPopover, [this] { m_showActionsPopover = false; }, [this] { return makeActionsContent(); });
}

strip::StripPopover* AppLauncherMenuBarAppIconCell::actionsPopover() const
{
    return m_anchor->popover();
}

QWidget* AppLauncherMenuBarAppIconCell::makeActionsContent()
{
    // The actions capture the manager and a copy of the favourite, not the cell, because removing
    // the favourite can make the strip drop this cell while its popover row is still running. Only
    // onDismiss needs the cell, through a QPointer that turns null once the cell is destroyed.
    AppLauncherManager& manager = m_manager;
    const FavouriteApp app = m_app;
    QPointer<AppLauncherMenuBarAppIconCell> self(this);
    AppLauncherWidgetAppActionsPopoverContent::Actions actions;
    actions.onLaunch = [&manager, app] { manager.launchApp(app); };
    // The group is the one active at the moment of the click, not when the popover opened.
    actions.onRemove = [&manager, app] { manager.removeApp(app.id, manager.currentGroupId()); };
    actions.onDismiss = [self] {
        if (self)
            self->setShowActionsPopover(false);
    };
    actions.onSetCustomIcon = [&manager, app] {
        chooseCustomIcon(manager, app, [&manager] { return manager.currentGroupId(); });
    };
    return new AppLauncherWidgetAppActionsPopoverContent(manager, app, groupId(), actions);
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherMenuBarAppIconCell.cpp"
