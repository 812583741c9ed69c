/*
 * Runs actions on right presses by filtering events, in two ways. RightClickOverlay installs
 * itself on one view and all the widgets below it, and follows children added later.
 * MenuBarRightClickOverlay filters the whole application, but only while it is visible, and claims
 * the right presses of its own window that fall inside its bounds.
 */
#include "strip/RightClickOverlay.h"

#include "strip/PopoverAnchor.h"
#include "strip/StripItemActions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QTimer>

namespace tessarine::strip {

namespace {
// Goes up and down together with each overlay's m_monitoring, so an overlay is counted once at
// most.
int g_installedMonitors = 0;
}

RightClickOverlay::RightClickOverlay(QWidget* view, std::function<void()> rightClick, std::function<void()> leftClick)
    : QObject(view), m_view(view), m_rightClick(std::move(rightClick)), m_leftClick(std::move(leftClick))
{
    setObjectName(QStringLiteral("rightClickOverlay"));
    watch(view);
    // What a screen reader was told of the view before it had a right-click action is told again, with it.
    if (qobject_cast<QAbstractButton*>(view)) {
        // Qt caches one interface per object; with this one deleted, the next query builds a new
        // one.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void RightClickOverlay::setActions(std::function<void()> rightClick, std::function<void()> leftClick)
{
    m_rightClick = std::move(rightClick);
    m_leftClick = std::move(leftClick);
}

// Walks the whole widget tree below the object. Installing the filter again on a watched object
// only moves it to the front, so a child that comes back does not run the action twice.
void RightClickOverlay::watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool RightClickOverlay::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // The child may still be under construction here, so only isWidgetType() is asked. Its own
        // children arrive later through the filter just installed on it.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(child);
        break;
    }
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click: it is swallowed too, but the
    // action runs only for the first.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (event->type() == QEvent::MouseButtonPress && m_rightClick)
                m_rightClick();
            return true;
        }
        if (mouse->button() == Qt::LeftButton && m_leftClick) {
            if (event->type() == QEvent::MouseButtonPress)
                m_leftClick();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        // The right press already ran the action; no second menu.
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QWidget* overlayRightClickHandler(QWidget* view, std::function<void()> rightClick, std::function<void()> leftClick)
{
    new RightClickOverlay(view, std::move(rightClick), std::move(leftClick));
    return view;
}

MenuBarRightClickOverlay::MenuBarRightClickOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuBarRightClickOverlay"));
    // Presses go to the widget underneath, and the application filter sees them on their way
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setDecorative(this);
}

MenuBarRightClickOverlay::~MenuBarRightClickOverlay()
{
    // A visible overlay can be destroyed while still counted, so the count is settled here.
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        --g_installedMonitors;
    }
}

int MenuBarRightClickOverlay::installedMonitorCount()
{
    return g_installedMonitors;
}

void MenuBarRightClickOverlay::updateMonitor()
{
    // Reinstalled on every move between windows, so exactly one monitor runs while in a window.
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        --g_installedMonitors;
        m_monitoring = false;
    }
    if (isVisible() && window()) {
        qApp->installEventFilter(this);
        ++g_installedMonitors;
        m_monitoring = true;
    }
}

bool MenuBarRightClickOverlay::event(QEvent* event)
{
    // isVisible() already gives the new state when Show and Hide arrive, so updateMonitor() can
    // rely on it.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        updateMonitor();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool MenuBarRightClickOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter also sees the press as it reaches the native window object, which is
    // not a widget; skipping that one leaves the delivery to the widget itself.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // A press in another window, such as a popup lying over this spot, is left to that window.
    if (!isVisible() || target->window() != window())
        return false;
    if (!globalRectOf(this).contains(mouse->globalPosition().toPoint()))
        return false;
    // The action runs after the press has been dealt with, and is dropped if the overlay is
    // destroyed first. The action is looked up only then, so one set in between is the one that
    // runs.
    QTimer::singleShot(0, this, [this] {
        if (m_onRightClick)
            m_onRightClick();
    });
    return true;
}

} // namespace tessarine::strip

#include "moc_RightClickOverlay.cpp"
