/*
 * Keeps a window list, an active id, a desktop number and a compositor flag in public fields, and
 * turns changes made through the setters into the signals a listener would get. Each setter writes
 * the field before it emits, so a directly connected slot that queries back sees the new state;
 * writing a field by hand emits nothing. Requests are logged even while `available` is false, and
 * only the returned bool differs then.
 */
#include "support/FakeWindowSystem.h"

namespace tessarine::testing {

std::optional<platform::WindowInfo> FakeWindowSystem::window(platform::WindowId id) const
{
    for (const auto& info : windows) {
        if (info.id == id)
            return info;
    }
    return std::nullopt;
}

QList<platform::ClientWindow> FakeWindowSystem::clientWindows() const
{
    QList<platform::ClientWindow> result;
    if (!available)
        return result;
    for (const auto& info : windows)
        result.append({info.id, info.pid, info.wmClass, info.wmInstance, info.applicationId});
    return result;
}

bool FakeWindowSystem::closeWindow(platform::WindowId id)
{
    closed.append(id);
    return available;
}

bool FakeWindowSystem::iconify(platform::WindowId id)
{
    iconified.append(id);
    // The flag changes without a signal, so a listener learns of it only when it asks for the
    // window again.
    for (auto& info : windows) {
        if (info.id == id)
            info.minimized = true;
    }
    return available;
}

bool FakeWindowSystem::activate(platform::WindowId id)
{
    activated.append(id);
    setActiveWindow(id);
    return available;
}

void FakeWindowSystem::putWindow(const platform::WindowInfo& info)
{
    // A known id is replaced where it stands: its place in the stack stays and no client list
    // signal goes out.
    for (auto& existing : windows) {
        if (existing.id == info.id) {
            existing = info;
            if (info.id == active)
                emit activeWindowStateChanged(info.id);
            emit stackingOrderChanged();
            return;
        }
    }
    windows.append(info);
    emit stackingOrderChanged();
    emit clientListChanged();
}

void FakeWindowSystem::restackWith(const platform::WindowInfo& info)
{
    for (auto& existing : windows) {
        if (existing.id == info.id)
            existing = info;
    }
    emit stackingOrderChanged();
}

void FakeWindowSystem::removeWindow(platform::WindowId id)
{
    windows.removeIf([id](const platform::WindowInfo& info) { return info.id == id; });
    // The window has left the list by now, so a slot on activeWindowChanged can't find it any
    // more. With 7 active, removing 7 emits activeWindowChanged(0), then the two signals below; an
    // unknown id emits just those two.
    if (active == id)
        setActiveWindow(0);
    emit stackingOrderChanged();
    emit clientListChanged();
}

void FakeWindowSystem::setActiveWindow(platform::WindowId id)
{
    if (id == active)
        return;
    active = id;
    emit activeWindowChanged(id);
}

void FakeWindowSystem::setCurrentDesktop(int value)
{
    if (value == desktop)
        return;
    desktop = value;
    emit currentDesktopChanged(value);
}

void FakeWindowSystem::setCompositorActive(bool value)
{
    if (value == compositor)
        return;
    compositor = value;
    emit compositorChanged(value);
}

} // namespace tessarine::testing

#include "moc_FakeWindowSystem.cpp"
