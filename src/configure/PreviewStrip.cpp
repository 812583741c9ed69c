/*
 * Builds the item views of one focus group, lays them out in a row by hand, and lets the mouse or
 * keyboard change their order. rebuild() makes the views, then layoutCells() computes the cells
 * and item frames that painting, hit testing, dragging and the keyboard read. Changes in groups or
 * settings reach rebuild() through one deferred call. While m_draggingBarItemId is set, the views
 * are kept and only the layout runs, with a gap in place of the dragged item. A new order goes to
 * the focus group manager and is read back through previewedIds(), so no order is stored here.
 */
#include "configure/PreviewStrip.h"

#include "strip/SlicedWork.h"

#include "settings/FocusGroupManager.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessarine::configure {

using settings::SeparatorStyle;

namespace {

// Height of every item frame; a view with a taller hint is cut down to it in layoutCells().
constexpr double kItemHeight = 26;
constexpr double kEarWidth = 14;

QColor primaryFor(bool dark)
{
    return dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

// Square top corners, bottom corners rounded: the shape of a strip hanging from a notch.
QPainterPath notchShape(const QRectF& rect, double radius)
{
    // Limits the radius so that the two rounded corners cannot cross on a small shape: 20 wide and
    // 26 high with radius 15 gives min(15, 13, 10) = 10.
    const double r = std::min({radius, rect.height() / 2, rect.width() / 2});
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - r);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - r, rect.bottom()));
    path.lineTo(rect.left() + r, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - r));
    path.closeSubpath();
    return path;
}

// The pieces that join the notch strip to the screen's top edge: a black fillet curving outwards.
QPainterPath notchEar(const QRectF& rect, bool left)
{
    QPainterPath path;
    if (left) {
        path.moveTo(rect.topLeft());
        path.lineTo(rect.topRight());
        path.lineTo(rect.bottomRight());
        // The curve bends towards the corner shared by the top edge and the strip's side, which
        // leaves the outer side hollow.
        path.quadTo(rect.topRight(), rect.topLeft());
    } else {
        path.moveTo(rect.topRight());
        path.lineTo(rect.topLeft());
        path.lineTo(rect.bottomLeft());
        path.quadTo(rect.topLeft(), rect.topRight());
    }
    path.closeSubpath();
    return path;
}

} // namespace

PreviewStrip::PreviewStrip(ConfigureServices& services, QWidget* parent, Build build)
    : QWidget(parent), m_services(services), m_build(build)
{
    setObjectName(QStringLiteral("previewStrip"));
    setMouseTracking(true);
    // The order can be changed without a mouse: Tab reaches the strip, the arrows choose, Alt moves.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Strip order"));
    setAccessibleDescription(
        QStringLiteral("Left and Right choose an item; Alt+Left and Alt+Right move it along the strip."));
    settings::setConfigureMenuBarPreview(this, true);
    // A child of the strip but kept out of m_views, so rebuilds, which delete every entry there,
    // leave it alone.
    m_floating = new QLabel(this);
    m_floating->setObjectName(QStringLiteral("previewFloatingCopy"));
    m_floating->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(m_floating);
    shadow->setColor(QColor(0, 0, 0, 56));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    m_floating->setGraphicsEffect(shadow);
    m_floating->hide();

    // Several changes in one turn of the event loop end in a single rebuild: the first sets the
    // flag and starts the timer, the rest return. The flag is cleared before rebuild() so that a
    // change made during it schedules another. Passing this as the timer's context drops the call
    // if the strip is destroyed first.
    auto schedule = [this] {
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildPending = false;
            rebuild();
        });
    };
    connect(&services.focusGroups, &settings::FocusGroupManager::focusGroupsChanged, this, schedule);
    auto& ws = services.widgetSettings;
    connect(&ws, &settings::WidgetSettingsManager::separatorStyleChanged, this, schedule);
    connect(&ws, &settings::WidgetSettingsManager::separatorsEnabledChanged, this, schedule);
    connect(&ws, &settings::WidgetSettingsManager::widgetSpacingChanged, this, schedule);
    auto& store = services.store;
    using S = settings::WidgetSettingsStore;
    // These are the stored settings that look() and videoTrailing() read; another one read there
    // needs its signal here, or the strip keeps its old appearance until something else rebuilds
    // it. The braced list compiles only while the signals share one pointer type, so a signal with
    // different parameters needs its own connect.
    for (auto signal :
         {&S::tessarineShowBackgroundChanged, &S::tessarineBackgroundPerWidgetChanged,
          &S::tessarineBackgroundUseSystemChanged, &S::tessarineBackgroundCornerRadiusChanged,
          &S::tessarineNotchBackgroundChanged, &S::tessarineBackgroundColorChanged, &S::videoShowThumbnailChanged,
          &S::videoHideSeekStepButtonsChanged, &S::videoHidePlayButtonChanged})
        connect(&store, signal, this, schedule);
}

void PreviewStrip::setFocusGroupId(const QString& id)
{
    // The same id is built again only when a finished build left no cells; a build still under way
    // is left to complete.
    if (m_focusGroupId == id && (!m_cells.isEmpty() || !isBuilt()))
        return;
    m_focusGroupId = id;
    rebuild();
}

void PreviewStrip::setDark(bool dark)
{
    m_dark = dark;
    // Child views that set no colours of their own inherit this palette and so change with the
    // strip.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, primaryFor(dark));
    palette.setColor(QPalette::Text, primaryFor(dark));
    palette.setColor(QPalette::ButtonText, primaryFor(dark));
    palette.setColor(QPalette::Window, dark ? QColor(36, 36, 36) : QColor(240, 240, 240));
    setPalette(palette);
    update();
}

QStringList PreviewStrip::previewedIds() const
{
    // Read from the manager on each call, so the list can be newer than m_views and m_itemFrames
    // until the scheduled rebuild has run. Code that uses it has to cope with an id that has no
    // view or frame yet.
    return m_services.focusGroups.widgetIdsForGroup(m_focusGroupId);
}

preview::Look PreviewStrip::look() const
{
    const auto& store = m_services.store;
    // The values are matched by position with the fields of BackgroundSettings. The first four are
    // all bool, so swapping two of them would still compile and give the wrong look.
    preview::BackgroundSettings settings{store.tessarineShowBackground(),         store.tessarineBackgroundPerWidget(),
                                         store.tessarineBackgroundUseSystem(),    store.tessarineNotchBackground(),
                                         store.tessarineBackgroundCornerRadius(), store.tessarineBackgroundColor()};
    return preview::lookFor(settings, primaryFor(m_dark));
}

double PreviewStrip::videoTrailing() const
{
    const auto& store = m_services.store;
    // Calling an empty std::function throws, so a hook that was not set counts as no title.
    const bool hasTitle = m_services.hooks.videoHasPageTitle ? m_services.hooks.videoHasPageTitle() : false;
    return preview::videoTrailingPadding(store.videoShowThumbnail(), store.videoHideSeekStepButtons(),
                                         store.videoHidePlayButton(), hasTitle);
}

void PreviewStrip::rebuild()
{
    // A change that arrives in mid-drag must not delete the views in use, so only the positions
    // are renewed. Fresh views come from dragEnded(), which calls rebuild() once the drag id is
    // cleared.
    if (!m_draggingBarItemId.isEmpty()) {
        layoutCells();
        return;
    }
    qDeleteAll(m_views);
    m_views.clear();
    ++m_generation;
    if (m_build == Build::inSteps) {
        m_pendingIds = previewedIds();
        // An empty group skips the steps, reports built at once and leaves m_build as it is, so
        // the first list with items is still built in steps.
        if (!m_pendingIds.isEmpty()) {
            // A rebuild meanwhile makes its own list: the steps of this one stop.
            const int generation = m_generation;
            strip::runInSlices(
                this,
                [this, generation] {
                    if (generation != m_generation || m_pendingIds.isEmpty())
                        return false;
                    addView(m_pendingIds.takeFirst());
                    return !m_pendingIds.isEmpty();
                },
                [this, generation] {
                    if (generation != m_generation)
                        return;
                    // Once shown, a rebuild swaps every view in one turn: in steps, the strip would
                    // empty and refill.
                    m_build = Build::atOnce;
                    layoutCells();
                    emit built();
                });
            return;
        }
    }
    m_pendingIds.clear();
    for (const QString& id : previewedIds())
        addView(id);
    layoutCells();
    emit built();
}

void PreviewStrip::addView(const QString& id)
{
    // An id listed twice gets one view. A second insert would overwrite the first entry, and
    // rebuild() would no longer delete that view.
    if (m_views.contains(id))
        return;
    const auto widget = settings::widgetForId(id);
    // An id without a widget or a view gets no entry in m_views; layoutCells() then gives it a
    // cell of zero width.
    if (!widget)
        return;
    QWidget* view = widget->makeMenuBarSnapshotView(this);
    if (!view)
        return;
    view->setObjectName(preview::barItemId(id));
    // The strip itself handles presses, moves and the cursor, so the mouse has to reach it through
    // the views.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : view->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent that is already visible stays hidden until it is shown.
    view->show();
    m_views.insert(id, view);
}

void PreviewStrip::layoutCells()
{
    const auto& separators = m_services.widgetSettings;
    const preview::Look look = this->look();
    const double trailingVideo = videoTrailing();
    const double spacing = separators.widgetSpacing();
    const QStringList ids = previewedIds();

    // Segments: every previewed id, or during a drag the others with the gap at its landing place.
    QStringList segments;
    int gapAt = -1;
    if (m_draggingBarItemId.isEmpty()) {
        segments = ids;
    } else {
        for (const QString& id : ids) {
            if (preview::barItemId(id) != m_draggingBarItemId)
                segments.append(id);
        }
        // The gap is found from the frames of the previous layout, since the new ones depend on
        // where the gap goes. The upper limit is the size itself, which is a gap after the last
        // item.
        gapAt = std::clamp(preview::gapIndex(ids, m_draggingBarItemId, m_itemFrames, m_dragFingerX), 0,
                           static_cast<int>(segments.size()));
        // An empty id marks the gap; paintEvent() recognises it by that.
        segments.insert(gapAt, QString());
    }

    const double ear = look.notchLook ? kEarWidth : 0;
    // The first item starts at 12, or with the notch look at 16: the ear of 14 and 2 more.
    double x = ear + (look.notchLook ? 2 : 12);
    const double itemTop = (kStripHeight - kItemHeight) / 2;
    const bool drawSeparators = separators.separatorsEnabled() && segments.size() >= 2;
    // paintEvent() sets up the bullet's font in the same way; change both together, or the glyph
    // may no longer fit the width measured here.
    QFont bulletFont = font();
    bulletFont.setPixelSize(12);
    bulletFont.setWeight(QFont::Medium);
    const double bulletWidth = QFontMetricsF(bulletFont).horizontalAdvance(QStringLiteral("•"));

    m_cells.clear();
    m_laidOutHints.clear();
    QHash<QString, QRectF> frames;
    QSet<QString> placed;
    for (int i = 0; i < segments.size(); ++i) {
        if (i > 0)
            x += spacing;
        Cell cell;
        cell.widgetId = segments[i];
        if (i >= 1 && drawSeparators) {
            double width = 0;
            switch (separators.separatorStyle()) {
            case SeparatorStyle::line:
                width = 1;
                break;
            case SeparatorStyle::bullet:
                width = bulletWidth;
                break;
            case SeparatorStyle::space:
                width = 0;
                break;
            }
            cell.hasSeparator = true;
            cell.separatorFrame = QRectF(x, 0, width, kStripHeight);
            // A separator with a width has spacing on both sides; the space style adds nothing
            // further. With spacing 8 and an item ending at 50, a line stands from 58 to 59 and
            // the next item starts at 67, or at 58 with the space style.
            x += width + (width > 0 ? spacing : 0);
        }
        if (i == gapAt) {
            // The gap is as wide as the item was but at least 40, so an item of 30 leaves 40; 56
            // stands in when the frame taken at the start has no real width.
            const double anchorWidth = m_dragAnchorFrame.width() > 1 ? m_dragAnchorFrame.width() : 56;
            cell.frame = QRectF(x, itemTop, std::max(40.0, anchorWidth), kItemHeight);
        } else if (QWidget* view = placed.contains(cell.widgetId) ? nullptr : m_views.value(cell.widgetId)) {
            // A view can stand in one place only, so a repeated id falls through to the branch
            // with zero width.
            placed.insert(cell.widgetId);
            const preview::Padding padding =
                preview::itemPadding(cell.widgetId, look.perWidgetBackgrounds, trailingVideo);
            const QSize hint = view->sizeHint().expandedTo(QSize(1, 1));
            // The raw hint is kept, not the one raised to 1 by 1, because event() compares it with
            // a fresh sizeHint(). An invalid hint of -1 by -1 would otherwise differ every time
            // and bring a new layout on each request.
            m_laidOutHints.insert(cell.widgetId, view->sizeHint());
            // A lower view is centred in the item height: a hint 20 high sits 3 below the item's
            // top.
            const double height = std::min<double>(hint.height(), kItemHeight);
            view->setGeometry(
                QRectF(x + padding.leading, itemTop + (kItemHeight - height) / 2, hint.width(), height).toRect());
            view->show();
            cell.view = view;
            cell.frame = QRectF(x, itemTop, padding.leading + hint.width() + padding.trailing, kItemHeight);
            frames.insert(preview::barItemId(cell.widgetId), cell.frame);
        } else {
            // Without a view the id takes no width, though the spacing and separator before it are
            // already counted. It gets no entry in frames, so it cannot be hit or dragged.
            cell.frame = QRectF(x, itemTop, 0, kItemHeight);
        }
        x = cell.frame.right();
        m_cells.append(cell);
    }
    x += (look.notchLook ? 2 : 12) + ear;
    // The dragged item is not among the segments, so during a drag it has no frame here;
    // m_dragAnchorFrame keeps the one it had.
    m_itemFrames = frames;
    // The lower limit matters for an empty group with ears: x ends at 16 + 2 + 14 = 32, while 2 *
    // 14 + 24 = 52 keeps a strip 24 wide between them.
    m_contentSize = QSizeF(std::max(x, 2 * ear + 24), kStripHeight);
    setFixedSize(sizeHint());
    updateFloatingCopy();
    update();
}

QSize PreviewStrip::sizeHint() const
{
    // Rounded up so that a fractional width is not cut off: 100.2 becomes 101.
    return QSize(static_cast<int>(std::ceil(m_contentSize.width())), static_cast<int>(kStripHeight));
}

bool PreviewStrip::event(QEvent* event)
{
    // An item's view asks for a new size by posting a layout request to the strip, which has no layout
    // of its own to pass it to.
    if (event->type() == QEvent::LayoutRequest) {
        for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
            const auto laidOut = m_laidOutHints.constFind(it.key());
            // A view without a recorded hint, such as the dragged one, is skipped. One changed
            // hint is enough to stop the search, since layoutCells() goes through the whole row.
            if (laidOut != m_laidOutHints.cend() && *laidOut != it.value()->sizeHint()) {
                layoutCells();
                break;
            }
        }
    }
    return QWidget::event(event);
}

void PreviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const preview::Look look = this->look();
    const QColor primary = primaryFor(m_dark);
    const double ear = look.notchLook ? kEarWidth : 0;
    const QRectF stripRect(ear, 0, m_contentSize.width() - 2 * ear, kStripHeight);

    painter.setPen(Qt::NoPen);
    if (look.notchLook) {
        painter.setBrush(Qt::black);
        painter.drawPath(notchEar(QRectF(0, 0, ear, kStripHeight), true));
        painter.drawPath(notchEar(QRectF(stripRect.right(), 0, ear, kStripHeight), false));
        painter.drawPath(notchShape(stripRect, 15));
    } else if (look.stripColor) {
        painter.setBrush(*look.stripColor);
        painter.drawRoundedRect(stripRect, look.cornerRadius, look.cornerRadius);
    }

    for (const Cell& cell : m_cells) {
        if (cell.hasSeparator) {
            painter.setPen(Qt::NoPen);
            switch (m_services.widgetSettings.separatorStyle()) {
            case SeparatorStyle::line:
                painter.fillRect(QRectF(cell.separatorFrame.left(), (kStripHeight - 14) / 2, 1, 14), primary);
                break;
            case SeparatorStyle::bullet: {
                QFont bulletFont = font();
                bulletFont.setPixelSize(12);
                bulletFont.setWeight(QFont::Medium);
                painter.setFont(bulletFont);
                painter.setPen(primary);
                painter.drawText(cell.separatorFrame, Qt::AlignCenter, QStringLiteral("•"));
                break;
            }
            case SeparatorStyle::space:
                break;
            }
        }
        painter.setPen(Qt::NoPen);
        if (cell.widgetId.isEmpty()) {
            QColor fill = primary;
            fill.setAlphaF(look.perWidgetBackgrounds ? 0.1f : 0.04f);
            painter.setBrush(fill);
            painter.drawRoundedRect(cell.frame, look.cornerRadius, look.cornerRadius);
        } else if (cell.view && look.itemColor) {
            // The views are children and paint after the strip, so this backing lies under them.
            painter.setBrush(*look.itemColor);
            painter.drawRoundedRect(cell.frame, look.cornerRadius, look.cornerRadius);
        }
    }

    // A choice without a frame yields an empty rectangle and no ring. The inset of 1 keeps the pen
    // of 2 inside the frame, as half its width falls on each side of the path.
    const QRectF chosen = m_itemFrames.value(preview::barItemId(m_keyboardId));
    if (hasFocus() && !chosen.isEmpty()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(chosen.adjusted(1, 1, -1, -1), 5, 5);
    }
}

void PreviewStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const QStringList ids = previewedIds();
    // Keeps the last choice while the group still has it, else takes the first item; in an empty
    // group value(0) gives an empty id.
    chooseKeyboardItem(ids.contains(m_keyboardId) ? m_keyboardId : ids.value(0));
}

void PreviewStrip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PreviewStrip::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // During a drag the arrows are passed on, as a move would rewrite the stored order underneath
    // the drag.
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || !m_draggingBarItemId.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Right is further along the strip whichever way the text runs: the strip is laid out left to right.
    const int by = key == Qt::Key_Right ? 1 : -1;
    // On macOS the arrow keys carry the keypad modifier, which would fail both comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::AltModifier) {
        moveKeyboardItem(by);
    } else if (modifiers == Qt::NoModifier) {
        const QStringList ids = previewedIds();
        const int at = ids.indexOf(m_keyboardId);
        // The choice stops at the ends: with three items, Right on the last gives 3, clamped to 2.
        // When the choice is not in a group that has items, indexOf() gives -1 and either key
        // chooses the first.
        chooseKeyboardItem(ids.value(std::clamp(at + by, 0, static_cast<int>(ids.size()) - 1)));
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Also reached when Alt points past an end and nothing moves, so that key does not go on to
    // the parent either.
    event->accept();
}

void PreviewStrip::chooseKeyboardItem(const QString& id)
{
    m_keyboardId = id;
    announceKeyboardItem();
    update();
}

void PreviewStrip::moveKeyboardItem(int by)
{
    QStringList ids = previewedIds();
    const int from = ids.indexOf(m_keyboardId);
    const int to = from + by;
    // from needs its own test: a missing choice gives -1, and a step to the right would turn that
    // into a valid 0.
    if (from < 0 || to < 0 || to >= ids.size())
        return;
    ids.move(from, to);
    m_services.focusGroups.setWidgetIds(ids, m_focusGroupId);
    // The views are rebuilt for the new order on the next turn; the frames are known now.
    rebuild();
    announceKeyboardItem();
}

void PreviewStrip::announceKeyboardItem()
{
    const QStringList ids = previewedIds();
    const int at = ids.indexOf(m_keyboardId);
    QString name = QStringLiteral("Strip order");
    if (at >= 0) {
        const auto widget = settings::widgetForId(m_keyboardId);
        name = QStringLiteral("Strip order: %1, %2 of %3")
                   .arg(widget ? widget->name() : m_keyboardId)
                   .arg(at + 1)
                   .arg(ids.size());
    }
    if (name != accessibleName()) {
        setAccessibleName(name);
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    const QRectF frame = m_itemFrames.value(preview::barItemId(m_keyboardId));
    if (frame.isEmpty())
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            // The margin is half the item plus 8, so the whole item comes into view and not only
            // its centre: 60 wide and centred at 200 asks for 162 to 238. The coordinates are the
            // strip's own, as the strip is the widget the scroll area holds.
            scroll->ensureVisible(static_cast<int>(frame.center().x()), static_cast<int>(frame.center().y()),
                                  static_cast<int>(frame.width() / 2) + 8, 0);
            break;
        }
    }
}

QString PreviewStrip::itemAt(const QPointF& point) const
{
    for (const QString& id : previewedIds()) {
        const auto frame = m_itemFrames.constFind(preview::barItemId(id));
        // Spacing and separators hit nothing. Edges count as inside, so where two frames touch,
        // the earlier item wins.
        if (frame != m_itemFrames.cend() && frame->contains(point))
            return id;
    }
    return {};
}

void PreviewStrip::dragChanged(const QPointF& start, const QPointF& current)
{
    // The first call that hits an item starts the drag; later ones only move it, and start no
    // longer matters.
    if (!m_draggingBarItemId.isEmpty()) {
        m_dragFingerX = current.x();
        layoutCells();
        return;
    }
    // The press point decides the item, because the pointer has moved since and may already be
    // over a neighbour.
    const QString hit = itemAt(start);
    if (hit.isEmpty())
        return;
    m_draggingBarItemId = preview::barItemId(hit);
    // Taken before layoutCells() replaces the frames with a set that lacks this item. The gap's
    // width and the height at which the copy floats rest on it.
    m_dragAnchorFrame = m_itemFrames.value(m_draggingBarItemId);
    m_dragFingerX = current.x();

    // The floating copy: the item's own rendering on the backing the strip would give it.
    QWidget* view = m_views.value(hit);
    const preview::Look look = this->look();
    const preview::Padding padding = preview::itemPadding(hit, look.perWidgetBackgrounds, videoTrailing());
    const double trailing = preview::floatingTrailingPadding(
        hit, look.perWidgetBackgrounds, m_services.store.tessarineNotchBackground(), videoTrailing());
    const QSize viewSize = view ? view->size() : QSize();
    // Sized in device pixels and then marked with the ratio, so the copy stays sharp on dense
    // screens: at a ratio of 2, 80 by 26 takes 160 by 52 pixels and is still painted in logical
    // units.
    QPixmap pixmap(QSize(static_cast<int>(padding.leading + viewSize.width() + trailing), static_cast<int>(kItemHeight))
                   * devicePixelRatioF());
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap's content is undefined, and the corners outside the backing have to stay clear.
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the label.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), pixmap.deviceIndependentSize());
        painter.setPen(Qt::NoPen);
        if (look.draggedOnNotchShape) {
            painter.setBrush(Qt::black);
            painter.drawPath(notchShape(bounds, 15));
        } else if (look.draggedColor) {
            painter.setBrush(*look.draggedColor);
            painter.drawRoundedRect(bounds, look.cornerRadius, look.cornerRadius);
        }
        // Leaving out the window background keeps the view from covering the backing just painted.
        if (view)
            view->render(
                &painter,
                QPoint(static_cast<int>(padding.leading), (static_cast<int>(kItemHeight) - viewSize.height()) / 2),
                QRegion(), QWidget::DrawChildren);
    }
    m_floating->setPixmap(pixmap);
    m_floating->resize(pixmap.deviceIndependentSize().toSize());
    // layoutCells() does not place the dragged item, so its view would stay visible at the old
    // spot. It is hidden only after it has been rendered.
    if (view)
        view->hide();
    layoutCells();
}

void PreviewStrip::updateFloatingCopy()
{
    // layoutCells() calls this at its end, so the copy follows each drag step and disappears with
    // the first layout after the drag.
    if (m_draggingBarItemId.isEmpty()) {
        m_floating->hide();
        return;
    }
    // Centred under the pointer, at the height the item had.
    const QSize size = m_floating->size();
    // With the pointer at 200, a copy 80 wide has its left edge at 160.
    m_floating->move(static_cast<int>(m_dragFingerX - size.width() / 2.0),
                     static_cast<int>(m_dragAnchorFrame.center().y() - size.height() / 2.0));
    m_floating->show();
    // Views made later than the copy are stacked above it until it is raised.
    m_floating->raise();
}

void PreviewStrip::dragEnded()
{
    if (m_draggingBarItemId.isEmpty())
        return;
    // Worked out while the drag state is intact, as the next lines clear it. The index counts the
    // dragged item, which is what committedOrder() expects.
    const int t = preview::insertionIndex(previewedIds(), m_draggingBarItemId, m_itemFrames, m_dragFingerX);
    const QString dragged = m_draggingBarItemId;
    // Cleared before rebuild(), which would otherwise only lay out again and leave the dragged
    // view hidden.
    m_draggingBarItemId.clear();
    m_dragFingerX = 0;
    m_dragAnchorFrame = QRectF();
    // There is no order when the widget left the group during the drag; nothing is written then,
    // and rebuild() shows the group as it now stands.
    if (const auto order = preview::committedOrder(previewedIds(), dragged, t))
        m_services.focusGroups.setWidgetIds(*order, m_focusGroupId);
    rebuild();
}

void PreviewStrip::removeWidget(const QString& widgetId)
{
    // Nothing is rebuilt here: the strip relies on focusGroupsChanged, connected in the
    // constructor, to follow the change.
    m_services.focusGroups.removeWidget(widgetId, m_focusGroupId);
}

void PreviewStrip::mousePressEvent(QMouseEvent* event)
{
    // Only the point is noted; mouseMoveEvent() starts the drag once the pointer has gone far
    // enough, so a plain click leaves the order alone.
    if (event->button() == Qt::LeftButton)
        m_pressPoint = event->position();
}

void PreviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressPoint && (event->buttons() & Qt::LeftButton)) {
        // Across and down are added up, so 3 and 3 start a drag and 5 and 0 do not. Once it runs,
        // the distance is not asked again, and the item can be carried back to its start.
        if (!m_draggingBarItemId.isEmpty() || (event->position() - *m_pressPoint).manhattanLength() >= 6)
            dragChanged(*m_pressPoint, event->position());
        return;
    }
    // Moves without a button arrive here because mouse tracking is on.
    if (!itemAt(event->position()).isEmpty())
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void PreviewStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint.reset();
    dragEnded();
}

void PreviewStrip::leaveEvent(QEvent* event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

void PreviewStrip::contextMenuEvent(QContextMenuEvent* event)
{
    // The id is held as a copy, so it stays valid if the strip is rebuilt while the menu runs its
    // own event loop.
    const QString id = itemAt(event->pos());
    if (id.isEmpty())
        return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Remove"));
    // exec() returns null when the menu is closed without a choice, which does not match the
    // action.
    if (menu.exec(event->globalPos()) == remove)
        removeWidget(id);
}

} // namespace tessarine::configure

#include "moc_PreviewStrip.cpp"
