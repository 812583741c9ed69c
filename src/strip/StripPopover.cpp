#include "strip/StripPopover.h"

#include "platform/x11/X11Connection.h"
#include "strip/ItemPressFilter.h"
#include "strip/StripFocusRing.h"
#include "strip/TextStyle.h"

#include <QApplication>

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace tessarine::strip {

namespace {

constexpr int kArrow = 8;
constexpr int kMargin = 4;
constexpr double kCornerRadius = 10;

QPalette darkPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, QColor(38, 38, 40));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(28, 28, 30));
    palette.setColor(QPalette::AlternateBase, QColor(48, 48, 50));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::ButtonText, Qt::white);
    // Labels in the secondary role and painted secondary text share one shade.
    palette.setColor(QPalette::PlaceholderText, textShade(palette, TextShade::secondary));
    // Disabled controls read as disabled on the dark ground too, not in the light look's greys.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 124));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(48, 48, 50));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(34, 34, 36));
    return palette;
}

} // namespace

namespace {

// `area` of `widget` on the screen, also through the turned row of a vertical strip.
QRect globalRectOfArea(const QWidget* widget, const QRect& area)
{
    const QWidget* top = widget->window();
    if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
        const QRect inTop(widget->mapTo(top, area.topLeft()), area.size());
        const QRectF inScene = proxy->sceneTransform().mapRect(QRectF(inTop));
        const QList<QGraphicsView*> views = proxy->scene()->views();
        if (!views.isEmpty()) {
            QGraphicsView* view = views.first();
            const QRectF inViewport = view->viewportTransform().mapRect(inScene);
            return QRect(view->viewport()->mapToGlobal(inViewport.topLeft().toPoint()), inViewport.size().toSize());
        }
    }
    return QRect(widget->mapToGlobal(area.topLeft()), area.size());
}

} // namespace

QRect globalRectOf(const QWidget* widget)
{
    return globalRectOfArea(widget, widget->rect());
}

QRect globalVisibleRectOf(const QWidget* widget)
{
    QRect visible = widget->rect();
    QPoint offset;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        visible &= parent->rect().translated(-offset);
    }
    return globalRectOfArea(widget, visible.isEmpty() ? widget->rect() : visible);
}

QPoint globalPointOf(const QWidget* widget, QPoint point)
{
    const QWidget* top = widget->window();
    if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
        const QList<QGraphicsView*> views = proxy->scene()->views();
        if (!views.isEmpty()) {
            QGraphicsView* view = views.first();
            const QPointF inScene = proxy->sceneTransform().map(QPointF(widget->mapTo(top, point)));
            return view->viewport()->mapToGlobal(view->viewportTransform().map(inScene).toPoint());
        }
    }
    return widget->mapToGlobal(point);
}

QRect globalWindowRectOf(const QWidget* widget)
{
    const QWidget* top = widget->window();
    if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
        const QList<QGraphicsView*> views = proxy->scene()->views();
        if (!views.isEmpty())
            top = views.first()->window();
    }
    return QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
}

StripPopover::StripPopover(QWidget* content, QSize contentSize, bool forceDark, QRect anchorRect, QRect stripRect)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_contentSize(contentSize)
    , m_anchorRect(anchorRect)
    , m_stripRect(stripRect)
{
    setObjectName(QStringLiteral("stripPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    const platform::X11Connection* x = platform::X11Connection::forApplication();
    m_cutToShape = x && !x->compositorActive();
    if (forceDark)
        setPalette(darkPalette(palette()));
    keepSecondaryTextReadable();
    replaceContent(content);
    StripFocusRing::followKeyboardFocus();
}

StripPopover::~StripPopover() = default;

void StripPopover::replaceContent(QWidget* content)
{
    if (m_scroller && m_scroller->widget())
        m_scroller->takeWidget();
    if (m_content && m_content != content)
        m_content->deleteLater();
    m_content = content;
    if (!content)
        return;
    if (m_scroller) {
        m_scroller->setWidget(content);
    } else {
        content->setParent(this);
        content->setGeometry(contentRect());
    }
    content->installEventFilter(this);
    clipContent();
    content->show();
}

QWidget* StripPopover::contentHolder() const
{
    return m_scroller ? static_cast<QWidget*>(m_scroller) : m_content.data();
}

QSize StripPopover::shownContentSize() const
{
    return m_room.isValid() ? m_contentSize.boundedTo(m_room) : m_contentSize;
}

QSize StripPopover::roomOnScreen(const QRect& area, Edge edge) const
{
    const int across = area.width() - 2 * kMargin;
    const int along = area.height() - 2 * kMargin;
    switch (edge) {
    case Edge::below:
        return {across, area.bottom() - m_anchorRect.bottom() - kArrow - kMargin};
    case Edge::above:
        return {across, m_anchorRect.top() - area.top() - kArrow - kMargin};
    case Edge::right:
        return {area.right() - m_anchorRect.right() - kArrow - kMargin, along};
    case Edge::left:
        return {m_anchorRect.left() - area.left() - kArrow - kMargin, along};
    }
    return area.size();
}

void StripPopover::scrollWhenLarger(QSize shown)
{
    if (m_scroller || shown == m_contentSize || !m_content)
        return;
    // The content keeps the size it asked for and scrolls in the room there is; the scroll area takes
    // its place in the popover, see-through so the popover's body still shows.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("stripPopoverScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    m_content->clearMask();
    // A content laid out by a layout narrows down to its layout's minimum and scrolls below it; one
    // placed by hand keeps its size.
    if (!m_content->layout())
        m_content->setMinimumSize(m_contentSize.boundedTo(m_content->maximumSize()));
    m_scroller = scroller;
    scroller->installEventFilter(this);
    scroller->setWidget(m_content);
    scroller->setGeometry(contentRect());
    scroller->show();
    m_content->show();
}

QRect StripPopover::contentRect() const
{
    QRect r = rect();
    switch (m_edge) {
    case Edge::below:
        r.setTop(r.top() + kArrow);
        break;
    case Edge::above:
        r.setBottom(r.bottom() - kArrow);
        break;
    case Edge::right:
        r.setLeft(r.left() + kArrow);
        break;
    case Edge::left:
        r.setRight(r.right() - kArrow);
        break;
    }
    return r;
}

void StripPopover::setContentSize(QSize size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    if (!isVisible())
        return;
    size = shownContentSize();
    scrollWhenLarger(size);
    if (m_scroller && m_content && !m_content->layout())
        m_content->setMinimumSize(m_contentSize.boundedTo(m_content->maximumSize()));
    // Keep the side that faces the anchor where it is.
    QRect frame = geometry();
    const bool sideways = m_edge == Edge::right || m_edge == Edge::left;
    const QSize outer =
        sideways ? QSize(size.width() + kArrow, size.height()) : QSize(size.width(), size.height() + kArrow);
    QRect next(frame.topLeft(), outer);
    switch (m_edge) {
    case Edge::below:
        next.moveLeft(frame.center().x() - outer.width() / 2);
        break;
    case Edge::above:
        next.moveLeft(frame.center().x() - outer.width() / 2);
        next.moveBottom(frame.bottom());
        break;
    case Edge::right:
        next.moveTop(frame.center().y() - outer.height() / 2);
        break;
    case Edge::left:
        next.moveTop(frame.center().y() - outer.height() / 2);
        next.moveRight(frame.right());
        break;
    }
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        next.moveLeft(std::clamp(next.left(), area.left() + kMargin,
                                 std::max(area.left() + kMargin, area.right() - next.width() - kMargin)));
        next.moveTop(std::clamp(next.top(), area.top(), std::max(area.top(), area.bottom() - next.height())));
    }
    setGeometry(next);
    update();
}

void StripPopover::present()
{
    place();
    show();
}

void StripPopover::setAnchor(QRect anchorRect, QRect stripRect)
{
    if (anchorRect == m_anchorRect && stripRect == m_stripRect)
        return;
    m_anchorRect = anchorRect;
    m_stripRect = stripRect;
    if (!isVisible())
        return;
    place();
    if (QWidget* holder = contentHolder()) {
        holder->setGeometry(contentRect());
        clipContent();
    }
    update();
}

void StripPopover::place()
{
    const QScreen* screen = QGuiApplication::screenAt(m_anchorRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // Towards the middle of the screen from the strip: below an item at the top, above one at the
    // bottom, beside one on a left or right strip, never over the strip.
    const QRect strip = m_stripRect.isEmpty() ? m_anchorRect : m_stripRect;
    const bool vertical = strip.height() > strip.width();
    if (vertical)
        m_edge = strip.center().x() <= area.center().x() ? Edge::right : Edge::left;
    else
        m_edge = strip.center().y() <= area.center().y() ? Edge::below : Edge::above;
    m_room = roomOnScreen(area, m_edge).expandedTo(QSize(1, 1));
    const QSize shown = shownContentSize();
    scrollWhenLarger(shown);
    const int w = shown.width();
    const int h = shown.height();
    QRect frame;
    if (vertical) {
        const bool right = m_edge == Edge::right;
        frame = QRect(0, 0, w + kArrow, h);
        frame.moveTop(m_anchorRect.center().y() - h / 2);
        frame.moveLeft(right ? m_anchorRect.right() + 1 : m_anchorRect.left() - frame.width());
    } else {
        const bool below = m_edge == Edge::below;
        frame = QRect(0, 0, w, h + kArrow);
        frame.moveLeft(m_anchorRect.center().x() - w / 2);
        frame.moveTop(below ? m_anchorRect.bottom() + 1 : m_anchorRect.top() - frame.height());
    }
    frame.moveLeft(std::clamp(frame.left(), area.left() + kMargin,
                              std::max(area.left() + kMargin, area.right() - frame.width() - kMargin)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    setGeometry(frame);
    updateWindowShape();
}

void StripPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (QWidget* holder = contentHolder()) {
        holder->setGeometry(contentRect());
        clipContent();
    }
    updateWindowShape();
}

void StripPopover::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The arrow follows the anchor, whose place in the window changes with the window's.
    updateWindowShape();
}

void StripPopover::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        keepSecondaryTextReadable();
}

void StripPopover::keepSecondaryTextReadable()
{
    // Hints, empty states and fields' placeholders are in the secondary role, which a desktop's palette
    // may fill with a grey that reads under 4.5:1 on the popover. The ladder's secondary shade of the
    // popover's own text colour reads in either look, and is taken again when the look changes.
    const QColor secondary = textShade(palette(), TextShade::secondary);
    if (palette().color(QPalette::PlaceholderText) == secondary)
        return;
    QPalette readable = palette();
    readable.setColor(QPalette::PlaceholderText, secondary);
    setPalette(readable);
}

bool StripPopover::eventFilter(QObject* watched, QEvent* event)
{
    // A content that sizes itself (a fixed-size layout whose text grew from "Loading…" to a reason of
    // three lines) is clipped to the size it has now, not the one it had when the popover opened.
    if (event->type() == QEvent::Resize && watched == contentHolder())
        clipContent();
    return QWidget::eventFilter(watched, event);
}

void StripPopover::clipContent()
{
    // A content that fills its own background (a scroll area, a list) would draw square corners over
    // the rounded body.
    QWidget* holder = contentHolder();
    if (!holder)
        return;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(holder->size())), kCornerRadius, kCornerRadius);
    holder->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

QPainterPath StripPopover::shape() const
{
    const QRectF body = QRectF(contentRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kCornerRadius, kCornerRadius);
    const QPoint anchor = mapFromGlobal(m_anchorRect.center());
    QPolygonF arrow;
    switch (m_edge) {
    case Edge::below: {
        const double x = std::clamp<double>(anchor.x(), body.left() + 16, body.right() - 16);
        arrow << QPointF(x - kArrow, body.top() + 1) << QPointF(x, 0) << QPointF(x + kArrow, body.top() + 1);
        break;
    }
    case Edge::above: {
        const double x = std::clamp<double>(anchor.x(), body.left() + 16, body.right() - 16);
        arrow << QPointF(x - kArrow, body.bottom() - 1) << QPointF(x, height())
              << QPointF(x + kArrow, body.bottom() - 1);
        break;
    }
    case Edge::right: {
        const double y = std::clamp<double>(anchor.y(), body.top() + 16, body.bottom() - 16);
        arrow << QPointF(body.left() + 1, y - kArrow) << QPointF(0, y) << QPointF(body.left() + 1, y + kArrow);
        break;
    }
    case Edge::left: {
        const double y = std::clamp<double>(anchor.y(), body.top() + 16, body.bottom() - 16);
        arrow << QPointF(body.right() - 1, y - kArrow) << QPointF(width(), y) << QPointF(body.right() - 1, y + kArrow);
        break;
    }
    }
    path.addPolygon(arrow);
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

void StripPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape();
    painter.fillPath(path, palette().color(QPalette::Window));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12), 1));
    painter.drawPath(path);
}

void StripPopover::updateWindowShape()
{
    // Without a compositor the see-through corners and the sides of the arrow would show black: the
    // window is cut to the rounded body and its arrow instead.
    if (m_cutToShape)
        setMask(QRegion(shape().toFillPolygon().toPolygon(), Qt::WindingFill));
}

void StripPopover::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint())) {
        // A press outside closes the popover and then acts where it landed, as a click beside a
        // transient popover does: right-clicking another strip item opens that item's popover. Qt
        // replays such presses on some platforms only (not on X11), so the popover always replays
        // it itself. A press on its own item is not replayed: it only closes, never reopens, unless
        // the item's press filter hands that part of the item on (another folder of one item).
        const QPoint global = event->globalPosition().toPoint();
        const auto filter = property(kItemPressFilterProperty).value<ItemPressFilter>();
        const bool kept = m_anchorRect.contains(global) && (!filter || filter(global, event->button()));
        setAttribute(Qt::WA_NoMouseReplay);
        close();
        if (!kept)
            replayPress(global, event->button(), event->buttons(), event->modifiers());
        return;
    }
    QWidget::mousePressEvent(event);
}

void StripPopover::replayPress(QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target == this || isAncestorOf(target))
        return;
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonPress, local, QPointF(global), button, buttons, modifiers));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(global), button,
                                                        buttons & ~button, modifiers));
}

void StripPopover::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && !m_closedEmitted) {
        m_closedEmitted = true;
        emit closed();
    }
}

} // namespace tessarine::strip

#include "moc_StripPopover.cpp"
