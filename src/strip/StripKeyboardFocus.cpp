/*
 * Runs a mode, on X11 only, in which the keyboard walks the strip and presses its items. enter
 * holds the strip open, filters the grab's focus notices and calls tryGrab, which retries on a
 * timer and, once it has the keyboard, installs the event filter, the connections and the click
 * catcher. eventFilter then feeds key presses to handleKey, which moves the ring through the list
 * from stops or presses the current one, and it follows popups that borrow the keyboard. leave
 * takes the mode down. The place is remembered by item name, so it outlasts rebuilt content and a
 * later enter.
 */
#include "strip/StripKeyboardFocus.h"

#include "platform/x11/ClickCatcher.h"
#include "platform/x11/GlobalHotKey.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripFocusRing.h"
#include "strip/StripItemActions.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcStripKeyboard, "tessarine.strip.keyboard", QtInfoMsg)

namespace tessarine::strip {

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Compares the whole window type, so a menu counts while a tool tip, whose type shares bits with
// Qt::Popup, does not.
bool isPopup(const QObject* object)
{
    return object->isWidgetType() && static_cast<const QWidget*>(object)->windowType() == Qt::Popup;
}

} // namespace

StripKeyboardFocus::StripKeyboardFocus(StripPanelController& controller, platform::WindowSystem* windows,
                                       QObject* parent)
    : QObject(parent), m_controller(controller), m_windows(windows)
{
    m_grabTimer.setSingleShot(true);
    m_grabTimer.setInterval(kGrabRetryMs);
    connect(&m_grabTimer, &QTimer::timeout, this, &StripKeyboardFocus::tryGrab);
}

// leave calls the controller when the mode is on or being entered, so the controller must outlive
// this object.
StripKeyboardFocus::~StripKeyboardFocus()
{
    leave();
}

bool StripKeyboardFocus::registerHotKey()
{
    // The keyboard mode itself grabs the keyboard through X11: pointing the user at a shortcut for
    // "tessarine --focus-strip" would only lead to a grab that cannot happen either.
    if (!onX11()) {
        qCWarning(lcStripKeyboard) << "Control-Alt-Space and the strip's keyboard mode need an X11 session "
                                      "(XWayland), which this session does not have";
        return false;
    }
    // Made and connected once, then kept: a second connection would run toggle twice for one press
    // and cancel it out.
    if (!m_hotKey) {
        m_hotKey = std::make_unique<platform::GlobalHotKey>();
        connect(m_hotKey.get(), &platform::GlobalHotKey::pressed, this, [this] { toggle(); });
    }
    return m_hotKey->registerSpace(kHotKeyModifiers, QStringLiteral("Control-Alt-Space"),
                                   QStringLiteral("tessarine --focus-strip"));
}

void StripKeyboardFocus::unregisterHotKey()
{
    if (m_hotKey)
        m_hotKey->unregister();
}

bool StripKeyboardFocus::isHotKeyRegistered() const
{
    return m_hotKey && m_hotKey->isRegistered();
}

// A grab still being tried counts as on, so a second press of the hot key calls the attempt off.
void StripKeyboardFocus::toggle()
{
    if (m_active || isEntering())
        leave();
    else
        enter();
}

// The checks come before any side effect, so a refused call changes nothing. Once the strip is
// held open, the hold is released by tryGrab when it gives up, or by leave.
void StripKeyboardFocus::enter()
{
    if (m_active || isEntering())
        return;
    if (!m_controller.panel() || !m_controller.stripView()) {
        qCInfo(lcStripKeyboard) << "There is no strip to give the keyboard to";
        return;
    }
    if (!onX11()) {
        qCWarning(lcStripKeyboard) << "The strip cannot take the keyboard without an X11 session (XWayland)";
        return;
    }
    m_controller.setHeldOpen(true);
    // Noted before the grab so that the activeWindowChanged handler can tell a repeat of the same
    // window from a change.
    m_previousWindow = m_windows ? m_windows->activeWindow() : 0;
    // The grab sends the strip's window a focus notice, which the toolkit would take for the window
    // coming forward (and then try to give it back the focus it never had): the notices of grabbing are
    // not passed on.
    m_panelWindow = m_controller.panel()->winId();
    if (!m_nativeFilterInstalled) {
        qApp->installNativeEventFilter(this);
        m_nativeFilterInstalled = true;
    }
    m_grabAttempts = 0;
    tryGrab();
}

void StripKeyboardFocus::tryGrab()
{
    if (grabKeyboard()) {
        m_grabTimer.stop();
        // When a popover has closed, the mode is already set up and only the grab was wanted;
        // going on would connect the signals a second time.
        if (m_active)
            return;
        m_active = true;
        qApp->installEventFilter(this);
        if (StripView* view = m_controller.stripView())
            m_rebuiltConnection = connect(view, &StripView::contentRebuilt, this, &StripKeyboardFocus::contentRebuilt);
        if (m_windows) {
            m_windowConnection =
                connect(m_windows, &platform::WindowSystem::activeWindowChanged, this, [this](platform::WindowId id) {
                    if (id != m_previousWindow)
                        leave();
                });
        }
        // A click anywhere but on the strip ends the mode, as it closes a menu.
        QWidget* panel = m_controller.panel();
        if (QScreen* screen = panel->screen()) {
            m_catcher = std::make_unique<platform::ClickCatcher>();
            connect(m_catcher.get(), &platform::ClickCatcher::clicked, this, &StripKeyboardFocus::leave);
            // The catcher is shown over the panel's whole screen; without this order, clicks on
            // the strip could land on it and end the mode.
            if (m_catcher->show(screen->geometry(), screen->devicePixelRatio()))
                m_catcher->keepBelow({panel->windowHandle()});
        }
        const QList<Stop> all = stops();
        moveTo(std::max(0, indexOfCurrent(all)));
        emit activeChanged(true);
        return;
    }
    // The program that asked (a tray menu, a desktop shortcut) may hold the keyboard until its key or
    // button is released.
    if (++m_grabAttempts * kGrabRetryMs < kGrabPatienceMs && m_controller.panel()) {
        // Waiting is counted in attempts: after n failures, n x kGrabRetryMs has passed, and the
        // retries go on while that is below kGrabPatienceMs.
        m_grabTimer.start();
        return;
    }
    qCWarning(lcStripKeyboard) << "Another program holds the keyboard; the strip could not take it";
    m_controller.setHeldOpen(false);
    removeNativeFilter();
}

// X11 refuses a grab for a window that is not viewable yet, so an unexposed panel counts as a
// failed attempt, which the callers answer with the retry timer.
bool StripKeyboardFocus::grabKeyboard()
{
    QWidget* panel = m_controller.panel();
    if (!panel || !panel->isVisible())
        return false;
    QWindow* window = panel->windowHandle();
    m_grabbed = window && window->isExposed() && window->setKeyboardGrabEnabled(true);
    return m_grabbed;
}

void StripKeyboardFocus::releaseKeyboard()
{
    // A popover or menu that is open holds the keyboard itself now; letting go would take it from it.
    if (m_grabbed && !QApplication::activePopupWidget()) {
        if (QWidget* panel = m_controller.panel(); panel && panel->windowHandle())
            panel->windowHandle()->setKeyboardGrabEnabled(false);
    }
    m_grabbed = false;
}

void StripKeyboardFocus::leave()
{
    // Both are noted before the timer stops and the flags change, because the branches below
    // depend on how things stood at the call.
    const bool wasActive = m_active;
    const bool wasEntering = isEntering();
    m_grabTimer.stop();
    removeNativeFilter();
    if (!wasActive) {
        if (wasEntering)
            m_controller.setHeldOpen(false);
        return;
    }
    // Cleared first, so that a call coming back into leave or eventFilter during the steps below
    // finds the mode over.
    m_active = false;
    qApp->removeEventFilter(this);
    disconnect(m_rebuiltConnection);
    disconnect(m_windowConnection);
    // Only the ring goes; m_currentName stays, so the next enter starts at this item again.
    showRing(false);
    releaseKeyboard();
    if (m_catcher)
        m_catcher->hide();
    m_catcher.reset();
    m_popupOpen = false;
    m_controller.setHeldOpen(false);
    emit activeChanged(false);
}

// Also reached from the destructor, when the application object may already be gone, hence the
// check of the instance.
void StripKeyboardFocus::removeNativeFilter()
{
    if (m_nativeFilterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_nativeFilterInstalled = false;
}

bool StripKeyboardFocus::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client through SendEvent: 0x89 and 0x09 are both a
    // focus in.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
        return false;
    // Focus in and out events share one layout.
    auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
    return focus->event == m_panelWindow
           && (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB
               || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED);
}

// Built afresh on each call, because items and controls can change between keys. The stops of one
// item lie next to each other, which indexOfCurrent and moveTo rely on. A plain item and one with
// three controls give four stops.
QList<StripKeyboardFocus::Stop> StripKeyboardFocus::stops() const
{
    QList<Stop> all;
    StripView* view = m_controller.stripView();
    if (!view)
        return all;
    for (QWidget* item : view->keyboardOrder()) {
        if (item->width() <= 0 || item->height() <= 0)
            continue;
        // An item made of several controls (the quick controls, the git row, the video remote) is
        // several stops; an item with one control or none is one.
        const QList<StripItemControl> controls =
            qobject_cast<MagnifiableItem*>(item) ? stripItemControls(item) : QList<StripItemControl>();
        if (controls.size() < 2) {
            all.append(Stop{item, {}});
            continue;
        }
        for (const StripItemControl& control : controls)
            all.append(Stop{item, control});
    }
    return all;
}

// Finds the remembered place by item name and by position within the item. With the item's stops
// at 4, 5 and 6 and control 2 remembered, the answer is 6; if only 4 and 5 are left, it falls back
// to 4. -1 means the item is gone.
int StripKeyboardFocus::indexOfCurrent(const QList<Stop>& all) const
{
    int sameItem = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].item->objectName() != m_currentName)
            continue;
        if (sameItem < 0)
            sameItem = i;
        if (m_currentControlIndex < 0 || i - sameItem == m_currentControlIndex)
            return i;
    }
    return sameItem;
}

QWidget* StripKeyboardFocus::currentItem() const
{
    return m_active ? m_current.data() : nullptr;
}

// Looks the control up again instead of keeping it, so its rectangle is the present one. Empty
// when the mode is off, the stop is a whole item or the control has gone.
StripItemControl StripKeyboardFocus::currentControl() const
{
    if (!m_active || !m_currentControl)
        return {};
    const QList<StripItemControl> controls = stripItemControls(m_current);
    for (const StripItemControl& control : controls) {
        if (control.widget == m_currentControl && control.painted == m_currentPainted)
            return control;
    }
    return {};
}

// Works on the current members, so moveTo takes the ring off before it changes them and puts it on
// afterwards.
void StripKeyboardFocus::showRing(bool shown)
{
    if (!m_current)
        return;
    if (m_currentControl) {
        const StripItemControl control = currentControl();
        // A painted control's ring goes around its place in the view that paints it.
        StripFocusRing::set(m_currentControl, shown, m_currentPainted >= 0 ? control.rect : QRect());
        return;
    }
    if (auto* magnifiable = qobject_cast<MagnifiableItem*>(m_current.data()))
        magnifiable->setKeyboardCurrent(shown);
    else
        StripFocusRing::set(m_current, shown);
}

void StripKeyboardFocus::moveTo(int index)
{
    const QList<Stop> all = stops();
    showRing(false);
    if (all.isEmpty()) {
        // m_currentName is kept, so the item can be found again once the strip has filled.
        m_current = nullptr;
        m_currentControl = nullptr;
        return;
    }
    // Wraps at both ends. C++ keeps the sign of a remainder, hence the addition: with 5 stops, -1
    // becomes 4 and 5 becomes 0.
    index = ((index % int(all.size())) + int(all.size())) % int(all.size());
    const Stop& stop = all[index];
    m_current = stop.item;
    m_currentControl = stop.control.widget;
    m_currentPainted = stop.control.painted;
    m_currentIndex = index;
    m_currentName = stop.item->objectName();
    // The place is stored relative to the item's first stop, so it stays right when items before
    // it come or go: index 6 in an item starting at 4 is stored as 2.
    int first = index;
    while (first > 0 && all[first - 1].item == stop.item)
        --first;
    m_currentControlIndex = stop.control.widget ? index - first : -1;
    showRing(true);
    // A screen reader says what the ring moved to.
    QAccessibleEvent focus(m_currentControl && m_currentPainted < 0 ? m_currentControl.data() : m_current.data(),
                           QAccessible::Focus);
    // A painted control has no widget of its own, so for one the event names the item that holds
    // it.
    QAccessible::updateAccessibility(&focus);
}

void StripKeyboardFocus::moveBy(int step)
{
    const QList<Stop> all = stops();
    const int at = indexOfCurrent(all);
    moveTo((at < 0 ? m_currentIndex : at) + step);
}

// Returns to the same item or, when it is gone, to the old index held within the list: index 7
// with 5 stops left becomes 4. An empty list gives -1, and moveTo returns before using it.
void StripKeyboardFocus::contentRebuilt()
{
    const QList<Stop> all = stops();
    const int at = indexOfCurrent(all);
    moveTo(at >= 0 ? at : std::min(m_currentIndex, int(all.size()) - 1));
}

void StripKeyboardFocus::pressCurrent(Qt::MouseButton button)
{
    QWidget* item = currentItem();
    if (!item)
        return;
    // The press arrives at eventFilter as a mouse event; the flag tells it from the user's own
    // click, which would end the mode.
    m_pressing = true;
    // The right button goes to the whole item even when the ring is on one of its controls.
    if (m_currentControl && button == Qt::LeftButton)
        pressStripItemControl(currentControl());
    else
        pressStripItem(item, button);
    m_pressing = false;
}

void StripKeyboardFocus::handleKey(QKeyEvent* event)
{
    StripView* view = m_controller.stripView();
    const TessarineBarPosition position = view ? view->metrics().settings.barPosition : TessarineBarPosition::top;
    const bool vertical = settings::isVertical(position);
    // A right strip is the row turned so that its first item is at the bottom.
    const int down = position == TessarineBarPosition::right ? -1 : 1;
    switch (event->key()) {
    case Qt::Key_Escape:
        leave();
        break;
    case Qt::Key_Tab:
        moveBy(1);
        break;
    case Qt::Key_Backtab:
        moveBy(-1);
        break;
    case Qt::Key_Right:
        if (!vertical)
            moveBy(1);
        break;
    case Qt::Key_Left:
        if (!vertical)
            moveBy(-1);
        break;
    // On a right strip down is -1, so this key goes to the previous stop, the one shown below.
    case Qt::Key_Down:
        if (vertical)
            moveBy(down);
        break;
    case Qt::Key_Up:
        if (vertical)
            moveBy(-down);
        break;
    case Qt::Key_Home:
        moveTo(0);
        break;
    case Qt::Key_End:
        // moveTo wraps -1 round to the last stop.
        moveTo(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        pressCurrent(Qt::LeftButton);
        break;
    case Qt::Key_Menu:
        pressCurrent(Qt::RightButton);
        break;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier)
            pressCurrent(Qt::RightButton);
        break;
    default:
        break;
    }
}

void StripKeyboardFocus::focusFirstControl(QWidget* popup)
{
    if (!popup || popup->focusWidget())
        return;
    // The focus chain is a ring, so the walk ends on coming back to the popup; if no control
    // accepts focus by Tab, nothing changes.
    for (QWidget* w = popup->nextInFocusChain(); w && w != popup; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(popup) && popup->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Runs after a popup hides and does nothing while another is still open, whose own hide calls it
// again. A popup closed by key gives the keyboard back to the strip.
void StripKeyboardFocus::popupClosed()
{
    if (!m_active || !m_popupOpen || QApplication::activePopupWidget())
        return;
    m_popupOpen = false;
    // Closed with the pointer: the user has moved on to the mouse.
    if (m_pressedInPopup) {
        leave();
        return;
    }
    // The popover took the keyboard and let it go when it closed; the strip asks for it again.
    m_grabAttempts = 0;
    // If the keyboard is not free yet, tryGrab goes on from the timer; with m_active set, it stops
    // as soon as the grab is back.
    if (!grabKeyboard())
        m_grabTimer.start();
    showRing(true);
}

bool StripKeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A popover or menu opened from the strip has the keys until it closes.
        if (m_popupOpen || QApplication::activePopupWidget() || !event->spontaneous())
            return false;
        // Qt offers a key as ShortcutOverride before KeyPress. Acting on the press alone handles
        // it once, and accepting the override keeps application shortcuts from firing.
        if (event->type() == QEvent::KeyPress)
            handleKey(static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_pressing)
            return false;
        if (m_popupOpen) {
            // popupClosed reads this and ends the mode instead of taking the keyboard back.
            m_pressedInPopup = true;
            return false;
        }
        // The user took the mouse: the press goes on, the keyboard goes back.
        QTimer::singleShot(0, this, &StripKeyboardFocus::leave);
        return false;
    case QEvent::Show:
        // A submenu shown while a popup is open is passed over, so it does not clear
        // m_pressedInPopup.
        if (isPopup(watched) && !m_popupOpen) {
            m_popupOpen = true;
            m_pressedInPopup = false;
            // The popover's controls take the keys; the first of them has the focus.
            const QPointer<QWidget> popup(static_cast<QWidget*>(watched));
            // Deferred until the show has finished; if the popup is deleted by then, the QPointer
            // is null and focusFirstControl returns.
            QTimer::singleShot(0, this, [this, popup] { focusFirstControl(popup); });
        }
        return false;
    case QEvent::Hide:
        if (isPopup(watched))
            QTimer::singleShot(0, this, &StripKeyboardFocus::popupClosed);
        return false;
    default:
        return false;
    }
}

} // namespace tessarine::strip

#include "moc_StripKeyboardFocus.cpp"
