#include "platform/x11/X11EventReader.h"
#include "platform/x11/X11WindowSystem.h"
#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include "RepliesWaited.h"
#include "platform/x11/AppActivator.h"
#include "platform/x11/X11Connection.h"
#include "support/PlainWindow.h"
#include "support/ProcessState.h"
#include "support/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

using tessarine::platform::WindowId;
using tessarine::platform::WindowInfo;
using tessarine::platform::WindowKind;
using tessarine::platform::X11WindowSystem;
using tessarine::testing::X11Session;

namespace {

// Generous: a loaded machine can take seconds to map and resize a window; the waits end as soon as it is done.

class X11WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr);
        windows = std::make_unique<X11WindowSystem>(session->display());
        ASSERT_TRUE(windows->isAvailable());
    }

    // A normal top-level window of this process, shown and made active.
    std::unique_ptr<QWidget> showActiveWindow(const QString& title, const QRect& geometry)
    {
        auto widget = std::make_unique<QWidget>();
        widget->setWindowTitle(title);
        widget->setGeometry(geometry);
        widget->show();
        widget->activateWindow();
        const auto id = static_cast<WindowId>(widget->winId());
        EXPECT_TRUE(X11Session::waitUntil([&] { return windows->activeWindow() == id; })) << title.toStdString();
        return widget;
    }

    static WindowId idOf(const QWidget& widget) { return static_cast<WindowId>(widget.winId()); }

    // Another program's window that retitles itself 20 times a second, as a terminal running a build.
    static bool startRetitlingWindow(QProcess& tk)
    {
        tk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tk.start(QStringLiteral("wish"), {QStringLiteral(TESSARINE_RETITLING_WINDOW_SCRIPT)});
        return X11Session::waitUntil([&] { return tk.canReadLine() || tk.state() == QProcess::NotRunning; })
               && tk.readLine().trimmed() == "shown";
    }
    bool activateRetitlingWindow()
    {
        return session->xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                 QStringLiteral("^retitling"), QStringLiteral("windowactivate"),
                                 QStringLiteral("--sync")});
    }

    X11Session* session = nullptr;
    std::unique_ptr<X11WindowSystem> windows;
};

TEST_F(X11WindowSystemTest, ReportsTheActiveWindowWithItsProcessAndGeometry)
{
    QSignalSpy activated(windows.get(), &X11WindowSystem::activeWindowChanged);
    auto editor = showActiveWindow(QStringLiteral("editor"), QRect(200, 150, 500, 400));

    ASSERT_TRUE(X11Session::waitUntil([&] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated.last().at(0).value<WindowId>(), idOf(*editor));

    const std::optional<WindowInfo> info = windows->window(idOf(*editor));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(info->kind, WindowKind::Normal);
    EXPECT_EQ(info->title, QStringLiteral("editor"));
    EXPECT_EQ(info->geometry.size(), QSize(500, 400));
    EXPECT_FALSE(info->fullScreen);
    EXPECT_FALSE(windows->isFullScreen(idOf(*editor)));
    EXPECT_EQ(windows->window(0), std::nullopt);
}

// A full-screen window is active and full screen, and the strip hears of the change without asking:
// as a state change of the active window, or, when the activation notice was still queued as the state
// changed, as the activation itself (whose listeners read the state afresh).
TEST_F(X11WindowSystemTest, FullScreenArrivesAsAnEvent)
{
    auto player = showActiveWindow(QStringLiteral("player"), QRect(100, 100, 640, 360));
    const WindowId id = idOf(*player);
    QSignalSpy stateChanged(windows.get(), &X11WindowSystem::activeWindowStateChanged);
    QSignalSpy activated(windows.get(), &X11WindowSystem::activeWindowChanged);
    const auto heard = [&] {
        for (const QSignalSpy* spy : {&stateChanged, &activated})
            for (const QList<QVariant>& arguments : *spy)
                if (arguments.at(0).value<WindowId>() == id)
                    return true;
        return false;
    };

    player->showFullScreen();
    // The window manager sets the state before it resizes the window: wait for both.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bool settled = X11Session::waitUntil([&] {
        const auto info = windows->window(id);
        return heard() && windows->isFullScreen(id) && info && info->fullScreen && info->geometry == screen;
    });
    EXPECT_TRUE(settled);
    EXPECT_TRUE(heard());
    EXPECT_EQ(windows->activeWindow(), id);
    ASSERT_TRUE(windows->window(id));
    EXPECT_TRUE(windows->window(id)->fullScreen);
    EXPECT_EQ(windows->window(id)->geometry, screen);

    stateChanged.clear();
    activated.clear();
    player->showNormal();
    ASSERT_TRUE(X11Session::waitUntil([&] { return heard() && !windows->isFullScreen(id); }));
}

// A program that sizes an undecorated window to the screen, without the full-screen state.
TEST_F(X11WindowSystemTest, WindowCoveringTheScreenCountsAsFullScreen)
{
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
    cover.show();
    const WindowId id = idOf(cover);
    ASSERT_TRUE(X11Session::waitUntil([&] {
        return windows->window(id) && windows->window(id)->geometry == QGuiApplication::primaryScreen()->geometry();
    }));
    EXPECT_FALSE(windows->window(id)->fullScreen);
    EXPECT_TRUE(windows->isFullScreen(id));
}

// What names a window's program (its process, class and application id) is read for the one window
// asked about. The active window's answer is kept while it stays active, as the quick actions ask it
// every few seconds; another window's is read each time, and a window that is gone has none. The list
// of all clients, polled by the app launcher, is kept until a window comes or goes.
TEST_F(X11WindowSystemTest, WindowsProgramsAreKeptUntilTheActiveWindowOrTheListChanges)
{
    auto background = showActiveWindow(QStringLiteral("background"), QRect(50, 50, 300, 200));
    auto front = showActiveWindow(QStringLiteral("front"), QRect(120, 120, 300, 200));
    auto* c = session->x().connection();
    const xcb_atom_t applicationId = session->x().atom("_GTK_APPLICATION_ID");
    const xcb_atom_t utf8 = session->x().atom("UTF8_STRING");
    const auto name = [&](const QWidget& widget, const QByteArray& id) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, idOf(widget), applicationId, utf8, 8, uint32_t(id.size()),
                            id.constData());
        // Answered only once the change above is made.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };
    const auto activate = [&](const QWidget& widget) {
        return windows->activate(idOf(widget))
               && X11Session::waitUntil([&] { return windows->activeWindow() == idOf(widget); });
    };
    const auto listed = [&](WindowId id) -> std::optional<tessarine::platform::ClientWindow> {
        for (const auto& client : windows->clientWindows()) {
            if (client.id == id)
                return client;
        }
        return std::nullopt;
    };
    name(*background, "org.example.Background");
    name(*front, "org.example.Front");
    {
        // Named after they were listed: the list is read when a window comes.
        auto comes = showActiveWindow(QStringLiteral("comes"), QRect(300, 300, 100, 100));
        ASSERT_TRUE(X11Session::waitUntil([&] { return listed(idOf(*comes)).has_value(); }));
    }
    ASSERT_TRUE(activate(*background));
    ASSERT_TRUE(activate(*front));
    const auto frontProgram = windows->clientWindow(idOf(*front));
    ASSERT_TRUE(frontProgram);
    EXPECT_EQ(frontProgram, listed(idOf(*front)));
    EXPECT_EQ(frontProgram->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(frontProgram->applicationId, QStringLiteral("org.example.Front"));
    EXPECT_FALSE(frontProgram->wmClass.isEmpty());
    EXPECT_EQ(windows->clientWindow(idOf(*background))->applicationId, QStringLiteral("org.example.Background"));

    name(*front, "org.example.Renamed");
    name(*background, "org.example.RenamedBackground");
    EXPECT_EQ(windows->clientWindow(idOf(*front))->applicationId, QStringLiteral("org.example.Front"))
        << "the active window's answer is kept";
    EXPECT_EQ(windows->clientWindow(idOf(*background))->applicationId, QStringLiteral("org.example.Background"))
        << "another window is answered from the list";
    EXPECT_EQ(listed(idOf(*background))->applicationId, QStringLiteral("org.example.Background"))
        << "the list is kept while no window comes or goes";
    ASSERT_TRUE(activate(*background));
    ASSERT_TRUE(activate(*front));
    EXPECT_EQ(windows->clientWindow(idOf(*front))->applicationId, QStringLiteral("org.example.Renamed"))
        << "read again once it is active again";

    const xcb_window_t gone = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, gone, session->x().root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(c, gone);
    session->x().flush();
    EXPECT_EQ(windows->clientWindow(gone), std::nullopt);
    EXPECT_EQ(windows->clientWindow(0), std::nullopt);

    auto third = showActiveWindow(QStringLiteral("third"), QRect(200, 200, 300, 200));
    const WindowId thirdId = idOf(*third);
    EXPECT_TRUE(X11Session::waitUntil([&] { return listed(thirdId).has_value(); })) << "a window that comes";
    third.reset();
    EXPECT_TRUE(X11Session::waitUntil([&] { return !listed(thirdId); })) << "a window that goes";
    EXPECT_TRUE(listed(idOf(*front)));
}

// The active window changes whenever one of the program's own windows opens, and the X server is busiest
// then: the answers about the new active window (which it is, its place and state, its program, the
// desktop) reach the event loop read already, and everyone told of the change reads them without a
// round trip, however often it changes. Asked again, they are the window's as it is.
TEST_F(X11WindowSystemTest, ActiveWindowChangesWaitForNoReplyOnTheMainThread)
{
    tessarine::testing::PlainWindow left(*session, QRect(60, 60, 300, 200), QStringLiteral("left"));
    ASSERT_TRUE(left.activate());
    tessarine::testing::PlainWindow right(*session, QRect(500, 300, 400, 300), QStringLiteral("right"));
    ASSERT_TRUE(right.activate());
    ASSERT_TRUE(X11Session::waitUntil([&] { return windows->activeWindow() == right.id(); }));

    // What the strip, the quick actions, the palette and the workspace read when told.
    int told = 0;
    bool answered = true;
    const auto readAsTheProgramDoes = [&] {
        const WindowId active = windows->activeWindow();
        // The window manager names no window for a moment between two.
        if (active == 0)
            return;
        ++told;
        const auto placement = windows->windowPlacement(active);
        const auto program = windows->clientWindow(active);
        answered = answered && placement && program && placement->id == active && program->id == active;
        windows->currentDesktop();
    };
    QObject::connect(windows.get(), &X11WindowSystem::activeWindowChanged, windows.get(), readAsTheProgramDoes);
    QObject::connect(windows.get(), &X11WindowSystem::activeWindowStateChanged, windows.get(), readAsTheProgramDoes);

    const tessarine::testing::RepliesWaited waited(
        {session->x().connection(), tessarine::platform::X11Connection::forApplication()
                                        ? tessarine::platform::X11Connection::forApplication()->connection()
                                        : nullptr});
    for (int round = 0; round < 10; ++round) {
        for (const tessarine::testing::PlainWindow* window : {&left, &right}) {
            ASSERT_TRUE(windows->activate(window->id()));
            ASSERT_TRUE(X11Session::waitUntil([&] { return windows->activeWindow() == window->id(); }))
                << "round " << round;
        }
    }
    EXPECT_GE(told, 20);
    EXPECT_TRUE(answered);
    EXPECT_EQ(waited.count(), 0) << "the main thread waited for " << waited.count() << " replies";

    // The count is real: a window system starting reads what it keeps with a round trip.
    const X11WindowSystem fresh(session->display());
    EXPECT_GT(waited.count(), 0);
    const auto kept = windows->windowPlacement(right.id());
    const auto read = fresh.window(right.id());
    ASSERT_TRUE(kept && read);
    EXPECT_EQ(kept->geometry, read->geometry);
    EXPECT_EQ(kept->pid, read->pid);
}

// A window of the program brought forward, just shown (the window manager has not framed it yet) or
// already on screen behind another program's, becomes the active one, and the main thread waits for
// no answer of the display on the way: the toolkit's own request ends in a round trip, which lasts as
// long as the display is busy drawing the window it has just been given. A window just shown costs
// the waits of its mapping alone, the same as when nobody asks for it to come forward (this window
// manager gives a new window the focus by itself).
TEST_F(X11WindowSystemTest, BringingAWindowForwardWaitsForNoReplyOnTheMainThread)
{
    tessarine::testing::PlainWindow other(*session, QRect(300, 200, 400, 300), QStringLiteral("other"));
    tessarine::platform::WindowSystemAppActivator activator(*windows);
    const auto makeWindow = [](const QString& title) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(title);
        window->setGeometry(QRect(100, 100, 500, 400));
        return window;
    };
    // The main thread's waits (on the toolkit's connection among others) from `bring` until `window` is
    // the active one, for the window manager and for the toolkit.
    const auto waitsUntilActive = [&](QWidget& window, const std::function<void()>& bring) {
        if (!other.activate() || !X11Session::waitUntil([&] { return windows->activeWindow() == other.id(); }))
            return -1;
        const tessarine::testing::RepliesWaited waited({session->x().connection()});
        bring();
        if (!X11Session::waitUntil([&] { return windows->activeWindow() == idOf(window); }))
            return -1;
        const int count = waited.count();
        return X11Session::waitUntil([&] { return window.isActiveWindow(); }) ? count : -1;
    };
    const auto shownAlone = makeWindow(QStringLiteral("shown alone"));
    const int mappingAlone = waitsUntilActive(*shownAlone, [&] { shownAlone->show(); });
    ASSERT_GE(mappingAlone, 0) << "the window manager gave a new window no focus";

    const auto brought = makeWindow(QStringLiteral("brought forward"));
    const int shownJustNow = waitsUntilActive(*brought, [&] {
        brought->show();
        activator.activateWindow(brought.get());
    });
    ASSERT_GE(shownJustNow, 0) << "the window shown just now did not become active";
    EXPECT_LE(shownJustNow, mappingAlone);

    const int behindAnother = waitsUntilActive(*brought, [&] { activator.activateWindow(brought.get()); });
    ASSERT_GE(behindAnother, 0) << "the window behind another program's did not become active";
    EXPECT_EQ(behindAnother, 0);
}

// Asks every question of the window system whenever any of its signals tells of a change, as the strip,
// the workspace, the quick actions and the desktop overlay do; the signals are found from the class, so
// one added later is listened to as well.
class AskOnEveryNotice : public QObject {
    Q_OBJECT
public:
    explicit AskOnEveryNotice(const tessarine::platform::WindowSystem& windows) : m_windows(windows)
    {
        const QMetaObject& meta = tessarine::platform::WindowSystem::staticMetaObject;
        const QMetaMethod ask = staticMetaObject.method(staticMetaObject.indexOfSlot("ask()"));
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal && connect(&windows, meta.method(i), this, ask))
                ++m_signals;
        }
    }
    int signalsHeard() const { return m_signals; }
    int asked = 0;

public slots:
    void ask()
    {
        ++asked;
        const WindowId active = m_windows.activeWindow();
        m_windows.window(active);
        m_windows.windowPlacement(active);
        m_windows.clientWindow(active);
        m_windows.isFullScreen(active);
        for (const WindowInfo& info : m_windows.stackingOrder()) {
            m_windows.window(info.id);
            m_windows.windowPlacement(info.id);
        }
        for (const auto& client : m_windows.clientWindows())
            m_windows.clientWindow(client.id);
        m_windows.desktopPicturePixmap();
        m_windows.currentDesktop();
    }

private:
    const tessarine::platform::WindowSystem& m_windows;
    int m_signals = 0;
};

// Whatever happens on the desktop, the questions asked when it is told wait for no reply on the main
// thread: another program's window frontmost and retitling itself, windows opened, retitled,
// restacked and closed, a new desktop picture.
TEST_F(X11WindowSystemTest, NoQuestionWaitsForAReplyOnTheMainThreadWhateverTheDesktopDoes)
{
    QProcess tk;
    ASSERT_TRUE(startRetitlingWindow(tk));
    AskOnEveryNotice asking(*windows);
    EXPECT_GE(asking.signalsHeard(), 8);

    auto& x = session->x();
    auto* c = x.connection();
    const tessarine::testing::RepliesWaited waited(
        {c, tessarine::platform::X11Connection::forApplication()
                ? tessarine::platform::X11Connection::forApplication()->connection()
                : nullptr});
    const auto titleOf = [&](WindowId id) {
        const auto info = windows->window(id);
        return info ? info->title : QString();
    };
    const auto listed = [&](WindowId id) {
        const auto order = windows->stackingOrder();
        return std::any_of(order.begin(), order.end(), [&](const WindowInfo& info) { return info.id == id; })
               && windows->clientWindow(id).has_value();
    };

    // Another program's window, frontmost, neither full screen nor covering a screen, retitling itself.
    ASSERT_TRUE(activateRetitlingWindow());
    ASSERT_TRUE(X11Session::waitUntil([&] { return titleOf(windows->activeWindow()).startsWith(u"retitling"); }));
    const WindowId retitling = windows->activeWindow();
    const int step = titleOf(retitling).section(QLatin1Char(' '), 1).toInt();
    EXPECT_TRUE(
        X11Session::waitUntil([&] { return titleOf(retitling).section(QLatin1Char(' '), 1).toInt() >= step + 5; }));

    // Windows opened, retitled, restacked over it and closed, made on the test's own connection.
    std::vector<xcb_window_t> opened;
    for (int i = 0; i < 3; ++i) {
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, x.root(), int16_t(40 + 90 * i), 40, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, id);
        opened.push_back(id);
    }
    x.flush();
    for (const xcb_window_t id : opened)
        ASSERT_TRUE(X11Session::waitUntil([&] { return listed(id); })) << "opened " << id;
    const QByteArray title = "renamed in the background";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, opened.front(), x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8,
                        uint32_t(title.size()), title.constData());
    x.flush();
    EXPECT_TRUE(X11Session::waitUntil([&] { return titleOf(opened.front()) == QString::fromUtf8(title); }));
    for (const xcb_window_t id : {opened[0], retitling, opened[2]}) {
        ASSERT_TRUE(windows->activate(id));
        EXPECT_TRUE(X11Session::waitUntil([&] {
            const auto order = windows->stackingOrder();
            return windows->activeWindow() == id && !order.isEmpty() && order.last().id == id;
        })) << "raised "
            << id;
    }
    for (const xcb_window_t id : opened)
        xcb_destroy_window(c, id);
    x.flush();
    for (const xcb_window_t id : opened)
        EXPECT_TRUE(X11Session::waitUntil([&] { return !listed(id); })) << "closed " << id;

    // A new desktop picture, named the way the desktops' setters name it.
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < x.screenNumber(); ++i)
        xcb_screen_next(&screen);
    xcb_create_pixmap(c, screen.data->root_depth, picture, x.root(), 8, 8);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.root(), x.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &picture);
    x.flush();
    EXPECT_TRUE(X11Session::waitUntil([&] { return windows->desktopPicturePixmap() == picture; }));
    xcb_delete_property(c, x.root(), x.atom("_XROOTPMAP_ID"));
    xcb_free_pixmap(c, picture);
    x.flush();
    EXPECT_TRUE(X11Session::waitUntil([&] { return windows->desktopPicturePixmap() == 0; }));

    EXPECT_GE(asking.asked, 10);
    EXPECT_EQ(waited.count(), 0) << "the main thread waited for " << waited.count() << " replies";
    tk.closeWriteChannel();
    tessarine::testing::endProgram(tk);
}

TEST_F(X11WindowSystemTest, StackingActivationAndIconify)
{
    auto below = showActiveWindow(QStringLiteral("below"), QRect(50, 50, 300, 200));
    auto above = showActiveWindow(QStringLiteral("above"), QRect(120, 120, 300, 200));
    auto order = [&] {
        QList<WindowId> ids;
        for (const WindowInfo& info : windows->stackingOrder())
            ids.append(info.id);
        return ids;
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return order().indexOf(idOf(*below)) < order().indexOf(idOf(*above)); }));
    EXPECT_GE(order().indexOf(idOf(*below)), 0);

    QSignalSpy restacked(windows.get(), &X11WindowSystem::stackingOrderChanged);
    ASSERT_TRUE(windows->activate(idOf(*below)));
    EXPECT_TRUE(X11Session::waitUntil([&] { return windows->activeWindow() == idOf(*below); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return order().indexOf(idOf(*below)) > order().indexOf(idOf(*above)); }));
    // The order is read back with a round trip, while the change notice comes through the event
    // connection, so it may still be on its way.
    EXPECT_TRUE(X11Session::waitUntil([&] { return !restacked.isEmpty(); }));

    ASSERT_TRUE(windows->iconify(idOf(*above)));
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return windows->window(idOf(*above)) && windows->window(idOf(*above))->minimized; }));
}

// What is known of each window is kept between questions; a change of the window's own (its title, a
// move, its end) must still show in the next answers, whether or not the window is active. Another
// window's title is read when that window is asked about; the stacking order keeps the one last read.
TEST_F(X11WindowSystemTest, KeptWindowEntriesFollowTheirWindowsChanges)
{
    auto background = showActiveWindow(QStringLiteral("background"), QRect(60, 60, 300, 200));
    auto front = showActiveWindow(QStringLiteral("front"), QRect(400, 300, 300, 200));
    const auto entry = [&](WindowId id) -> std::optional<WindowInfo> {
        for (const WindowInfo& info : windows->stackingOrder()) {
            if (info.id == id)
                return info;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return entry(idOf(*background)).has_value(); }));
    const QRect before = entry(idOf(*background))->geometry;

    // The window that is not active changes: a terminal showing the running command, moved aside.
    background->setWindowTitle(QStringLiteral("background: make -j2"));
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return windows->window(idOf(*background))->title == QStringLiteral("background: make -j2"); }));
    EXPECT_EQ(entry(idOf(*background))->title, QStringLiteral("background: make -j2"));
    background->move(background->pos() + QPoint(90, 40));
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return entry(idOf(*background))->geometry.topLeft() == before.topLeft() + QPoint(90, 40);
    })) << "still at "
        << entry(idOf(*background))->geometry.x() << "," << entry(idOf(*background))->geometry.y();
    // The active window, asked about directly.
    front->setWindowTitle(QStringLiteral("front, renamed"));
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return windows->window(idOf(*front))->title == QStringLiteral("front, renamed"); }));
    // Moved, it keeps its size, so nothing the strip reads of it changes: only its entry is read again
    // when next asked for. Resized, it is reported as a change of the active window. Either way the
    // place kept is where a fresh reading finds it.
    QSignalSpy frontChanged(windows.get(), &X11WindowSystem::activeWindowStateChanged);
    const auto keptMatchesFresh = [&] {
        const X11WindowSystem fresh(session->display());
        const auto placed = windows->windowPlacement(idOf(*front));
        const auto kept = windows->window(idOf(*front));
        const auto read = fresh.window(idOf(*front));
        return placed && kept && read && placed->geometry == read->geometry && kept->geometry == read->geometry
               && kept->title == read->title;
    };
    const QPoint movedTo = front->pos() + QPoint(-70, 25);
    front->move(movedTo);
    EXPECT_TRUE(X11Session::waitUntil([&] { return front->pos() == movedTo && keptMatchesFresh(); }));
    front->resize(front->size() + QSize(50, 30));
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return !frontChanged.isEmpty() && keptMatchesFresh() && windows->window(idOf(*front))->geometry.width() == 350;
    }));

    const WindowId gone = idOf(*background);
    background.reset();
    EXPECT_TRUE(X11Session::waitUntil([&] { return !entry(gone) && !windows->window(gone); }));
}

// A terminal in the background that shows the running command retitles itself many times a second,
// the active window notes the time of each key press typed into it, and both are dragged about; none
// of that wakes the program, though both windows' entries are kept, their titles are read when asked
// for and their places are where a fresh reading finds them.
TEST_F(X11WindowSystemTest, RetitlesAndKeyPressTimesWakeNothing)
{
    auto background = showActiveWindow(QStringLiteral("background"), QRect(60, 60, 300, 200));
    auto front = showActiveWindow(QStringLiteral("front"), QRect(400, 300, 300, 200));
    const auto listed = [&] {
        for (const WindowInfo& info : windows->stackingOrder()) {
            if (info.id == idOf(*background))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(X11Session::waitUntil(listed));
    // The server keeps each client's events in order: once a resize of the active window is heard,
    // every notice about what happened before it has been read too.
    const auto settle = [&](int step) {
        QSignalSpy frontChanged(windows.get(), &X11WindowSystem::activeWindowStateChanged);
        front->resize(front->size() + QSize(step, 0));
        return X11Session::waitUntil([&] { return !frontChanged.isEmpty(); });
    };
    ASSERT_TRUE(settle(10));
    auto* reader = windows->findChild<tessarine::platform::X11EventReader*>();
    ASSERT_NE(reader, nullptr);
    int wakes = 0;
    QObject::connect(reader, &tessarine::platform::X11EventReader::eventsWaiting, [&] { ++wakes; });
    auto* c = session->x().connection();
    const xcb_atom_t userTime = session->x().atom("_NET_WM_USER_TIME");
    for (uint32_t step = 0; step < 40; ++step) {
        background->setWindowTitle(QStringLiteral("background: step %1").arg(step));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, idOf(*front), userTime, XCB_ATOM_CARDINAL, 32, 1, &step);
        session->x().flush();
        const QPoint shift(step % 2 == 0 ? 4 : -3, step % 3 == 0 ? 2 : 0);
        front->move(front->pos() + shift);
        background->move(background->pos() - shift);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(settle(20));
    EXPECT_LE(wakes, 3);
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return windows->window(idOf(*background))->title == QStringLiteral("background: step 39"); }));
    // The active window's moves were not heard: asked about, it is answered at once and read again
    // on the reading thread, so the answer comes to where it is.
    const X11WindowSystem fresh(session->display());
    for (const QWidget* widget : {background.get(), front.get()}) {
        const auto placedAsRead = [&] {
            const auto kept = windows->windowPlacement(idOf(*widget));
            const auto read = fresh.window(idOf(*widget));
            return kept && read && kept->geometry == read->geometry;
        };
        EXPECT_TRUE(X11Session::waitUntil(placedAsRead)) << widget->windowTitle().toStdString();
    }
    front->setWindowTitle(QStringLiteral("front: typing"));
    EXPECT_TRUE(
        X11Session::waitUntil([&] { return windows->window(idOf(*front))->title == QStringLiteral("front: typing"); }));
}

TEST_F(X11WindowSystemTest, DesktopSwitchArrivesAsAnEvent)
{
    QSignalSpy switched(windows.get(), &X11WindowSystem::currentDesktopChanged);
    const int start = windows->currentDesktop();
    const int other = start == 0 ? 1 : 0;
    ASSERT_TRUE(session->xdotool({QStringLiteral("set_desktop"), QString::number(other)}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !switched.isEmpty(); }));
    EXPECT_EQ(switched.last().at(0).toInt(), other);
    EXPECT_EQ(windows->currentDesktop(), other);
    session->xdotool({QStringLiteral("set_desktop"), QString::number(start)});
}

// Another program's active window retitling itself 20 times a second wakes no thread of the program:
// nothing it shows follows a title as it changes. Its title is still read afresh when asked for.
TEST_F(X11WindowSystemTest, ActiveWindowRetitlingWakesNoThread)
{
    QProcess tk;
    ASSERT_TRUE(startRetitlingWindow(tk));
    ASSERT_TRUE(activateRetitlingWindow());
    const auto activeTitle = [&] {
        const auto info = windows->window(windows->activeWindow());
        return info ? info->title : QString();
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return activeTitle().startsWith(QStringLiteral("retitling")); }));
    // Whatever the activation brought is read before counting.
    QTest::qWait(300);
    QCoreApplication::processEvents();
    const int stepBefore = activeTitle().section(QLatin1Char(' '), 1).toInt();

    // The main thread sleeps without its event loop: every other wake-up is a thread answering the
    // X server. Sixty retitles fall in the period; a thread that read them would wake for most.
    const qint64 before = tessarine::testing::threadWakeUps();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const qint64 woken = tessarine::testing::threadWakeUps() - before;

    // Asked for, the title is read again on the reading thread and the new one told.
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return activeTitle().section(QLatin1Char(' '), 1).toInt() - stepBefore >= 10;
    })) << "the window did not retitle itself meanwhile";
    EXPECT_LT(woken, 15) << "threads woke " << woken << " times while the active window retitled itself";

    tk.closeWriteChannel();
    tessarine::testing::endProgram(tk);
}

// A window of another program that glides about, 50 moves a second, wakes no thread of the program,
// whether in the background (though the stacking order was read while it moved, which asks about
// every window) or as the active window, which moves itself as a floating player or a window dragged
// by its own code does: a move changes nothing the strip reads of it. Its place is still read afresh
// when asked for, and the active window's resize is still told.
TEST_F(X11WindowSystemTest, AWindowGlidingWakesNoThread)
{
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "the active window" : "a window in the background");
        QProcess tk;
        tk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tk.start(QStringLiteral("wish"), {QStringLiteral(TESSARINE_GLIDING_WINDOW_SCRIPT)});
        ASSERT_TRUE(X11Session::waitUntil([&] { return tk.canReadLine() || tk.state() == QProcess::NotRunning; }));
        ASSERT_EQ(tk.readLine().trimmed(), "shown");
        auto front = showActiveWindow(QStringLiteral("front"), QRect(700, 500, 300, 200));
        WindowId gliding = 0;
        ASSERT_TRUE(X11Session::waitUntil(
            [&] {
                for (const WindowInfo& info : windows->stackingOrder()) {
                    if (info.title == QStringLiteral("gliding")) // Tk sets no process id on its windows
                        gliding = info.id;
                }
                return gliding != 0;
            },
            tessarine::testing::kEventBoundMs));
        if (active) {
            ASSERT_TRUE(session->xdotool(
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(gliding)}));
            ASSERT_TRUE(X11Session::waitUntil([&] { return windows->activeWindow() == gliding; }));
        }
        const auto steps = [&] {
            int last = -1;
            while (tk.canReadLine()) {
                const QByteArray line = tk.readLine().trimmed();
                if (line.startsWith("step "))
                    last = line.mid(5).toInt();
            }
            return last;
        };
        // Whatever the activation and the questions brought is read before counting.
        QTest::qWait(300);
        QCoreApplication::processEvents();
        const QRect placeBefore = windows->window(gliding)->geometry;
        steps();

        // The main thread sleeps without its event loop: every wake-up is a thread answering the X
        // server. About 150 moves fall in the period; a thread that heard them would wake for most.
        const qint64 before = tessarine::testing::threadWakeUps();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const qint64 woken = tessarine::testing::threadWakeUps() - before;

        ASSERT_TRUE(X11Session::waitUntil([&] { return steps() >= 0; })) << "the window stopped gliding";
        EXPECT_LT(woken, 15) << "threads woke " << woken << " times while the window glided";
        // Asked again, its place is where it is now, read afresh.
        EXPECT_TRUE(X11Session::waitUntil(
            [&] {
                const X11WindowSystem fresh(session->display());
                const auto kept = windows->window(gliding);
                const auto read = fresh.window(gliding);
                return kept && read && kept->geometry != placeBefore
                       && (kept->geometry.topLeft() - read->geometry.topLeft()).manhattanLength() <= 30;
            },
            tessarine::testing::kEventBoundMs));
        if (active) {
            // Each step of the glide gives the window its first size again with its place.
            tk.write("stop\n");
            ASSERT_TRUE(tk.waitForBytesWritten(tessarine::testing::kEventBoundMs));
            QTest::qWait(200);
            QSignalSpy told(windows.get(), &X11WindowSystem::activeWindowStateChanged);
            ASSERT_TRUE(session->xdotool({QStringLiteral("windowsize"), QString::number(gliding), QStringLiteral("260"),
                                          QStringLiteral("170")}));
            EXPECT_TRUE(X11Session::waitUntil([&] { return !told.isEmpty(); })) << "its resize was not told";
            EXPECT_TRUE(X11Session::waitUntil([&] {
                const auto kept = windows->window(gliding);
                return kept && kept->geometry.size() == QSize(260, 170);
            }));
        }
        front.reset();
        tk.closeWriteChannel();
        if (!tk.waitForFinished(tessarine::testing::kEventBoundMs))
            tk.kill();
    }
}

// A click in a window makes the window manager raise it, and openbox rewrites the stacking list at every
// click, the same list when the window was on top already. With no one listening for restacks, a rewrite
// only marks the kept list for a fresh read: the reading thread wakes once for it and asks nothing, and
// the next question about the order still reads the order as it is. Heard by a listener, the rewrite is
// read on the reading thread and is no restack unless the list changed: told, it made everyone
// listening read every window again at each click in a terminal. A real restack is still told.
TEST_F(X11WindowSystemTest, ClicksInTheTopWindowAreNoRestack)
{
    tessarine::testing::PlainWindow background(*session, QRect(60, 60, 300, 200), QStringLiteral("background"));
    ASSERT_TRUE(background.activate());
    tessarine::testing::PlainWindow terminal(*session, QRect(500, 300, 400, 300), QStringLiteral("terminal"));
    ASSERT_TRUE(terminal.activate());
    const auto onTop = [&](xcb_window_t upper, xcb_window_t lower) {
        QList<WindowId> ids;
        for (const WindowInfo& info : windows->stackingOrder())
            ids.append(info.id);
        return ids.indexOf(lower) >= 0 && ids.indexOf(upper) > ids.indexOf(lower);
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return onTop(terminal.id(), background.id()); }));
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")}));

    // What the window manager writes, seen from a connection of the test's own.
    auto watcher = tessarine::platform::X11Connection::open(session->display());
    ASSERT_TRUE(watcher);
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watcher->connection(), watcher->root(), XCB_CW_EVENT_MASK, &rootEvents);
    std::free(xcb_get_input_focus_reply(watcher->connection(), xcb_get_input_focus(watcher->connection()), nullptr));
    const xcb_atom_t stacking = watcher->ewmh()->_NET_CLIENT_LIST_STACKING;
    const auto rewritesSeen = [&] {
        int rewrites = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(watcher->connection())) {
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == stacking)
                ++rewrites;
            std::free(event);
        }
        return rewrites;
    };
    // The clicks come one at a time while the event loop runs, so each rewrite is heard on its own.
    const auto clickTenTimes = [&] {
        QProcess clicker;
        clicker.setProcessEnvironment(session->environment());
        clicker.start(QStringLiteral("xdotool"),
                      {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("10"),
                       QStringLiteral("--delay"), QStringLiteral("300"), QStringLiteral("1")});
        QEventLoop loop;
        QObject::connect(&clicker, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(tessarine::testing::kEventBoundMs, &loop, &QEventLoop::quit);
        loop.exec();
        return clicker.state() == QProcess::NotRunning && clicker.exitCode() == 0;
    };

    // Ten clicks while no one listens, with the reading thread's own wake-ups over them (a loaded
    // machine adds others) and the rewrites the window manager made. The first click brings the window
    // manager's focus notices, which are read once; counting starts after.
    struct Heard {
        qint64 wakeUps = 0;
        int rewrites = 0;
    };
    const auto tenClicksHeardByNoOne = [&]() -> std::optional<Heard> {
        if (!session->xdotool({QStringLiteral("click"), QStringLiteral("1")}))
            return std::nullopt;
        QTest::qWait(500);
        rewritesSeen();
        const qint64 before = tessarine::testing::threadWakeUps(true, "window system");
        if (!clickTenTimes())
            return std::nullopt;
        QTest::qWait(300);
        return Heard{tessarine::testing::threadWakeUps(true, "window system") - before, rewritesSeen()};
    };

    const std::optional<Heard> unheard = tenClicksHeardByNoOne();
    ASSERT_TRUE(unheard) << "the clicks did not end";
    ASSERT_GE(unheard->rewrites, 10) << "the window manager did not rewrite the stacking list at the clicks";
    EXPECT_LE(unheard->wakeUps, unheard->rewrites + 3)
        << "the reading thread woke " << unheard->wakeUps << " times for " << unheard->rewrites << " rewrites";
    ASSERT_TRUE(background.activate());
    EXPECT_TRUE(X11Session::waitUntil([&] { return onTop(background.id(), terminal.id()); }))
        << "a restack heard by no one left the order as it was";
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(X11Session::waitUntil([&] { return onTop(terminal.id(), background.id()); }));
    QTest::qWait(300);
    rewritesSeen();

    // Each restack told, with whether the background window had come on top by then.
    QList<bool> told;
    auto listening = std::make_unique<QObject>();
    QObject::connect(windows.get(), &X11WindowSystem::stackingOrderChanged, listening.get(),
                     [&] { told.append(onTop(background.id(), terminal.id())); });
    ASSERT_TRUE(clickTenTimes()) << "the clicks did not end";
    // A real restack after the clicks: once it is told, every rewrite before it has been read.
    ASSERT_TRUE(background.activate());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !told.isEmpty() && told.last(); }))
        << "the background window raised was not told";
    ASSERT_GE(rewritesSeen(), 10) << "the window manager did not rewrite the stacking list at the clicks";
    // The activation itself may restack in two steps.
    EXPECT_LE(told.size(), 2) << told.size() << " restacks told for ten clicks and one activation";

    // The listener gone, the reading thread asks nothing again.
    listening.reset();
    QTest::qWait(300);
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(X11Session::waitUntil([&] { return onTop(terminal.id(), background.id()); }));
    const std::optional<Heard> after = tenClicksHeardByNoOne();
    ASSERT_TRUE(after) << "the clicks did not end";
    EXPECT_LE(after->wakeUps, after->rewrites + 3) << "with its listener gone, the reading thread woke "
                                                   << after->wakeUps << " times for " << after->rewrites << " rewrites";
}

// The root window's property notices that reach this program's own (Qt's) connection, by atom, from
// the notice of `mark` on: those before it may still have been on their way when the notices stopped.
class RootPropertyNotices final : public QAbstractNativeEventFilter {
public:
    RootPropertyNotices(xcb_window_t root, xcb_atom_t mark) : m_root(root), m_mark(mark)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~RootPropertyNotices() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window == m_root && notify->atom == m_mark)
                marked = true;
            else if (notify->window == m_root && marked)
                ++byAtom[notify->atom];
        }
        return false;
    }
    bool marked = false;
    QHash<xcb_atom_t, int> byAtom;

private:
    xcb_window_t m_root;
    xcb_atom_t m_mark;
};

uint32_t rootEventMask(const tessarine::platform::X11Connection& x)
{
    auto* c = x.connection();
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, x.root()), nullptr);
    const uint32_t mask = attributes ? attributes->your_event_mask : 0;
    std::free(attributes);
    return mask;
}

// The window manager rewrites the stacking list and the active window at every click, and Qt's own
// connection woke for each, though it reads only the work area: it hears no click now, and still
// follows the work area as a dock reserves an edge and gives it back.
TEST_F(X11WindowSystemTest, TheToolkitFollowsTheWorkAreaAndHearsNoClick)
{
    tessarine::platform::X11Connection* toolkit = tessarine::platform::X11Connection::forApplication();
    ASSERT_NE(toolkit, nullptr);
    const uint32_t mask = rootEventMask(*toolkit);
    EXPECT_FALSE(mask & XCB_EVENT_MASK_PROPERTY_CHANGE) << "Qt still hears every root property";
    EXPECT_TRUE(mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY) << "the rest of Qt's root events were dropped";
    auto watcher = tessarine::platform::X11Connection::open(session->display());
    ASSERT_TRUE(watcher);
    RootPropertyNotices notices(toolkit->root(), watcher->atom("TESSARINE_TEST_MARK"));
    toolkit->tellRootPropertyChanged(watcher->atom("TESSARINE_TEST_MARK"));
    ASSERT_TRUE(X11Session::waitUntil([&] { return notices.marked; }));
    const xcb_atom_t stacking = watcher->ewmh()->_NET_CLIENT_LIST_STACKING;
    const xcb_atom_t workArea = watcher->ewmh()->_NET_WORKAREA;

    tessarine::testing::PlainWindow terminal(*session, QRect(500, 300, 400, 300), QStringLiteral("terminal"));
    ASSERT_TRUE(terminal.activate());
    ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")}));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(session->xdotool({QStringLiteral("click"), QStringLiteral("1")}));

    // A dock along the bottom edge that reserves 40 px of it.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QRect full = screen->geometry();
    const int ratio = int(screen->devicePixelRatio());
    auto* c = watcher->connection();
    const xcb_window_t dock = xcb_generate_id(c);
    const int16_t top = int16_t(full.height() * ratio - 40);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, dock, watcher->root(), 0, top, uint16_t(full.width() * ratio), 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_atom_t dockType = watcher->ewmh()->_NET_WM_WINDOW_TYPE_DOCK;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, watcher->ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1,
                        &dockType);
    const uint32_t strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, uint32_t(full.width() * ratio - 1)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, watcher->ewmh()->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_map_window(c, dock);
    watcher->flush();
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return screen->availableGeometry().bottom() <= full.bottom() - 40 / ratio;
    })) << "the work area a dock reserved did not reach Qt";
    xcb_destroy_window(c, dock);
    watcher->flush();
    EXPECT_TRUE(X11Session::waitUntil([&] { return screen->availableGeometry() == available; }))
        << "the work area given back did not reach Qt";

    EXPECT_EQ(notices.byAtom.value(stacking), 0) << "Qt heard the stacking list rewritten at the clicks";
    EXPECT_GE(notices.byAtom.value(workArea), 2);
    for (auto it = notices.byAtom.cbegin(); it != notices.byAtom.cend(); ++it) {
        EXPECT_TRUE(it.key() == workArea || it.key() == watcher->ewmh()->_NET_SUPPORTED)
            << "Qt heard root property " << it.key();
    }
}

// What Qt is told is a notice like the server's, and the notices come back as they were.
TEST(RootPropertyNoticesTest, ANoticePassedOnArrivesAndTheMaskComesBack)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    auto x = tessarine::platform::X11Connection::open(session->display());
    ASSERT_TRUE(x);
    auto* c = x->connection();
    const uint32_t chosen = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, x->root(), XCB_CW_EVENT_MASK, &chosen);
    ASSERT_TRUE(x->stopRootPropertyNotices());
    EXPECT_EQ(rootEventMask(*x), uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY));
    EXPECT_FALSE(x->stopRootPropertyNotices()) << "stopped twice";
    const xcb_atom_t workArea = x->ewmh()->_NET_WORKAREA;
    x->tellRootPropertyChanged(workArea);
    EXPECT_EQ(rootEventMask(*x), uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY)) << "the notices stayed on";
    bool told = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            told = told || (notify->window == x->root() && notify->atom == workArea);
        }
        std::free(event);
    }
    EXPECT_TRUE(told);
    x->restoreRootPropertyNotices();
    EXPECT_EQ(rootEventMask(*x), chosen);
}

TEST(X11WindowSystemUnavailableTest, AnUnreachableServerAnswersNone)
{
    X11WindowSystem windows(QByteArrayLiteral(":4242"));
    EXPECT_FALSE(windows.isAvailable());
    EXPECT_EQ(windows.activeWindow(), 0u);
    EXPECT_TRUE(windows.stackingOrder().isEmpty());
    EXPECT_EQ(windows.window(1), std::nullopt);
    EXPECT_FALSE(windows.isFullScreen(1));
    EXPECT_FALSE(windows.iconify(1));
    EXPECT_FALSE(windows.activate(1));
}

} // namespace

#include "X11WindowSystemTest.moc"
