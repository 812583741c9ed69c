#include "platform/x11/X11WindowSystem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QScreen>

#include <xcb/xcb_icccm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

namespace tessarine::platform {

namespace {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

constexpr uint32_t kRootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
// The active window is the only one followed, and for its size and mapping only. Its properties change
// often (a terminal showing the running command retitles itself many times a second, programs note the
// time of each key press) and each notice would wake the program, though nothing it shows follows a
// title as it changes: a title is read when someone asks. What its entry keeps of the properties
// changes together with something that is heard: full screen and maximised with the size, minimised
// with the mapping, kept above or below with the stacking order. Other windows are not followed at all:
// a note or a player gliding about in the background would wake the reading thread at every step for
// nothing the strip shows, so their places are read when someone asks.
constexpr uint32_t kWindowEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// A framed window's own notices include one at every move of its frame, which the window manager sends
// it; its frame's notices about its children tell its resizes, mapping and end, never a move. A move
// changes nothing the strip reads unless the window is the size of a screen (whether it covers one),
// so only then are its own notices heard.
constexpr uint32_t kFrameEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
// ICCCM's IconicState, sent with WM_CHANGE_STATE.
constexpr uint32_t kIconicState = 3;
// Source indication "pager": the request comes from a program acting for the user.
constexpr uint32_t kSourcePager = 2;

// On the reading thread: keeps what was read, and hands it on to the event loop (under the lock) unless
// it reads as what was read before; true when handed on.
template <typename T>
bool handOnIfChanged(std::optional<T>& lastRead, T read, std::mutex& heardMutex, std::optional<T>& heard)
{
    if (lastRead == read)
        return false;
    lastRead = read;
    const std::lock_guard lock(heardMutex);
    heard = std::move(read);
    return true;
}

// A KDE window names its desktop file, with or without ".desktop"; GTK gives the id itself.
QString applicationIdFromProperty(const QByteArray& value)
{
    QString id = QString::fromUtf8(value).trimmed();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

} // namespace

X11WindowSystem::X11WindowSystem(const QByteArray& displayName, QObject* parent) : WindowSystem(parent)
{
    const QByteArray display = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (display.isEmpty())
        return;
    m_x = X11Connection::open(display);
    if (!m_x) {
        qCWarning(lcX11) << "Cannot reach the X server" << display << "- window tracking is off";
        return;
    }
    auto* c = m_x->connection();
    xcb_change_window_attributes(c, m_x->root(), XCB_CW_EVENT_MASK, &kRootEvents);
    m_x->flush();
    m_applicationIdAtoms[0] = m_x->atom("_GTK_APPLICATION_ID");
    m_applicationIdAtoms[1] = m_x->atom("_KDE_NET_WM_DESKTOP_FILE");
    m_rootPixmapAtoms[0] = m_x->atom("_XROOTPMAP_ID");
    m_rootPixmapAtoms[1] = m_x->atom("ESETROOT_PMAP_ID");
    // Whether the active window is the size of a screen decides how it is followed.
    noteScreenSizes();
    // Before the reading thread starts, which owns what is read of the active window from then on.
    m_currentDesktop = readCurrentDesktop().value_or(0);
    followActive(readActiveWindow());
    if (m_activeHeard)
        takeActiveAnswer(*std::exchange(m_activeHeard, std::nullopt));
    readWindowList(false);
    readClientList();
    readDesktopPicture();
    m_windowList = std::exchange(m_windowsHeard, std::nullopt).value_or(QList<WindowInfo>{});
    m_clientList = std::exchange(m_clientsHeard, std::nullopt).value_or(QList<ClientWindow>{});
    m_rootPixmap = std::exchange(m_rootPixmapHeard, std::nullopt).value_or(0);
    watchCompositor();
    if (qGuiApp) {
        const auto watchScreen = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, &X11WindowSystem::noteScreenSizes);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
            watchScreen(screen);
            noteScreenSizes();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11WindowSystem::noteScreenSizes);
    }
    startReading();
    // After this connection asked for the root's property notices, so no change goes unheard between.
    if (X11Connection* toolkit = X11Connection::forApplication();
        toolkit && display == qgetenv("DISPLAY") && toolkit->stopRootPropertyNotices())
        m_toolkit = toolkit;
}

void X11WindowSystem::startReading()
{
    auto* ewmh = m_x->ewmh();
    const xcb_window_t root = m_x->root();
    const std::array<xcb_atom_t, 8> rootAtoms{
        ewmh->_NET_ACTIVE_WINDOW, ewmh->_NET_CURRENT_DESKTOP, ewmh->_NET_CLIENT_LIST_STACKING,
        ewmh->_NET_CLIENT_LIST,   m_rootPixmapAtoms[0],       m_rootPixmapAtoms[1],
        ewmh->_NET_WORKAREA,      ewmh->_NET_SUPPORTED};
    const uint8_t selectionNotify =
        m_xfixesFirstEvent != 0 ? uint8_t(m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) : 0;
    // The size the active window had at its last notice, known to the reading thread only.
    struct LastSize {
        WindowId window = 0;
        uint16_t width = 0;
        uint16_t height = 0;
    };
    auto filter = [this, root, rootAtoms, selectionNotify,
                   last = LastSize{}](const xcb_generic_event_t& event) mutable {
        const uint8_t type = event.response_type & ~0x80;
        switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window != root || std::find(rootAtoms.begin(), rootAtoms.end(), notify.atom) == rootAtoms.end())
                return false;
            // A window manager rewrites the active window at every click too, naming the same one: the
            // event loop hears only of another window.
            if (notify.atom == rootAtoms[0]) {
                const WindowId active = readActiveWindow();
                if (active == m_reading.active.id)
                    return false;
                followActive(active);
                return true;
            }
            if (notify.atom == rootAtoms[1]) {
                const std::optional<int> desktop = readCurrentDesktop();
                if (!desktop || *desktop == m_currentDesktop.load())
                    return false;
                m_currentDesktop = *desktop;
                return true;
            }
            if (notify.atom == rootAtoms[3]) {
                readClientList();
                return true;
            }
            if (notify.atom == rootAtoms[4] || notify.atom == rootAtoms[5])
                return readDesktopPicture();
            if (notify.atom != rootAtoms[2])
                return true;
            // A window manager rewrites the stacking list at every click in a window, raising the one
            // already on top of its layer. Told to no one, the rewrite only marks the kept list for a
            // fresh read when next asked, which costs this thread no question and no second wake-up;
            // otherwise the list is read here, and the event loop hears only of a list that reads
            // differently. The wake-up for the notice itself stays: the X server sends a window's
            // property notices all or none, and the active window, the desktop, the client list and
            // the wallpaper are followed through the root's.
            if (!m_restacksWanted.load(std::memory_order_relaxed)) {
                m_reading.stackingIds.reset();
                const std::lock_guard lock(m_heardMutex);
                m_restackHeard = true;
                return false;
            }
            return readWindowList(true);
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& notice = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            const bool active = notice.window == m_reading.active.id && notice.window != 0;
            // A real notice tells the size (a move of its frame sends only the window manager's).
            if (active && !(event.response_type & 0x80))
                followActivePlace(screenSized(notice.width, notice.height));
            if (!keepConfigureNotice(notice, last.window, last.width, last.height))
                return false;
            // A notice that leaves the place as it was (a restack inside the frame, a repeated
            // synthetic notice) changes nothing the strip reads.
            return !active || rereadActive();
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY: {
            // The same layout begins all four: the window told and the one it is told about. A frame
            // tells of its decorations too, which the strip never reads.
            const auto& notice = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (notice.window != m_reading.active.id || notice.window == 0)
                return notice.event == notice.window;
            // Its end makes the next window named an activation, even when the X server gives it the id
            // the old one had (ids of a program that quit are handed out again); until the window
            // manager names another, none is active. Framed anew (a window manager took over) or given
            // back to the root, it is followed afresh; minimised or restored, the window manager's
            // states changed with the mapping.
            if (type == XCB_DESTROY_NOTIFY)
                followActive(0);
            else if (type == XCB_REPARENT_NOTIFY)
                followActive(notice.window);
            else
                return rereadActive();
            return true;
        }
        default:
            return selectionNotify != 0 && type == selectionNotify;
        }
    };
    m_reader = new X11EventReader(m_x->connection(), root, "window system", std::move(filter), this);
    connect(m_reader, &X11EventReader::eventsWaiting, this, [this] { readEvents(m_reader->take()); });
    connect(m_reader, &X11EventReader::connectionLost, this, [this] {
        qCWarning(lcX11) << "Lost the connection to the X server; window tracking stops";
        m_connectionLost = true;
    });
}

bool X11WindowSystem::keepConfigureNotice(const xcb_configure_notify_event_t& notice, WindowId& lastWindow,
                                          uint16_t& lastWidth, uint16_t& lastHeight)
{
    const WindowId active = m_reading.active.id;
    bool keep = false;
    if (notice.window == active) {
        // What the strip reads of the active window (full screen or not) can change with its size, or
        // with a move of a window the size of a screen; a move of any other window changes nothing.
        const bool resized = lastWindow != active || notice.width != lastWidth || notice.height != lastHeight;
        lastWindow = active;
        lastWidth = notice.width;
        lastHeight = notice.height;
        keep = resized || screenSized(notice.width, notice.height);
    }
    if (!keep) {
        // Dropped here, the notice only marks the window's entry for a fresh reading when next asked.
        const std::lock_guard lock(m_heardMutex);
        m_placesHeard.insert(notice.window);
    }
    return keep;
}

bool X11WindowSystem::screenSized(int width, int height) const
{
    const std::lock_guard lock(m_heardMutex);
    return std::any_of(m_screenSizes.begin(), m_screenSizes.end(), [&](const QSize& screen) {
        return std::abs(screen.width() - width) <= kScreenSizeSlack
               && std::abs(screen.height() - height) <= kScreenSizeSlack;
    });
}

void X11WindowSystem::noteScreenSizes()
{
    QList<QSize> sizes;
    for (const QScreen* screen : QGuiApplication::screens())
        sizes.append((QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const std::lock_guard lock(m_heardMutex);
    m_screenSizes = sizes;
    m_pixelRatio = primary ? primary->devicePixelRatio() : 1.0;
}

void X11WindowSystem::takeChangesHeard() const
{
    QSet<WindowId> heard;
    bool restacked = false;
    {
        const std::lock_guard lock(m_heardMutex);
        heard.swap(m_placesHeard);
        restacked = std::exchange(m_restackHeard, false);
    }
    for (const WindowId id : std::as_const(heard)) {
        if (m_windowCache.contains(id))
            m_staleWindows.insert(id);
    }
    if (restacked)
        forgetLayers();
}

void X11WindowSystem::forgetLayers() const
{
    // A window moved to another layer (kept above or below, full screen) says so only in its own
    // states, which are not followed.
    for (auto it = m_windowCache.cbegin(); it != m_windowCache.cend(); ++it)
        m_staleWindows.insert(it.key());
}

void X11WindowSystem::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&WindowSystem::stackingOrderChanged))
        m_restacksWanted.store(true, std::memory_order_relaxed);
}

void X11WindowSystem::disconnectNotify(const QMetaMethod& signal)
{
    // Qt holds its lock on the connections here, so whether any listener is left is asked from the
    // event loop; until then the list is still read, which only costs what it did. An invalid method
    // means every connection went at once.
    if (signal.isValid() && signal != QMetaMethod::fromSignal(&WindowSystem::stackingOrderChanged))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_restacksWanted.store(isSignalConnected(QMetaMethod::fromSignal(&WindowSystem::stackingOrderChanged)),
                                   std::memory_order_relaxed);
        },
        Qt::QueuedConnection);
}

void X11WindowSystem::watchCompositor()
{
    auto* c = m_x->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_x->screenNumber());
    m_compositorSelection = m_x->atom(name.constData());
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // The extension answers nothing until the client has said which version it speaks.
        Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        if (version) {
            m_xfixesFirstEvent = xfixes->first_event;
            xcb_xfixes_select_selection_input(c, m_x->root(), m_compositorSelection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    } else {
        qCWarning(lcX11) << "The X server has no XFixes; a compositing manager that starts later goes unnoticed";
    }
    m_compositorActive = readCompositorOwner();
    m_x->flush();
}

bool X11WindowSystem::readCompositorOwner() const
{
    return m_x->compositorActive();
}

X11WindowSystem::~X11WindowSystem()
{
    // The reader's thread reads the connection: it stops before the connection closes.
    delete m_reader;
    m_reader = nullptr;
    // Only while the application lives: its connection ends with it.
    if (m_toolkit && X11Connection::forApplication() == m_toolkit)
        m_toolkit->restoreRootPropertyNotices();
}

QList<ScreenInfo> X11WindowSystem::screens() const
{
    QList<ScreenInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        result.append({screen->name(), screen->geometry(), screen == primary});
    return result;
}

QPoint X11WindowSystem::pointerPosition() const
{
    return QCursor::pos();
}

WindowId X11WindowSystem::activeWindow() const
{
    // Read at start and again at each change of the root property.
    return m_activeWindow;
}

WindowId X11WindowSystem::readActiveWindow() const
{
    if (!m_x)
        return 0;
    xcb_window_t window = XCB_NONE;
    auto* ewmh = m_x->ewmh();
    if (!xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, m_x->screenNumber()), &window,
                                          nullptr))
        return 0;
    return window;
}

struct X11WindowSystem::WindowQuery {
    WindowId id = 0;
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t origin{};
    xcb_get_property_cookie_t pid{};
    xcb_get_property_cookie_t types{};
    xcb_get_property_cookie_t states{};
    xcb_get_property_cookie_t wmClass{};
    xcb_get_property_cookie_t title{};
};

X11WindowSystem::WindowQuery X11WindowSystem::askWindow(WindowId id) const
{
    auto* c = m_x->connection();
    auto* ewmh = m_x->ewmh();
    WindowQuery query;
    query.id = id;
    query.geometry = xcb_get_geometry(c, id);
    query.origin = xcb_translate_coordinates(c, id, m_x->root(), 0, 0);
    query.pid = xcb_ewmh_get_wm_pid(ewmh, id);
    query.types = xcb_ewmh_get_wm_window_type(ewmh, id);
    query.states = xcb_ewmh_get_wm_state(ewmh, id);
    query.wmClass = xcb_icccm_get_wm_class(c, id);
    query.title = xcb_get_property(c, 0, id, ewmh->_NET_WM_NAME, ewmh->UTF8_STRING, 0, 1024);
    return query;
}

std::optional<WindowInfo> X11WindowSystem::collectWindow(WindowQuery& query) const
{
    auto* c = m_x->connection();
    auto* ewmh = m_x->ewmh();
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, query.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, query.origin, nullptr));
    uint32_t pid = 0;
    const bool hasPid = xcb_ewmh_get_wm_pid_reply(ewmh, query.pid, &pid, nullptr);
    xcb_ewmh_get_atoms_reply_t types;
    const bool hasTypes = xcb_ewmh_get_wm_window_type_reply(ewmh, query.types, &types, nullptr);
    xcb_ewmh_get_atoms_reply_t states;
    const bool hasStates = xcb_ewmh_get_wm_state_reply(ewmh, query.states, &states, nullptr);
    xcb_icccm_get_wm_class_reply_t wmClass;
    const bool hasClass = xcb_icccm_get_wm_class_reply(c, query.wmClass, &wmClass, nullptr);
    Reply<xcb_get_property_reply_t> title(xcb_get_property_reply(c, query.title, nullptr));

    std::optional<WindowInfo> result;
    if (geometry && origin) {
        WindowInfo info;
        info.id = query.id;
        info.pid = hasPid ? pid : 0;
        info.geometry = toQt(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
        if (hasTypes && types.atoms_len > 0) {
            // The first type the window lists is its preferred one.
            const xcb_atom_t type = types.atoms[0];
            if (type == ewmh->_NET_WM_WINDOW_TYPE_DOCK)
                info.kind = WindowKind::Dock;
            else if (type == ewmh->_NET_WM_WINDOW_TYPE_DESKTOP)
                info.kind = WindowKind::Desktop;
            else if (type == ewmh->_NET_WM_WINDOW_TYPE_UTILITY)
                info.kind = WindowKind::Utility;
            else if (type != ewmh->_NET_WM_WINDOW_TYPE_NORMAL && type != ewmh->_NET_WM_WINDOW_TYPE_DIALOG)
                info.kind = WindowKind::Other;
        }
        bool maximizedVertically = false;
        bool maximizedHorizontally = false;
        if (hasStates) {
            for (uint32_t i = 0; i < states.atoms_len; ++i) {
                const xcb_atom_t state = states.atoms[i];
                if (state == ewmh->_NET_WM_STATE_FULLSCREEN)
                    info.fullScreen = true;
                else if (state == ewmh->_NET_WM_STATE_ABOVE || state == ewmh->_NET_WM_STATE_BELOW)
                    info.keptAbove = true;
                else if (state == ewmh->_NET_WM_STATE_HIDDEN)
                    info.minimized = true;
                else if (state == ewmh->_NET_WM_STATE_MAXIMIZED_VERT)
                    maximizedVertically = true;
                else if (state == ewmh->_NET_WM_STATE_MAXIMIZED_HORZ)
                    maximizedHorizontally = true;
            }
        }
        info.maximized = maximizedVertically && maximizedHorizontally;
        if (hasClass) {
            info.wmClass = QString::fromLocal8Bit(wmClass.class_name);
            info.wmInstance = QString::fromLocal8Bit(wmClass.instance_name);
        }
        if (title && xcb_get_property_value_length(title.get()) > 0)
            info.title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(title.get())),
                                           xcb_get_property_value_length(title.get()));
        result = info;
    }
    if (hasTypes)
        xcb_ewmh_get_atoms_reply_wipe(&types);
    if (hasStates)
        xcb_ewmh_get_atoms_reply_wipe(&states);
    if (hasClass)
        xcb_icccm_get_wm_class_reply_wipe(&wmClass);
    return result;
}

void X11WindowSystem::followWindow(WindowId id) const
{
    // Event masks are kept per connection: this never changes what the window's owner receives.
    xcb_change_window_attributes(m_x->connection(), id, XCB_CW_EVENT_MASK, &kWindowEvents);
}

void X11WindowSystem::followActivePlace(bool follow)
{
    Reading& reading = m_reading;
    if (reading.frame == 0 || reading.active.id == 0 || follow == reading.active.placeFollowed)
        return;
    reading.active.placeFollowed = follow;
    if (follow) {
        followWindow(reading.active.id);
    } else {
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_x->connection(), reading.active.id, XCB_CW_EVENT_MASK, &none);
    }
    m_x->flush();
}

void X11WindowSystem::forgetWindow(WindowId id)
{
    m_windowCache.remove(id);
    m_staleWindows.remove(id);
}

std::optional<WindowInfo> X11WindowSystem::window(WindowId id) const
{
    if (!m_x || id == 0)
        return std::nullopt;
    if (id != m_activeWindow || !m_windowCache.contains(id))
        return listedWindow(id);
    // The title is not followed: the reading thread reads the window again, and a new title found is
    // told as a change of the active window.
    takeChangesHeard();
    askActiveAgain();
    return m_windowCache.value(id);
}

std::optional<WindowInfo> X11WindowSystem::windowPlacement(WindowId id) const
{
    if (!m_x || id == 0)
        return std::nullopt;
    if (id != m_activeWindow || !m_windowCache.contains(id))
        return listedWindow(id);
    // The answer at hand now; a move that was not heard is read on the reading thread, and a change
    // found there is told as a change of the active window.
    takeChangesHeard();
    if (!m_activePlaceFollowed || m_staleWindows.contains(id))
        askActiveAgain();
    return m_windowCache.value(id);
}

QList<WindowInfo> X11WindowSystem::stackingOrder() const
{
    if (!m_x)
        return {};
    askWindowsAgain();
    return m_windowList;
}

struct X11WindowSystem::ClientQuery {
    WindowId id = 0;
    xcb_get_property_cookie_t pid{};
    xcb_get_property_cookie_t wmClass{};
    std::array<xcb_get_property_cookie_t, 2> applicationId{};
};

X11WindowSystem::ClientQuery X11WindowSystem::askClient(WindowId id) const
{
    auto* c = m_x->connection();
    auto* ewmh = m_x->ewmh();
    ClientQuery query;
    query.id = id;
    query.pid = xcb_ewmh_get_wm_pid(ewmh, id);
    query.wmClass = xcb_icccm_get_wm_class(c, id);
    for (size_t k = 0; k < query.applicationId.size(); ++k)
        query.applicationId[k] = xcb_get_property(c, 0, id, m_applicationIdAtoms[k], ewmh->UTF8_STRING, 0, 64);
    return query;
}

std::optional<ClientWindow> X11WindowSystem::collectClient(const ClientQuery& query) const
{
    auto* c = m_x->connection();
    ClientWindow client;
    client.id = query.id;
    uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(m_x->ewmh(), query.pid, &pid, nullptr))
        client.pid = pid;
    xcb_icccm_get_wm_class_reply_t wmClass;
    if (xcb_icccm_get_wm_class_reply(c, query.wmClass, &wmClass, nullptr)) {
        client.wmClass = QString::fromLocal8Bit(wmClass.class_name);
        client.wmInstance = QString::fromLocal8Bit(wmClass.instance_name);
        xcb_icccm_get_wm_class_reply_wipe(&wmClass);
    }
    bool gone = false;
    for (const xcb_get_property_cookie_t cookie : query.applicationId) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
        // A property the window lacks is an empty answer; only a window that is gone answers nothing.
        if (error) {
            gone = true;
            std::free(error);
        }
        if (client.applicationId.isEmpty() && reply && xcb_get_property_value_length(reply.get()) > 0)
            client.applicationId =
                applicationIdFromProperty(QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                                     xcb_get_property_value_length(reply.get())));
    }
    if (gone)
        return std::nullopt;
    return client;
}

QList<ClientWindow> X11WindowSystem::clientWindows() const
{
    return m_clientList;
}

std::optional<ClientWindow> X11WindowSystem::clientWindow(WindowId id) const
{
    if (!m_x || id == 0)
        return std::nullopt;
    if (id == m_activeWindow && m_activeClient && m_activeClient->id == id)
        return m_activeClient;
    return WindowSystem::clientWindow(id);
}

int X11WindowSystem::currentDesktop() const
{
    // Read at start and again, on the reading thread, at each change of the root property.
    return m_currentDesktop.load();
}

std::optional<int> X11WindowSystem::readCurrentDesktop() const
{
    uint32_t desktop = 0;
    auto* ewmh = m_x->ewmh();
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, xcb_ewmh_get_current_desktop(ewmh, m_x->screenNumber()), &desktop,
                                            nullptr))
        return std::nullopt;
    return static_cast<int>(desktop);
}

bool X11WindowSystem::iconify(WindowId id)
{
    if (!m_x || id == 0)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = m_x->atom("WM_CHANGE_STATE");
    event.data.data32[0] = kIconicState;
    xcb_send_event(m_x->connection(), 0, m_x->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    m_x->flush();
    return true;
}

bool X11WindowSystem::activate(WindowId id)
{
    if (!m_x || id == 0)
        return false;
    xcb_ewmh_request_change_active_window(m_x->ewmh(), m_x->screenNumber(), id,
                                          static_cast<xcb_ewmh_client_source_type_t>(kSourcePager), XCB_CURRENT_TIME,
                                          XCB_NONE);
    m_x->flush();
    return true;
}

bool X11WindowSystem::closeWindow(WindowId id)
{
    if (!m_x || id == 0)
        return false;
    xcb_ewmh_request_close_window(m_x->ewmh(), m_x->screenNumber(), id, XCB_CURRENT_TIME,
                                  static_cast<xcb_ewmh_client_source_type_t>(kSourcePager));
    m_x->flush();
    return true;
}

bool X11WindowSystem::sendStartupNotification(const QByteArray& message)
{
    if (!m_x || message.isEmpty())
        return false;
    auto* c = m_x->connection();
    // The message travels in 20-byte pieces from a window of the sender's own, the first piece
    // marked as the beginning, and ends with a zero byte.
    const xcb_window_t sender = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, m_x->root(), -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t begin = m_x->atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = m_x->atom("_NET_STARTUP_INFO");
    QByteArray bytes = message;
    bytes.append('\0');
    for (qsizetype offset = 0; offset < bytes.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + offset,
                    size_t(std::min<qsizetype>(20, bytes.size() - offset)));
        xcb_send_event(c, 0, m_x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(c, sender);
    m_x->flush();
    return true;
}

bool X11WindowSystem::watchSelectionOwner(const QByteArray& selection)
{
    if (!m_x || m_xfixesFirstEvent == 0 || selection.isEmpty())
        return false;
    const xcb_atom_t atom = m_x->atom(selection.constData());
    if (atom == XCB_NONE)
        return false;
    if (m_watchedSelections.contains(atom))
        return true;
    m_watchedSelections.insert(atom, selection);
    xcb_xfixes_select_selection_input(m_x->connection(), m_x->root(), atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    m_x->flush();
    return true;
}

uint32_t X11WindowSystem::desktopPicturePixmap() const
{
    return m_rootPixmap;
}

bool X11WindowSystem::readWindowList(bool whenRestacked)
{
    auto* c = m_x->connection();
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_x->root(), m_x->ewmh()->_NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 0, 65536),
        nullptr));
    std::vector<uint32_t> ids;
    if (reply && reply->format == 32) {
        const auto* listed = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        ids.assign(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
    }
    if (whenRestacked && m_reading.stackingIds == ids)
        return false;
    m_reading.stackingIds = ids;
    // Every question goes out before the first answer is read: one round trip however many windows.
    std::vector<WindowQuery> queries;
    queries.reserve(ids.size());
    for (const uint32_t id : ids)
        queries.push_back(askWindow(id));
    QList<WindowInfo> windows;
    windows.reserve(qsizetype(queries.size()));
    for (WindowQuery& query : queries) {
        // A window can go away between the list and the question; it is then left out.
        if (std::optional<WindowInfo> info = collectWindow(query))
            windows.append(std::move(*info));
    }
    // A new list is handed on whatever its windows read like: the restack itself is news.
    if (whenRestacked)
        m_reading.windows.reset();
    return handOnIfChanged(m_reading.windows, std::move(windows), m_heardMutex, m_windowsHeard);
}

bool X11WindowSystem::readClientList()
{
    QList<ClientWindow> result;
    auto* ewmh = m_x->ewmh();
    xcb_ewmh_get_windows_reply_t windows;
    if (xcb_ewmh_get_client_list_reply(ewmh, xcb_ewmh_get_client_list(ewmh, m_x->screenNumber()), &windows, nullptr)) {
        // Every question goes out before the first answer is read: one round trip for the whole list.
        std::vector<ClientQuery> queries;
        queries.reserve(windows.windows_len);
        for (uint32_t i = 0; i < windows.windows_len; ++i)
            queries.push_back(askClient(windows.windows[i]));
        xcb_ewmh_get_windows_reply_wipe(&windows);
        result.reserve(qsizetype(queries.size()));
        for (const ClientQuery& query : queries) {
            // A window that went between the list and the questions is still listed, as the list said.
            ClientWindow client = collectClient(query).value_or(ClientWindow{});
            client.id = query.id;
            result.append(std::move(client));
        }
    }
    return handOnIfChanged(m_reading.clients, std::move(result), m_heardMutex, m_clientsHeard);
}

bool X11WindowSystem::readDesktopPicture()
{
    auto* c = m_x->connection();
    xcb_get_property_cookie_t cookies[2];
    for (int i = 0; i < 2; ++i)
        cookies[i] = xcb_get_property(c, 0, m_x->root(), m_rootPixmapAtoms[i], XCB_ATOM_PIXMAP, 0, 1);
    uint32_t pixmap = 0;
    for (const xcb_get_property_cookie_t cookie : cookies) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
        if (pixmap == 0 && reply && reply->type == XCB_ATOM_PIXMAP && reply->format == 32
            && xcb_get_property_value_length(reply.get()) >= 4)
            pixmap = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    }
    return handOnIfChanged(m_reading.rootPixmap, pixmap, m_heardMutex, m_rootPixmapHeard);
}

void X11WindowSystem::askWindowsAgain() const
{
    askAgainOnce(m_windowsAskedAgain,
                 [self = const_cast<X11WindowSystem*>(this)] { return self->readWindowList(false); });
}

void X11WindowSystem::askAgainOnce(std::atomic<bool>& asked, std::function<bool()> read) const
{
    // One reading waits at a time: questions asked meanwhile are answered by it.
    if (!m_reader || asked.exchange(true))
        return;
    m_reader->post([&asked, read = std::move(read)] {
        asked = false;
        return read();
    });
}

std::optional<WindowInfo> X11WindowSystem::listedWindow(WindowId id) const
{
    askWindowsAgain();
    for (const WindowInfo& info : m_windowList) {
        if (info.id == id)
            return info;
    }
    return std::nullopt;
}

void X11WindowSystem::readEvents(std::vector<X11EventReader::Event> events)
{
    if (m_connectionLost)
        return;
    takeChangesHeard();
    auto* ewmh = m_x->ewmh();
    bool desktopChanged = false;
    bool clientsChanged = false;
    bool compositorOwnerChanged = false;
    QList<QByteArray> ownersChanged;
    for (const X11EventReader::Event& event : events) {
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (notify->window == m_x->root()) {
                // The notices of the active window, the windows, the clients and the desktop picture
                // bring their answers, taken after the batch.
                if (notify->atom == ewmh->_NET_CURRENT_DESKTOP)
                    desktopChanged = true;
                else if (notify->atom == ewmh->_NET_CLIENT_LIST)
                    clientsChanged = true;
                // Passed on to Qt, which no longer hears the root's properties itself; its own
                // passing on comes back here as a sent notice, and goes no further.
                else if ((notify->atom == ewmh->_NET_WORKAREA || notify->atom == ewmh->_NET_SUPPORTED) && m_toolkit
                         && !(event->response_type & 0x80))
                    m_toolkit->tellRootPropertyChanged(notify->atom);
            }
        } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
            // The same layout begins all three. Another window's entry is read afresh when next asked
            // for; the active window's comes read with its answer.
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
            if (m_windowCache.contains(window))
                m_staleWindows.insert(window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            forgetWindow(reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window);
        } else if (m_xfixesFirstEvent != 0 && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const xcb_atom_t selection = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event.get())->selection;
            if (selection == m_compositorSelection)
                compositorOwnerChanged = true;
            if (const auto it = m_watchedSelections.constFind(selection); it != m_watchedSelections.cend())
                ownersChanged.append(*it);
        }
    }
    // A burst of events (a window going full screen sends state, geometry and stacking changes) is
    // reported once per kind, after the burst.
    std::optional<ActiveAnswer> answer;
    std::optional<QList<WindowInfo>> windowsHeard;
    std::optional<QList<ClientWindow>> clientsHeard;
    std::optional<uint32_t> pictureHeard;
    {
        const std::lock_guard lock(m_heardMutex);
        answer = std::exchange(m_activeHeard, std::nullopt);
        windowsHeard = std::exchange(m_windowsHeard, std::nullopt);
        clientsHeard = std::exchange(m_clientsHeard, std::nullopt);
        pictureHeard = std::exchange(m_rootPixmapHeard, std::nullopt);
    }
    if (answer) {
        const WindowId before = m_activeWindow;
        const bool stateChanged = takeActiveAnswer(*answer);
        if (answer->id != before)
            emit activeWindowChanged(answer->id);
        else if (stateChanged && answer->id != 0)
            emit activeWindowStateChanged(answer->id);
    }
    if (desktopChanged)
        emit currentDesktopChanged(currentDesktop());
    // Only a list that reads differently from the one kept is a restack (the reading thread lets through
    // a list it had not seen, which may be the one kept here): told otherwise, everyone listening would
    // read every window again. A window that changes layer without moving in the list (one already at
    // the top of the normal layer made "kept above") is told by no restack; its entry is read afresh
    // when it is next asked about while not active.
    if (windowsHeard) {
        // A new title alone is no restack: nothing listening follows titles, and a terminal retitles
        // itself many times a second.
        const auto placed = [](QList<WindowInfo> windows) {
            for (WindowInfo& window : windows)
                window.title.clear();
            return windows;
        };
        const bool restacked = placed(m_windowList) != placed(*windowsHeard);
        m_windowList = std::move(*windowsHeard);
        if (restacked) {
            forgetLayers();
            emit stackingOrderChanged();
        }
    }
    if (clientsHeard)
        m_clientList = std::move(*clientsHeard);
    if (clientsChanged)
        emit clientListChanged();
    if (pictureHeard && *pictureHeard != m_rootPixmap) {
        m_rootPixmap = *pictureHeard;
        emit desktopPicturePixmapChanged();
    }
    for (const QByteArray& selection : std::as_const(ownersChanged))
        emit selectionOwnerChanged(selection);
    if (compositorOwnerChanged) {
        const bool active = readCompositorOwner();
        if (active != m_compositorActive) {
            m_compositorActive = active;
            emit compositorChanged(active);
        }
    }
}

bool X11WindowSystem::takeActiveAnswer(const ActiveAnswer& answer)
{
    const bool sameWindow = answer.id == m_activeWindow;
    // Against the answer before, not the entry kept: a question asked meanwhile may have read the
    // change into the entry already, and it is still to be told.
    const bool changed = !sameWindow || answer.placement != m_activeAnswered;
    if (!sameWindow)
        m_activeClient.reset();
    m_activeAnswered = answer.placement;
    m_activeWindow = answer.id;
    m_activePlaceFollowed = answer.placeFollowed;
    if (answer.id == 0)
        return false;
    if (answer.client)
        m_activeClient = answer.client;
    m_staleWindows.remove(answer.id);
    if (answer.placement)
        m_windowCache.insert(answer.id, answer.placement);
    else
        m_windowCache.remove(answer.id); // gone: asked again if anyone asks, never kept
    return changed;
}

void X11WindowSystem::askActiveAgain() const
{
    askAgainOnce(m_activeAskedAgain, [self = const_cast<X11WindowSystem*>(this)] {
        if (self->m_reading.active.id == 0)
            return false;
        // Handed on even when it reads as before, so the event loop's entry is no longer stale.
        if (!self->rereadActive())
            self->handOnActive();
        return true;
    });
}

void X11WindowSystem::handOnActive()
{
    const std::lock_guard lock(m_heardMutex);
    m_activeHeard = m_reading.active;
}

bool X11WindowSystem::rereadActive()
{
    ActiveAnswer& active = m_reading.active;
    if (active.id == 0)
        return false;
    WindowQuery query = askWindow(active.id);
    std::optional<WindowInfo> placement = collectWindow(query);
    if (placement == active.placement)
        return false;
    active.placement = std::move(placement);
    handOnActive();
    return true;
}

void X11WindowSystem::followActive(WindowId id)
{
    auto* c = m_x->connection();
    Reading& reading = m_reading;
    // Event masks are kept per connection, so this never changes what the window's owner receives. The
    // window that was active is no longer followed: its entry is read afresh whenever it is asked for.
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    if (reading.active.id != 0)
        xcb_change_window_attributes(c, reading.active.id, XCB_CW_EVENT_MASK, &none);
    if (reading.frame != 0)
        xcb_change_window_attributes(c, reading.frame, XCB_CW_EVENT_MASK, &none);
    reading.active = ActiveAnswer{id, std::nullopt, std::nullopt, true};
    reading.frame = 0;
    if (id != 0) {
        // Selected before the questions about it, so no change after the answers is missed. The answers
        // are waited for here: the X server takes other programs' requests in any order against a
        // request of ours that is only sent, so a window going full screen just after it was activated
        // could otherwise change before the selection took effect and never be told; once answered,
        // what is kept is the window as it was after the selection. Every question goes out before
        // the first answer is read: one round trip.
        followWindow(id);
        const xcb_query_tree_cookie_t tree = xcb_query_tree(c, id);
        const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, id);
        WindowQuery query = askWindow(id);
        const ClientQuery client = askClient(id);
        reading.active.placement = collectWindow(query);
        reading.active.client = collectClient(client);
        Reply<xcb_query_tree_reply_t> treeReply(xcb_query_tree_reply(c, tree, nullptr));
        Reply<xcb_get_geometry_reply_t> sizeReply(xcb_get_geometry_reply(c, size, nullptr));
        // Its frame's notices take over from its own, which stay selected until then, so nothing
        // between the answers and the switch goes unheard.
        if (treeReply && sizeReply && treeReply->parent != XCB_NONE && treeReply->parent != m_x->root()) {
            reading.frame = treeReply->parent;
            xcb_change_window_attributes(c, reading.frame, XCB_CW_EVENT_MASK, &kFrameEvents);
            followActivePlace(screenSized(sizeReply->width, sizeReply->height));
        }
    }
    m_x->flush();
    handOnActive();
}

QRect X11WindowSystem::toQt(const QRect& native) const
{
    // Also asked on the reading thread, which leaves Qt's screens alone.
    qreal ratio = 1.0;
    {
        const std::lock_guard lock(m_heardMutex);
        ratio = m_pixelRatio;
    }
    if (qFuzzyCompare(ratio, 1.0))
        return native;
    return QRect(qRound(native.x() / ratio), qRound(native.y() / ratio), qRound(native.width() / ratio),
                 qRound(native.height() / ratio));
}

} // namespace tessarine::platform

#include "moc_X11WindowSystem.cpp"
