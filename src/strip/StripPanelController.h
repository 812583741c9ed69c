#pragma once

#include "platform/notifications/NotificationCenter.h"
#include "platform/x11/DockWindow.h"
#include "strip/StripMetrics.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace tessarine::strip {

class StripDataSource;
class StripEnvironment;
class StripView;

// The strip's window: frameless, above other windows, on every desktop, never activated.
class StripPanel : public QWidget {
    Q_OBJECT
public:
    explicit StripPanel(QWidget* parent = nullptr);

    // Shown over a full-screen window: the window manager keeps full-screen windows above every dock,
    // so the strip then goes on screen as a window it does not manage. Takes effect at the next show.
    void setAboveFullScreen(bool above);
    bool isAboveFullScreen() const { return m_aboveFullScreen; }

    // The screen band the strip keeps free of other windows; none while it hides or auto-hides.
    void setEdgeReservation(const std::optional<platform::EdgeReservation>& reservation);
    std::optional<platform::EdgeReservation> edgeReservation() const { return m_reservation; }

protected:
    bool event(QEvent* event) override;

private:
    std::optional<platform::EdgeReservation> m_reservation;
    bool m_aboveFullScreen = false;
};

// Puts the strip on the screen: creates the panel around the strip view, places and sizes it from
// the settings and the strip's size reports, keeps its edge free of other windows, follows screen,
// appearance and compositor changes, hides it for auto-hide and while another application is full
// screen, and slides it back when the pointer rests at the middle of its edge. It is driven by the
// desktop's change signals; the pointer is followed only while a hidden strip waits for it: by motion
// notices with a slow check while it rests where the desktop gives them, else by a poll.
class StripPanelController : public QObject {
    Q_OBJECT
public:
    // Reveal delay, slide duration and pointer poll interval, as the strip has always used them.
    static constexpr int kShowDelayMs = 200;
    static constexpr int kSlideMs = 125;
    static constexpr int kPollMs = 50;

    StripPanelController(StripDataSource& source, StripEnvironment& environment,
                         platform::NotificationCenter& notifications, QObject* parent = nullptr);
    ~StripPanelController() override;

    void showStrip();
    void tearDownStrip();

    // The panel's shown or hidden frame on a screen (Qt global coordinates).
    QRectF panelFrame(const QRect& screen, bool hidden) const;
    void reframePanel();
    void applyStripLayout(const QVariantMap& userInfo);
    void syncMenuBarAppearance();

    // Auto-hide and full-screen hiding.
    void applyAutoHide();
    void applyFullscreenState();
    void checkAutoHide();
    void evaluateHotZone();
    void slideStripOut();
    void slideStripIn();

    // While held open (the strip has the keyboard), an auto-hiding strip or one hidden for a full-screen
    // window stays shown wherever the pointer is; letting go hides it again by the usual rules.
    void setHeldOpen(bool held);

    StripPanel* panel() const { return m_panel; }
    StripView* stripView() const;
    bool isPanelHidden() const { return m_isPanelHidden; }
    bool isSlidingOut() const { return m_hideStripSlideInProgress; }
    bool panelHiddenForFullscreen() const { return m_panelHiddenForFullscreen; }
    bool isRevealPending() const { return m_stripShowDelayTimer.isActive(); }
    // The pointer is followed (by motion notices or a poll) for auto-hide, or for the hot zone over a
    // full-screen window.
    bool isAutoHidePolling() const { return m_autoHideWatching; }
    bool isFullscreenHotZonePolling() const { return m_hotZoneWatching; }
    // How often the pointer is checked now: 0 when it is not followed.
    int pointerCheckIntervalMs() const
    {
        return m_mouseCheckTimer.isActive()              ? m_mouseCheckTimer.interval()
               : m_fullscreenHotZonePollTimer.isActive() ? m_fullscreenHotZonePollTimer.interval()
                                                         : 0;
    }
    bool isFullscreenMonitoring() const { return !m_fullscreenWorkspaceObservers.empty(); }
    double stripContentHeight() const { return m_stripContentHeight; }
    double dockContentWidth() const { return m_dockContentWidth; }
    std::optional<QString> lastNotifiedAppearanceKey() const { return m_lastNotifiedAppearanceKey; }
    quint64 visibilityToken() const { return m_stripVisibilityAnimationToken; }

    // Shown instead of the platform alert when pointer watching needs a permission that is missing.
    void setAccessibilityAlertHandler(std::function<void()> handler) { m_alertHandler = std::move(handler); }

signals:
    // After each slide's completion took effect, and after an immediate show.
    void visibilityChanged(bool hidden);

private:
    StripSettings settings() const;
    void sizeHostingView(const QRect& screen);
    void setPanelFrame(const QRectF& frame);
    void orderFront();
    void orderOut();
    void animateTo(const QRectF& frame, bool easeIn, std::function<void()> completion);
    void publishMenuBarAppearance(bool dark);
    void updateEdgeReservation();

    void startMouseCheckTimer();
    void stopMouseWatching();
    void updatePointerWatch();
    void relaxPointerTimer(QTimer& timer);
    void startFullscreenMonitoring();
    void stopFullscreenMonitoring();
    void startFullscreenHotZoneMonitoring();
    void stopFullscreenHotZoneMonitoring();
    void fullscreenHotZoneStep();
    void scheduleStripShow();
    void cancelPendingReveal();
    void stripShowDelayFired();
    void requestAccessibilityAccess();

    StripDataSource& m_source;
    StripEnvironment& m_environment;
    platform::NotificationCenter& m_notifications;

    QPointer<StripPanel> m_panel;
    QPointer<StripView> m_view;
    QTimer m_mouseCheckTimer;
    bool m_autoHideWatching = false;
    bool m_hotZoneWatching = false;
    bool m_pointerWatchRequested = false;
    bool m_motionNotices = false;
    std::optional<QString> m_lastNotifiedAppearanceKey;
    bool m_panelHiddenForFullscreen = false;
    std::vector<QMetaObject::Connection> m_fullscreenWorkspaceObservers;
    QTimer m_fullscreenHotZonePollTimer;
    QTimer m_stripShowDelayTimer;
    bool m_hideStripSlideInProgress = false;
    quint64 m_stripVisibilityAnimationToken = 0;
    double m_stripContentHeight = 30;
    double m_dockContentWidth = 400;
    platform::ObserverToken m_stripLayoutObserver;
    bool m_isPanelHidden = false;
    bool m_heldOpen = false;

    bool m_observersRegistered = false;
    std::vector<platform::ObserverToken> m_processObservers;
    std::vector<QMetaObject::Connection> m_environmentConnections;
    QPointer<QPropertyAnimation> m_animation;
    std::function<void()> m_alertHandler;
};

} // namespace tessarine::strip
