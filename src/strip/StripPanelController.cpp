/*
 * Keeps the strip's window on its screen edge and decides when it is visible. Settings, screen,
 * full-screen and pointer news arrive as notifications, signals or timer ticks; the pointer and
 * full-screen part ends in evaluateHotZone, which asks slideStripIn or slideStripOut to move the
 * panel. Those two share the hidden and sliding flags and a token that each new slide raises, so
 * the completion of a superseded slide does nothing. The reserved edge band is derived from the
 * same flags, so updateEdgeReservation has to run after they change. showStrip comes first:
 * without a panel the placing and sliding methods return early.
 */
#include "strip/StripPanelController.h"

#include "platform/x11/DockWindow.h"
#include "settings/SettingsNotifications.h"
#include "strip/StripDataSource.h"
#include "strip/StripEnvironment.h"
#include "strip/StripNotifications.h"
#include "strip/StripView.h"

#include <QEvent>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QWindow>

#include <cmath>

namespace tessarine::strip {

// Takes the first entry of screens(), so the order of that list decides where the strip lives. An
// empty list gives nullopt, which callers have to handle.
std::optional<QRect> StripEnvironment::targetScreen() const
{
    const QList<QRect> all = screens();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

// Picks the first listed screen that holds the pointer. A pointer outside all the rectangles falls
// back to targetScreen(), so the hot-zone checks still have a screen to measure against.
std::optional<QRect> StripEnvironment::screenUnderPointer() const
{
    const QPoint pointer = pointerPosition();
    for (const QRect& screen : screens()) {
        if (screen.contains(pointer))
            return screen;
    }
    return targetScreen();
}

StripPanel::StripPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stripPanel"));
    setWindowTitle(QStringLiteral("Tessarine strip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt shows tooltips only in active windows by default, and this window is shown without being
    // activated.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    platform::makeDockWindow(this);
}

void StripPanel::setAboveFullScreen(bool above)
{
    if (m_aboveFullScreen == above)
        return;
    const bool wasVisible = isVisible();
    // A window's managed or unmanaged kind can only change while it is off screen.
    if (wasVisible)
        hide();
    m_aboveFullScreen = above;
    // An existing native window gets the flag directly, because QWidget::setWindowFlag would go
    // through setParent. Before there is one, the widget's flags are what it will be created with.
    if (windowHandle())
        windowHandle()->setFlag(Qt::BypassWindowManagerHint, above);
    else
        setWindowFlag(Qt::BypassWindowManagerHint, above);
    if (wasVisible) {
        show();
        raise();
    }
}

// The value is kept even while there is no native window to carry it; event() writes it out once a
// window id arrives. An equal value returns early and costs no property write.
void StripPanel::setEdgeReservation(const std::optional<platform::EdgeReservation>& reservation)
{
    if (m_reservation == reservation)
        return;
    m_reservation = reservation;
    if (windowHandle())
        platform::setEdgeReservation(windowHandle(), m_reservation);
}

bool StripPanel::event(QEvent* event)
{
    // A new native window carries no properties yet.
    if (event->type() == QEvent::WinIdChange && windowHandle() && m_reservation)
        platform::setEdgeReservation(windowHandle(), m_reservation);
    return QWidget::event(event);
}

namespace {

// Rounds position and size separately, so the pixel size does not depend on where the frame sits:
// x 10.5 with width 30.4 becomes 11 and 30.
QRect toPixels(const QRectF& frame)
{
    return QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(frame.width())),
                 int(std::lround(frame.height())));
}

platform::ScreenEdge edgeOf(TessarineBarPosition position)
{
    switch (position) {
    case TessarineBarPosition::bottom:
        return platform::ScreenEdge::bottom;
    case TessarineBarPosition::left:
        return platform::ScreenEdge::left;
    case TessarineBarPosition::right:
        return platform::ScreenEdge::right;
    // Top leaves the switch and shares the final return, which also covers a value outside the
    // enumeration.
    case TessarineBarPosition::top:
        break;
    }
    return platform::ScreenEdge::top;
}

} // namespace

// Only wires the timers and the pointer signal; nothing is started or shown until showStrip. The
// source, environment and notification centre are held by reference and must outlive the
// controller.
StripPanelController::StripPanelController(StripDataSource& source, StripEnvironment& environment,
                                           platform::NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_source(source), m_environment(environment), m_notifications(notifications)
{
    m_mouseCheckTimer.setInterval(kPollMs);
    connect(&m_mouseCheckTimer, &QTimer::timeout, this, [this] {
        relaxPointerTimer(m_mouseCheckTimer);
        checkAutoHide();
    });
    m_fullscreenHotZonePollTimer.setInterval(kPollMs);
    connect(&m_fullscreenHotZonePollTimer, &QTimer::timeout, this, [this] {
        relaxPointerTimer(m_fullscreenHotZonePollTimer);
        fullscreenHotZoneStep();
    });
    // Where the desktop reports the pointer's news for the hot zones (warped pointers included), a
    // check follows it by at most one poll interval, and nothing runs while there is none.
    connect(&m_environment, &StripEnvironment::pointerMoved, this, [this] {
        for (auto [watching, timer] : {std::pair{m_autoHideWatching, &m_mouseCheckTimer},
                                       std::pair{m_hotZoneWatching, &m_fullscreenHotZonePollTimer}}) {
            // A timer already due within 50 ms is left alone. Restarting it on each move would
            // push the check back for as long as the pointer keeps moving.
            if (watching && (!timer->isActive() || timer->remainingTime() > kPollMs))
                timer->start(kPollMs);
        }
    });
    m_stripShowDelayTimer.setSingleShot(true);
    m_stripShowDelayTimer.setInterval(kShowDelayMs);
    connect(&m_stripShowDelayTimer, &QTimer::timeout, this, &StripPanelController::stripShowDelayFired);
}

StripPanelController::~StripPanelController()
{
    tearDownStrip();
}

StripView* StripPanelController::stripView() const
{
    return m_view;
}

StripSettings StripPanelController::settings() const
{
    return m_source.settings();
}

QRectF StripPanelController::panelFrame(const QRect& screen, bool hidden) const
{
    return strip::panelFrame(settings(), QRectF(screen), m_stripContentHeight, m_dockContentWidth, hidden);
}

// Does nothing while a panel exists. After tearDownStrip it may be called again and builds a new
// panel and view.
void StripPanelController::showStrip()
{
    if (m_panel)
        return;
    const StripSettings s = settings();
    // With no screen the strip gets a provisional 1920 by 1080 basis and is not placed; the
    // screensChanged handler reframes it later.
    const QRect main = m_environment.targetScreen().value_or(QRect(0, 0, 1920, 1080));

    auto* panel = new StripPanel();
    auto* view = new StripView(m_source, m_notifications, panel, m_environment.darkAppearance().value_or(true));
    view->setMainScreenSize(main.size());
    view->setOpaqueBackdrop(!m_environment.compositorActive());
    QSize initial;
    if (settings::isVertical(s.barPosition))
        initial = QSize(int(m_stripContentHeight), main.height());
    else
        initial = QSize(isDockLayout(s) ? int(m_dockContentWidth) : main.width(), int(m_stripContentHeight));
    panel->resize(initial);
    view->setGeometry(QRect(QPoint(0, 0), initial));

    // The size report arrives as soon as the view comes on screen, so listen before showing.
    m_stripLayoutObserver = m_notifications.addObserver(
        tessarineMenuBarStripLayoutChanged,
        [this](const platform::Notification& notification) { applyStripLayout(notification.userInfo); });
    // m_view is still null here, so this call only posts the appearance notification. The call
    // after the members are set hands the look to the view, and the unchanged key keeps it from
    // posting twice.
    syncMenuBarAppearance();
    m_panel = panel;
    m_view = view;
    syncMenuBarAppearance();

    if (const auto screen = m_environment.targetScreen()) {
        sizeHostingView(*screen);
        setPanelFrame(panelFrame(*screen, false));
    }
    orderFront();

    // These observers live as long as the controller and survive tearDownStrip, so a second
    // showStrip must not add them again or each change would be handled twice.
    if (!m_observersRegistered) {
        m_observersRegistered = true;
        const auto reframeAndApply = [this] {
            reframePanel();
            applyAutoHide();
        };
        m_processObservers.push_back(
            m_notifications.addObserver(settings::tessarineSettingsDidChange,
                                        [reframeAndApply](const platform::Notification&) { reframeAndApply(); }));
        m_environmentConnections.push_back(
            connect(&m_environment, &StripEnvironment::screensChanged, this, reframeAndApply));
        m_processObservers.push_back(m_notifications.addObserver(settings::tessarineWidgetSettingsDidChange,
                                                                 [this](const platform::Notification&) {
                                                                     // reframePanel uses the shown frame and orderFront
                                                                     // shows the window, so together they would bring a
                                                                     // slid-out strip back with the pointer elsewhere.
                                                                     if (settings().autoHide)
                                                                         return;
                                                                     reframePanel();
                                                                     orderFront();
                                                                 }));
        m_environmentConnections.push_back(connect(&m_environment, &StripEnvironment::applicationBecameActive, this,
                                                   &StripPanelController::syncMenuBarAppearance));
        m_environmentConnections.push_back(connect(&m_environment, &StripEnvironment::appearanceChanged, this,
                                                   &StripPanelController::syncMenuBarAppearance));
        m_environmentConnections.push_back(connect(&m_environment, &StripEnvironment::compositorChanged, this, [this] {
            if (m_view)
                m_view->setOpaqueBackdrop(!m_environment.compositorActive());
        }));
    }

    applyAutoHide();
    startFullscreenMonitoring();
    // Monitoring reports only later changes, so a window that is already full screen has to be
    // picked up by hand once.
    applyFullscreenState();
}

// Also run by the destructor, and harmless when nothing was shown. Watching and timers stop before
// the panel goes, so no tick starts a new slide on it.
void StripPanelController::tearDownStrip()
{
    stopFullscreenMonitoring();
    m_mouseCheckTimer.stop();
    stopMouseWatching();
    stopFullscreenHotZoneMonitoring();
    m_stripShowDelayTimer.stop();
    // Makes the token held by any unfinished slide stale, so its completion returns without
    // touching state.
    ++m_stripVisibilityAnimationToken;
    m_hideStripSlideInProgress = false;
    if (m_animation)
        m_animation->stop();
    if (m_panel) {
        m_panel->hide();
        delete m_panel.data();
    }
    m_panel = nullptr;
    m_view = nullptr;
    // Forgetting the key makes the next showStrip post the appearance again, even if the look has
    // not changed.
    m_lastNotifiedAppearanceKey.reset();
    m_stripLayoutObserver.reset();
    m_panelHiddenForFullscreen = false;
}

// The strip's thickness is its width on a vertical edge and its height on a horizontal one. On a
// 1920 by 1080 screen with thickness 30, a left strip is 30 by 1080 and a top strip outside the
// dock layout is 1920 by 30.
void StripPanelController::sizeHostingView(const QRect& screen)
{
    if (!m_view)
        return;
    const StripSettings s = settings();
    const int t = int(std::lround(m_stripContentHeight));
    QSize size;
    if (settings::isVertical(s.barPosition))
        size = QSize(t, screen.height());
    else
        size = QSize(int(std::lround(isDockLayout(s) ? dockWidth(screen.width(), m_dockContentWidth) : screen.width())),
                     t);
    m_view->setMainScreenSize(m_environment.targetScreen().value_or(QRect(0, 0, 1920, 1080)).size());
    m_view->setGeometry(QRect(QPoint(0, 0), size));
}

void StripPanelController::setPanelFrame(const QRectF& frame)
{
    if (!m_panel)
        return;
    // A running slide would overwrite this geometry at its next step.
    if (m_animation)
        m_animation->stop();
    m_panel->setGeometry(toPixels(frame));
}

// Places the panel at its shown frame whatever the hidden flag says. Callers that may run while
// the strip is hidden have to settle its visibility afterwards, as applyAutoHide does.
void StripPanelController::reframePanel()
{
    if (!m_panel)
        return;
    const auto screen = m_environment.targetScreen();
    if (!screen)
        return;
    sizeHostingView(*screen);
    setPanelFrame(panelFrame(*screen, false));
    updateEdgeReservation();
}

void StripPanelController::applyStripLayout(const QVariantMap& userInfo)
{
    const auto screen = m_environment.targetScreen();
    const std::optional<double> screenWidth = screen ? std::optional<double>(screen->width()) : std::nullopt;
    if (!applyStripLayoutReport(userInfo, settings(), screenWidth, m_stripContentHeight, m_dockContentWidth))
        return;
    if (m_panel && screen && m_view) {
        sizeHostingView(*screen);
        // A size report can arrive while the strip is hidden. Passing the flag keeps the panel at
        // its hidden frame instead of moving it into view.
        setPanelFrame(panelFrame(*screen, m_isPanelHidden));
        updateEdgeReservation();
    }
}

void StripPanelController::updateEdgeReservation()
{
    if (!m_panel)
        return;
    const StripSettings s = settings();
    const auto screen = m_environment.targetScreen();
    // Space is kept only for a strip that stays: an auto-hiding strip or one out of the way for a
    // full-screen window would leave an empty band behind.
    if (s.autoHide || m_isPanelHidden || m_panelHiddenForFullscreen || !screen) {
        m_panel->setEdgeReservation(std::nullopt);
        return;
    }
    // Computed from the shown frame, not the panel's present geometry, so a slide in progress does
    // not shift the reserved band.
    m_panel->setEdgeReservation(
        platform::EdgeReservation{edgeOf(s.barPosition), toPixels(reservedFrame(s, panelFrame(*screen, false)))});
}

// An unknown desktop look returns early and leaves the view and the last posted key as they were.
void StripPanelController::syncMenuBarAppearance()
{
    const std::optional<bool> dark = m_environment.darkAppearance();
    if (!dark)
        return;
    if (m_view)
        m_view->setDarkAppearance(*dark);
    publishMenuBarAppearance(*dark);
}

// Posts only when the look differs from the last one posted. Syncing also runs each time the
// application becomes active, which would otherwise repeat the notification with no change behind
// it.
void StripPanelController::publishMenuBarAppearance(bool dark)
{
    const QString key = dark ? QStringLiteral("dark") : QStringLiteral("light");
    if (m_lastNotifiedAppearanceKey == key)
        return;
    m_lastNotifiedAppearanceKey = key;
    m_notifications.post(tessarineMenuBarAppearanceDidChange);
}

void StripPanelController::orderFront()
{
    if (!m_panel)
        return;
    // The flag says a full-screen window is in front, so a strip shown now has to go above it.
    // When the flag is clear, the panel returns to being an ordinary managed dock.
    m_panel->setAboveFullScreen(m_panelHiddenForFullscreen);
    m_panel->setWindowOpacity(1.0);
    // Keep-above holds it over other windows; restacking on every pointer poll would only cost.
    if (!m_panel->isVisible()) {
        m_panel->show();
        m_panel->raise();
    }
}

void StripPanelController::orderOut()
{
    if (m_panel)
        m_panel->hide();
}

// --- Auto-hide ---

void StripPanelController::applyAutoHide()
{
    if (settings().autoHide) {
        // With auto-hide on, checkAutoHide covers full-screen windows too, so a second watcher
        // would only repeat its work.
        stopFullscreenHotZoneMonitoring();
        // X11 lets us read the pointer at any time; without a motion monitor the poll is the watcher.
        startMouseCheckTimer();
        if (!m_environment.isAccessibilityTrusted())
            requestAccessibilityAccess();
        // Auto-hide gives up the reserved band at once, even if the strip is still on screen.
        updateEdgeReservation();
        checkAutoHide();
        return;
    }
    stopMouseWatching();
    reframePanel();
    if (m_environment.isFrontmostAppFullScreen()) {
        // Set before the next two calls, since the first reads it to drop the band and the second
        // may show the strip, which needs it to go above the full-screen window.
        m_panelHiddenForFullscreen = true;
        updateEdgeReservation();
        evaluateHotZone();
        startFullscreenHotZoneMonitoring();
        return;
    }
    // The strip is shown at once here, without a slide. Raising the token and stopping the
    // animation keep a slide-out already under way from hiding it again.
    ++m_stripVisibilityAnimationToken;
    m_hideStripSlideInProgress = false;
    m_isPanelHidden = false;
    if (m_animation)
        m_animation->stop();
    orderFront();
    updateEdgeReservation();
    emit visibilityChanged(false);
}

// May be called while already watching: updatePointerWatch then sends the zones again, which picks
// up changed screens or a different bar edge.
void StripPanelController::startMouseCheckTimer()
{
    m_autoHideWatching = true;
    updatePointerWatch();
}

void StripPanelController::stopMouseWatching()
{
    m_autoHideWatching = false;
    // Stopped by hand because updatePointerWatch starts timers but does not stop them.
    m_mouseCheckTimer.stop();
    updatePointerWatch();
}

// Auto-hide and the full-screen hot zone share one watch on the environment, which ends only when
// neither wants it. The result of watchPointerMotion chooses between notices and polling; a poll
// still running when notices take over stops at its next tick, in relaxPointerTimer.
void StripPanelController::updatePointerWatch()
{
    const bool wanted = m_autoHideWatching || m_hotZoneWatching;
    if (wanted) {
        // Only moves near the strip's edge matter; the desktop drops the others before they wake us.
        QList<QRect> zones;
        // Zones cover all the screens, because evaluateHotZone measures against the screen under
        // the pointer, not just the one that holds the strip.
        for (const QRect& screen : m_environment.screens())
            zones.append(hotZoneReach(settings().barPosition, screen));
        m_pointerWatchRequested = true;
        m_motionNotices = m_environment.watchPointerMotion(true, zones);
    } else if (!wanted && m_pointerWatchRequested) {
        m_pointerWatchRequested = false;
        m_motionNotices = false;
        m_environment.watchPointerMotion(false);
    }
    // With motion notices the notices bring the checks; without, the poll is the watcher.
    if (m_motionNotices)
        return;
    if (m_autoHideWatching && !m_mouseCheckTimer.isActive())
        m_mouseCheckTimer.start(kPollMs);
    if (m_hotZoneWatching && !m_fullscreenHotZonePollTimer.isActive())
        m_fullscreenHotZonePollTimer.start(kPollMs);
}

void StripPanelController::relaxPointerTimer(QTimer& timer)
{
    // The check a notice asked for is made; the next notice asks again.
    if (m_motionNotices)
        timer.stop();
}

// Only raises the full-screen flag. Clearing it is left to applyFullscreenState, which also
// restores the reserved band and the strip.
void StripPanelController::checkAutoHide()
{
    if (!settings().autoHide || !m_panel)
        return;
    if (m_environment.isFrontmostAppFullScreen())
        m_panelHiddenForFullscreen = true;
    evaluateHotZone();
}

// Letting go re-evaluates the pointer only if something could hide the strip. A permanent strip
// with no full-screen window in front simply stays.
void StripPanelController::setHeldOpen(bool held)
{
    if (m_heldOpen == held)
        return;
    m_heldOpen = held;
    if (held)
        slideStripIn();
    else if (settings().autoHide || m_panelHiddenForFullscreen)
        evaluateHotZone();
}

// Runs on each pointer check, so the methods it calls must tolerate repeated calls. Out of reach
// hides the strip. Within reach, a shown strip stays, while a hidden one must also have the
// pointer at the edge and then waits for the delay. The wider condition for staying lets the
// pointer leave the very edge without the strip closing under it.
void StripPanelController::evaluateHotZone()
{
    if (m_heldOpen) {
        cancelPendingReveal();
        slideStripIn();
        return;
    }
    const auto screen = m_environment.screenUnderPointer();
    if (!screen) {
        cancelPendingReveal();
        slideStripOut();
        return;
    }
    const HotZoneStatus zone = hotZoneStatus(settings().barPosition, *screen, m_environment.pointerPosition());
    if (!zone.withinReach) {
        cancelPendingReveal();
        slideStripOut();
    } else if (m_isPanelHidden) {
        if (zone.atEdge)
            scheduleStripShow();
        else
            cancelPendingReveal();
    } else {
        // A strip still sliding out is not yet marked hidden, so it lands here and turns back at
        // once, without the reveal delay.
        cancelPendingReveal();
        slideStripIn();
    }
}

void StripPanelController::scheduleStripShow()
{
    // A pending delay is not restarted. Checks can come every 50 ms, so restarting the 200 ms
    // timer each time would keep it from ever firing while the pointer rests at the edge.
    if (!m_stripShowDelayTimer.isActive())
        m_stripShowDelayTimer.start();
}

void StripPanelController::cancelPendingReveal()
{
    m_stripShowDelayTimer.stop();
}

// Reads the pointer afresh, because it may have left the edge since the check that started the
// delay. The strip may also be gone or already shown by now.
void StripPanelController::stripShowDelayFired()
{
    if (!m_panel || !m_isPanelHidden)
        return;
    const auto screen = m_environment.screenUnderPointer();
    if (!screen)
        return;
    const HotZoneStatus zone = hotZoneStatus(settings().barPosition, *screen, m_environment.pointerPosition());
    if (zone.withinReach && zone.atEdge)
        slideStripIn();
}

// Needs a live panel. It starts from the present geometry, so a slide reversed halfway continues
// from where it is. Stopping a QPropertyAnimation early does not emit finished, so the replaced
// slide's completion is not called.
void StripPanelController::animateTo(const QRectF& frame, bool easeIn, std::function<void()> completion)
{
    if (m_animation)
        m_animation->stop();
    auto* animation = new QPropertyAnimation(m_panel, "geometry", this);
    animation->setDuration(kSlideMs);
    animation->setEasingCurve(easeIn ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
    animation->setStartValue(m_panel->geometry());
    animation->setEndValue(toPixels(frame));
    connect(animation, &QPropertyAnimation::finished, this, std::move(completion));
    m_animation = animation;
    // The animation deletes itself when it ends or is stopped, and the QPointer in m_animation
    // then reads null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The strip counts as hidden only once the slide completes; until then m_hideStripSlideInProgress
// keeps repeated checks from starting the slide over.
void StripPanelController::slideStripOut()
{
    cancelPendingReveal();
    if (!m_panel || m_isPanelHidden || m_hideStripSlideInProgress)
        return;
    const auto screen = m_environment.targetScreen();
    // Without a screen there is no frame to slide to, so the strip goes off at once with the same
    // state changes and signal as a finished slide.
    if (!screen) {
        ++m_stripVisibilityAnimationToken;
        orderOut();
        m_isPanelHidden = true;
        m_hideStripSlideInProgress = false;
        updateEdgeReservation();
        emit visibilityChanged(true);
        return;
    }
    const quint64 token = ++m_stripVisibilityAnimationToken;
    m_hideStripSlideInProgress = true;
    const QRectF hidden = panelFrame(*screen, true);
    animateTo(hidden, true, [this, token, hidden] {
        // A slide-in, an immediate show or a teardown may have taken over since this slide began;
        // its newer token wins.
        if (token != m_stripVisibilityAnimationToken || !m_panel)
            return;
        m_panel->setGeometry(toPixels(hidden));
        orderOut();
        m_isPanelHidden = true;
        m_hideStripSlideInProgress = false;
        updateEdgeReservation();
        emit visibilityChanged(true);
    });
}

// Handles three states: already shown or on its way in, where it only brings the panel to the
// front; sliding out, where it turns back from the present position; and hidden, where it starts
// from the hidden frame.
void StripPanelController::slideStripIn()
{
    if (!m_panel)
        return;
    cancelPendingReveal();
    if (!m_isPanelHidden && !m_hideStripSlideInProgress) {
        orderFront();
        return;
    }
    const auto screen = m_environment.targetScreen();
    if (!screen)
        return;
    const quint64 token = ++m_stripVisibilityAnimationToken;
    m_hideStripSlideInProgress = false;
    const QRectF shown = panelFrame(*screen, false);
    if (m_isPanelHidden) {
        m_panel->setWindowOpacity(1.0);
        // The window must be at its hidden frame before it is shown, or it could appear elsewhere
        // for a moment before the slide.
        setPanelFrame(panelFrame(*screen, true));
        orderFront();
    }
    // Cleared at the start of the slide, not its end, so checks made during the 125 ms take the
    // early return above and do not restart it. updateEdgeReservation reads the flag and must
    // follow.
    m_isPanelHidden = false;
    updateEdgeReservation();
    animateTo(shown, false, [this, token, shown] {
        if (token != m_stripVisibilityAnimationToken || !m_panel)
            return;
        m_panel->setGeometry(toPixels(shown));
        emit visibilityChanged(false);
    });
}

// --- Full screen ---

void StripPanelController::startFullscreenMonitoring()
{
    // Dropping old connections first keeps a repeated call from handling each signal twice. The
    // queued connection runs applyFullscreenState from the event loop, after the code that emitted
    // the signal has returned.
    stopFullscreenMonitoring();
    // The desktop reports activation, the active window's state and desktop switches; nothing polls.
    m_fullscreenWorkspaceObservers.push_back(connect(&m_environment, &StripEnvironment::activeApplicationChanged, this,
                                                     &StripPanelController::applyFullscreenState,
                                                     Qt::QueuedConnection));
}

void StripPanelController::stopFullscreenMonitoring()
{
    for (const auto& connection : m_fullscreenWorkspaceObservers)
        disconnect(connection);
    m_fullscreenWorkspaceObservers.clear();
}

// Called on each activation change, so it must do nothing visible when no full-screen window came
// or went. Entering full screen hides the strip unless the pointer or a hold keeps it; leaving
// restores it.
void StripPanelController::applyFullscreenState()
{
    if (!m_panel)
        return;
    const bool autoHide = settings().autoHide;
    if (m_environment.isFrontmostAppFullScreen()) {
        m_panelHiddenForFullscreen = true;
        updateEdgeReservation();
        evaluateHotZone();
        if (autoHide)
            stopFullscreenHotZoneMonitoring();
        else
            startFullscreenHotZoneMonitoring();
        return;
    }
    stopFullscreenHotZoneMonitoring();
    if (m_panelHiddenForFullscreen) {
        // Cleared before the calls below, which read it: the band can be reserved again, and
        // orderFront returns the panel to its managed kind.
        m_panelHiddenForFullscreen = false;
        updateEdgeReservation();
        if (autoHide)
            checkAutoHide();
        else
            slideStripIn();
    }
}

// Serves only a strip without auto-hide, and returns early if already watching.
void StripPanelController::startFullscreenHotZoneMonitoring()
{
    if (settings().autoHide || m_hotZoneWatching)
        return;
    m_hotZoneWatching = true;
    updatePointerWatch();
}

void StripPanelController::stopFullscreenHotZoneMonitoring()
{
    m_hotZoneWatching = false;
    m_fullscreenHotZonePollTimer.stop();
    updatePointerWatch();
}

// The full-screen window may have gone since the timer was set. Bringing the strip back is then
// left to applyFullscreenState.
void StripPanelController::fullscreenHotZoneStep()
{
    if (!m_panel || !m_environment.isFrontmostAppFullScreen())
        return;
    m_panelHiddenForFullscreen = true;
    evaluateHotZone();
}

// Waits half a second and asks again, so access granted meanwhile raises no alert. Passing this as
// context drops the call if the controller is destroyed first. A handler, if set, replaces the
// message box, whose exec() blocks here in a nested event loop until it is dismissed.
void StripPanelController::requestAccessibilityAccess()
{
    QTimer::singleShot(500, this, [this] {
        if (m_environment.isAccessibilityTrusted())
            return;
        if (m_alertHandler) {
            m_alertHandler();
            return;
        }
        QMessageBox box;
        box.setText(QStringLiteral("Auto Hide Cannot Follow the Pointer"));
        box.setInformativeText(QStringLiteral(
            "Auto hide needs to follow the pointer to notice when it reaches the top-center hot zone, and this "
            "session does not let Tessarine do so."));
        box.addButton(QMessageBox::Ok);
        box.exec();
    });
}

} // namespace tessarine::strip

#include "moc_StripPanelController.cpp"
