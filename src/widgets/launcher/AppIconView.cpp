/*
 * Draws one favourite as a tile and turns mouse input on it into launching, removing, reordering
 * or opening an actions popover. A press is sorted once into m_press, and the move or release that
 * follows acts on that, so the three mouse handlers depend on each other. A reorder travels as
 * text from makeDragData on the dragged tile to acceptDrop on the tile below the pointer, which
 * hands both positions to onReorder. Painting asks the manager for name and picture anew, so the
 * tile repaints on iconsChanged as well as on changes of m_motion.
 */
#include "widgets/launcher/AppIconView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ImageHelpers.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/TextStyle.h"
#include "widgets/launcher/AppIconHelpers.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherWidgetAppActionsPopoverContent.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHoverEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

namespace tessarine::widgets::launcher {

namespace {

// Room above the picture for the remove button, which sits 4 points up and out of the corner.
constexpr int kTopMargin = 6;
constexpr int kStackSpacing = 4;
constexpr int kNameWidth = 64;
constexpr int kNameHeight = 28;
constexpr int kCornerRadius = 10;
constexpr double kSymbolSize = 32;
// Only plain text counts: a dragged file offers its address as text too, and is no position.
const QString kPlainText = QStringLiteral("text/plain");

} // namespace

std::optional<qint64> parseDraggedIndex(const QString& text)
{
    // toLongLong skips surrounding blanks, so the pattern is what turns down text such as " 3".
    // The conversion then catches overflow: 9223372036854775808 passes the pattern but leaves `ok`
    // false.
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
    if (!kInteger.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The manager, the defaults and the store (captured by m_motion) are held by reference, so all
// three must outlive the tile.
AppIconView::AppIconView(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                         const platform::UserDefaults& defaults, const FavouriteApp& app,
                         std::optional<QString> groupId, std::optional<qsizetype> index, Callbacks callbacks,
                         QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_defaults(defaults)
    , m_app(app)
    , m_groupId(std::move(groupId))
    , m_index(index)
    , m_callbacks(std::move(callbacks))
    , m_motion([&store] { return store.appLauncherMagnifyOnHover(); })
{
    setObjectName(QStringLiteral("appIconView:") + app.idString());
    // Without this attribute Qt sends no hover events, and event() would have nothing to follow
    // the pointer with.
    setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    setToolTip(platform::plainToolTip(m_manager.displayName(app)));
    setFixedSize(sizeHint());
    m_anchor = new strip::PopoverAnchor(this, AppLauncherWidgetAppActionsPopoverContent::anchorOptions());
    strip::overlayRightClickHandler(this, [this] { setShowActionsPopover(true); });
    connect(&m_motion, &IconMotion::changed, this, qOverload<>(&QWidget::update));
    connect(&m_manager, &AppLauncherManager::iconsChanged, this, qOverload<>(&QWidget::update));
}

AppIconView::~AppIconView()
{
    // Deleted in the destructor body, while the members still exist, so a callback during the
    // popover's teardown can still write m_showActionsPopover.
    if (m_anchor->popover())
        delete m_anchor->popover();
}

QSize AppIconView::sizeHint() const
{
    // 6 + 56 + 4 + 28 gives a tile of 72 by 94.
    return {kWidth, kTopMargin + kIconFrame + kStackSpacing + kNameHeight};
}

QRect AppIconView::iconRect() const
{
    return {(kWidth - kIconFrame) / 2, kTopMargin, kIconFrame, kIconFrame};
}

double AppIconView::removeSymbolSize() const
{
    return 17 * strip::currentMenuBarScale(m_defaults);
}

QRect AppIconView::removeButtonRect() const
{
    // Rounded up to whole pixels. A larger menu bar scale grows the button to the left and down,
    // as its right edge stays at x 68 and its top at y 2; at scale 1 it is 17 wide and starts at x
    // 51.
    const int side = static_cast<int>(std::ceil(removeSymbolSize()));
    const QRect icon = iconRect();
    // In the icon frame's top-trailing corner, moved 4 points right and 4 up.
    return {icon.x() + icon.width() + 4 - side, icon.y() - 4, side, side};
}

QString AppIconView::shownName() const
{
    return middleElided(m_manager.displayName(m_app), caption2Font(), kNameWidth, 2);
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before save(), so the restore below keeps it and a drop target fades as a whole, name
    // and button included.
    painter.setOpacity(m_dropTarget ? 0.6 : 1.0);
    const QRect frame = iconRect();
    const QPointF centre = QRectF(frame).center();
    painter.save();
    // Moving the centre to the origin and back makes the picture grow evenly around it. At 1.2 the
    // 48 wide picture becomes 57.6 and its left edge goes from x 12 to 7.2.
    painter.translate(centre);
    painter.scale(m_motion.scale(), m_motion.scale());
    painter.translate(-centre);
    const QRectF picture(centre.x() - kPicture / 2.0, centre.y() - kPicture / 2.0, kPicture, kPicture);
    const QColor secondary = strip::textShade(palette(), strip::TextShade::secondary);
    paintFavouriteIcon(painter, picture, m_manager.icon(m_app), m_manager.hasApplicationFile(m_app), kCornerRadius,
                       IconFit::aspectFit, kSymbolSize, secondary);
    // The scale ends here, so the remove button is painted exactly where removeButtonRect tests
    // for clicks.
    painter.restore();

    // The remove button: a white cross on a half-black disc.
    const QRectF remove = removeButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawEllipse(remove);
    const int side = remove.toRect().width();
    const QPixmap cross = platform::paintedSymbol(this, QStringLiteral("xmark"), std::max(1, side * 3 / 5), Qt::white,
                                                  devicePixelRatioF());
    // The pixmap holds device pixels, so its logical size places it: 20 pixels at a ratio of 2 are
    // drawn 10 wide. The source rectangle below stays in pixels.
    const QSizeF crossSize = cross.deviceIndependentSize();
    painter.drawPixmap(QRectF(remove.center() - QPointF(crossSize.width() / 2, crossSize.height() / 2), crossSize),
                       cross, QRectF(cross.rect()));

    painter.setFont(caption2Font());
    painter.setPen(palette().color(QPalette::WindowText));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: 61 + 1 + 4 starts the
    // name at y 66, and its 28 rows end at the tile's lower edge.
    const QRect name((kWidth - kNameWidth) / 2, frame.bottom() + 1 + kStackSpacing, kNameWidth, kNameHeight);
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, shownName());
}

bool AppIconView::event(QEvent* event)
{
    // Hover counts over the icon button only.
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverEnter) {
        const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
        m_motion.animateHover(iconRect().contains(at));
    } else if (event->type() == QEvent::HoverLeave) {
        m_motion.animateHover(false);
    }
    // Checked after the hover update above, so a hovered tile is stacked over its siblings.
    if (m_motion.isHovered())
        raise();
    // The base class dispatches to the paint, mouse and drag handlers, so it must still get the
    // hover events and all others.
    return QWidget::event(event);
}

void AppIconView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_motion.animateHover(false);
}

void AppIconView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_pressPosition = at;
    // The button is tested first because it overlaps the icon frame: at scale 1 the point (60, 10)
    // lies in both and counts as remove.
    if (removeButtonRect().contains(at))
        m_press = Press::remove;
    else if (iconRect().contains(at))
        m_press = Press::icon;
    else
        m_press = Press::none;
    event->accept();
}

void AppIconView::mouseMoveEvent(QMouseEvent* event)
{
    // Only a press on the icon can become a drag. The distance is the sum of both axes, so 6
    // across and 4 down count as 10.
    if (m_press != Press::icon || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec(), which blocks until the drag ends, so no later release is taken for a
    // click.
    m_press = Press::none;
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    drag->setPixmap(grab(iconRect()));
    // Keeps the grabbed picture under the pointer at the point where it was pressed.
    drag->setHotSpot(m_pressPosition - iconRect().topLeft());
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void AppIconView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Taken and cleared before a callback runs. An action needs press and release on the same
    // target: pressing the cross and letting go over the picture does nothing.
    const Press press = m_press;
    m_press = Press::none;
    if (press == Press::remove && removeButtonRect().contains(at)) {
        if (m_callbacks.onRemove)
            m_callbacks.onRemove();
    } else if (press == Press::icon && iconRect().contains(at)) {
        m_motion.bounceAndLaunch(m_callbacks.onLaunch);
    }
    event->accept();
}

QMimeData* AppIconView::makeDragData() const
{
    auto* data = new QMimeData;
    if (m_index)
        data->setText(QString::number(*m_index));
    return data;
}

void AppIconView::setDropTarget(bool value)
{
    if (m_dropTarget == value)
        return;
    m_dropTarget = value;
    update();
}

void AppIconView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts on the format alone; whether the text is a position is decided at the drop.
    if (event->mimeData()->hasFormat(kPlainText)) {
        setDropTarget(true);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void AppIconView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTarget(false);
    QWidget::dragLeaveEvent(event);
}

void AppIconView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to end here.
    setDropTarget(false);
    if (acceptDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool AppIconView::acceptDrop(const QMimeData* data)
{
    if (!m_index || !m_callbacks.onReorder || !data || !data->hasFormat(kPlainText))
        return false;
    const std::optional<qint64> from = parseDraggedIndex(data->text());
    // Unreadable text and the tile's own position count as handled but move nothing. The range is
    // not tested: "900" goes on to onReorder as 900.
    if (!from || *from == *m_index)
        return true;
    const qint64 to = *m_index;
    // Waiting a turn lets the drop handler return before the list changes. The callback and both
    // positions are copied, so a setIndex in between does not alter this move, and destroying the
    // tile cancels it.
    QTimer::singleShot(0, this, [reorder = m_callbacks.onReorder, from = *from, to] { reorder(from, to); });
    return true;
}

void AppIconView::setShowActionsPopover(bool show)
{
    if (m_showActionsPopover == show)
        return;
    m_showActionsPopover = show;
    updatePopover();
}

void AppIconView::updatePopover()
{
    // The second argument clears the flag directly; were it left true, the guard in
    // setShowActionsPopover would swallow the next right click.
    m_anchor->updatePopover(
        m_showActionsPopover, [this] { m_showActionsPopover = false; }, [this] { return makeActionsContent(); });
}

strip::StripPopover* AppIconView::actionsPopover() const
{
    return m_anchor->popover();
}

QWidget* AppIconView::makeActionsContent()
{
    // The actions capture this reference and copies instead of the tile, so they do not depend on
    // its lifetime; only onDismiss needs the tile, through a guarded pointer.
    AppLauncherManager& manager = m_manager;
    const FavouriteApp app = m_app;
    const std::optional<QString> groupId = m_groupId;
    QPointer<AppIconView> self(this);
    AppLauncherWidgetAppActionsPopoverContent::Actions actions;
    actions.onLaunch = m_callbacks.onLaunch;
    actions.onRemove = m_callbacks.onRemove;
    actions.onDismiss = [self] {
        if (self)
            self->setShowActionsPopover(false);
    };
    // The group is fixed when the popover content is made, so a switch of the active group while
    // the chooser is open does not redirect the picture.
    actions.onSetCustomIcon = [&manager, app, groupId] {
        chooseCustomIcon(manager, app, [groupId] { return groupId; });
    };
    return new AppLauncherWidgetAppActionsPopoverContent(manager, app, groupId, actions);
}

} // namespace tessarine::widgets::launcher

#include "moc_AppIconView.cpp"
