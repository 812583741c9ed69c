#include "strip/WindowSystemStripEnvironment.h"

#include "platform/x11/AppearanceSource.h"
#include "platform/x11/PointerZoneWatch.h"
#include "platform/x11/WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace tessarine::strip {

WindowSystemStripEnvironment::WindowSystemStripEnvironment(platform::WindowSystem& windows,
                                                           platform::AppearanceSource& appearance, QObject* parent)
    : StripEnvironment(parent), m_windows(windows), m_appearance(appearance)
{
    const auto frontmostMayHaveChanged = [this] {
        forgetFullScreen();
        emit activeApplicationChanged();
    };
    connect(&m_windows, &platform::WindowSystem::activeWindowChanged, this, frontmostMayHaveChanged);
    connect(&m_windows, &platform::WindowSystem::activeWindowStateChanged, this,
            &WindowSystemStripEnvironment::activeWindowStateMayMatter);
    connect(&m_windows, &platform::WindowSystem::currentDesktopChanged, this, frontmostMayHaveChanged);
    // Another window of the frontmost program may have come or gone over a whole screen.
    // Told only when the answer about another program changes, so a window of this program's own
    // never comes back as a notice.
    connect(&m_windows, &platform::WindowSystem::clientListChanged, this,
            &WindowSystemStripEnvironment::windowsMayMatter);
    connect(this, &StripEnvironment::screensChanged, this, &WindowSystemStripEnvironment::forgetFullScreen);
    connect(&m_appearance, &platform::AppearanceSource::appearanceChanged, this, &StripEnvironment::appearanceChanged);
    connect(&m_windows, &platform::WindowSystem::compositorChanged, this, &StripEnvironment::compositorChanged);
    if (auto* app = qGuiApp) {
        const auto watchScreen = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, &StripEnvironment::screensChanged);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(app, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
            watchScreen(screen);
            emit screensChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &StripEnvironment::screensChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &StripEnvironment::screensChanged);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit applicationBecameActive();
        });
    }
}

WindowSystemStripEnvironment::~WindowSystemStripEnvironment() = default;

QList<QRect> WindowSystemStripEnvironment::screens() const
{
    QList<QRect> result;
    for (const platform::ScreenInfo& screen : m_windows.screens()) {
        if (screen.primary)
            result.prepend(screen.geometry);
        else
            result.append(screen.geometry);
    }
    return result;
}

QPoint WindowSystemStripEnvironment::pointerPosition() const
{
    return m_windows.pointerPosition();
}

std::optional<bool> WindowSystemStripEnvironment::darkAppearance() const
{
    return m_appearance.isDark();
}

bool WindowSystemStripEnvironment::compositorActive() const
{
    return m_windows.compositorActive();
}

bool WindowSystemStripEnvironment::watchPointerMotion(bool on, const QList<QRect>& zones)
{
    if (!on) {
        m_motion.reset();
        return false;
    }
    if (!m_motion) {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !m_windows.isAvailable())
            return false;
        auto watch = std::make_unique<platform::PointerZoneWatch>();
        if (!watch->isActive())
            return false;
        connect(watch.get(), &platform::PointerZoneWatch::pointerMoved, this, &StripEnvironment::pointerMoved);
        m_motion = std::move(watch);
    }
    // The X server counts device pixels; Qt's frames are device-independent.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    QList<QRect> native;
    for (const QRect& zone : zones)
        native.append(
            QRectF(zone.x() * ratio, zone.y() * ratio, zone.width() * ratio, zone.height() * ratio).toAlignedRect());
    m_motion->setZones(native);
    return true;
}

void WindowSystemStripEnvironment::windowsMayMatter()
{
    forgetFullScreen();
    if (m_lastAnswer && !m_lastAnswer->ownProgram)
        activeWindowStateMayMatter();
}

void WindowSystemStripEnvironment::keepAnswer(const Frontmost& answer) const
{
    m_frontmost = m_lastAnswer = answer;
    if (answer.restacksMatter == bool(m_restacks))
        return;
    if (!answer.restacksMatter) {
        QObject::disconnect(m_restacks);
        m_restacks = {};
        return;
    }
    // The active window moved to the full-screen layer, or another window of the program covering a
    // screen raised, lowered, minimised or restored: the window manager may set the state after the
    // size, and the restack is what is heard of that.
    auto* self = const_cast<WindowSystemStripEnvironment*>(this);
    m_restacks = connect(&m_windows, &platform::WindowSystem::stackingOrderChanged, self,
                         &WindowSystemStripEnvironment::windowsMayMatter);
}

void WindowSystemStripEnvironment::activeWindowStateMayMatter()
{
    // Another program's window that moves or retitles itself (a terminal showing the running command)
    // changes nothing the strip shows unless the full-screen answer changes with it; the answer is
    // read from what the window system keeps, so telling costs no more than the strip's own reading.
    // This program's own windows answer from their own states, so their changes are always passed on.
    if (m_lastAnswer && !m_lastAnswer->ownProgram) {
        const Frontmost fresh = readFrontmost();
        const bool same = fresh.ownProgram == m_lastAnswer->ownProgram && fresh.fullScreen == m_lastAnswer->fullScreen;
        keepAnswer(fresh);
        if (same)
            return;
    }
    forgetFullScreen();
    emit activeApplicationChanged();
}

void WindowSystemStripEnvironment::forgetFullScreen()
{
    m_frontmost.reset();
}

bool WindowSystemStripEnvironment::isFrontmostAppFullScreen() const
{
    if (!m_windows.isAvailable())
        return false;
    if (!m_frontmost)
        keepAnswer(readFrontmost());
    if (!m_frontmost->ownProgram)
        return m_frontmost->fullScreen;
    // This program frontmost: its own windows' states are at hand without asking the X server.
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && (window->windowStates() & Qt::WindowFullScreen))
            return true;
    }
    return false;
}

WindowSystemStripEnvironment::Frontmost WindowSystemStripEnvironment::readFrontmost() const
{
    const platform::WindowId active = m_windows.activeWindow();
    if (active == 0)
        return {};
    const std::optional<platform::WindowInfo> frontmost = m_windows.windowPlacement(active);
    if (!frontmost)
        return {};
    if (frontmost->pid != 0 && frontmost->pid == QCoreApplication::applicationPid())
        return {true, false};
    if (frontmost->fullScreen)
        return {false, true, true};
    // Programs that size a window to the screen without asking: any normal-layer window of the same
    // program covering a screen (window and screen frames are both in Qt's coordinates here).
    const QList<platform::ScreenInfo> screenList = m_windows.screens();
    const auto covers = [&](const platform::WindowInfo& window) {
        return platform::WindowSystem::coversScreen(window.geometry, screenList);
    };
    if (frontmost->pid == 0) {
        const bool full = frontmost->isNormalLayer() && platform::WindowSystem::looksFullScreen(*frontmost, screenList);
        return {false, full, covers(*frontmost)};
    }
    Frontmost answer;
    for (const platform::WindowInfo& window : m_windows.stackingOrder()) {
        if (window.pid != frontmost->pid)
            continue;
        if (window.isNormalLayer() && platform::WindowSystem::looksFullScreen(window, screenList))
            return {false, true, true};
        answer.restacksMatter = answer.restacksMatter || covers(window);
    }
    return answer;
}

} // namespace tessarine::strip

#include "moc_WindowSystemStripEnvironment.cpp"
