#include "platform/x11/WindowSystem.h"

#include "platform/x11/X11WindowSystem.h"

#include <cstdlib>

namespace tessarine::platform {

namespace {
// A window counts as covering a screen when its origin is less than 3 px and its size less than 4 px
// away from the screen's: window managers and toolkits round differently.
constexpr int kOriginSlack = 3;
constexpr int kSizeSlack = 4;
// Smaller windows are never taken for full screen, whatever screen they match.
constexpr int kMinimumSide = 100;
} // namespace

WindowSystem& WindowSystem::shared()
{
    static X11WindowSystem instance;
    return instance;
}

std::optional<ClientWindow> WindowSystem::clientWindow(WindowId id) const
{
    for (const ClientWindow& client : clientWindows()) {
        if (client.id == id)
            return client;
    }
    return std::nullopt;
}

bool WindowSystem::isFullScreen(WindowId id) const
{
    const std::optional<WindowInfo> info = window(id);
    return info && looksFullScreen(*info, screens());
}

bool WindowSystem::looksFullScreen(const WindowInfo& info, const QList<ScreenInfo>& screens)
{
    if (info.fullScreen)
        return true;
    return !info.minimized && !info.maximized && coversScreen(info.geometry, screens);
}

bool WindowSystem::coversScreen(const QRect& geometry, const QList<ScreenInfo>& screens)
{
    if (geometry.width() <= kMinimumSide || geometry.height() <= kMinimumSide)
        return false;
    for (const ScreenInfo& screen : screens) {
        const QRect& s = screen.geometry;
        if (std::abs(geometry.x() - s.x()) < kOriginSlack && std::abs(geometry.y() - s.y()) < kOriginSlack
            && std::abs(geometry.width() - s.width()) < kSizeSlack
            && std::abs(geometry.height() - s.height()) < kSizeSlack)
            return true;
    }
    return false;
}

} // namespace tessarine::platform

#include "moc_WindowSystem.cpp"
