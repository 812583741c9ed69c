// Offscreen tests of the app launcher's views. Screenshots of the strip item and both popovers are
// saved under the build folder (screenshots/applauncher-*.png) for a person to look at.
#include "LauncherFixture.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"
#include "widgets/launcher/AppIconView.h"
#include "widgets/launcher/AppLauncherMenuBarView.h"
#include "widgets/launcher/AppLauncherPopoverContent.h"
#include "widgets/launcher/AppLauncherSettings.h"
#include "widgets/launcher/AppLauncherWidgetAppActionsPopoverContent.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::launcher;
using tessarine::testing::FakeWorkspace;

namespace {

// Every picture gets the same prefix: "actions-popover" is saved as "applauncher-actions-popover".
// The widget is dereferenced, so it must not be null.
void saveScreenshot(QWidget* widget, const QString& name)
{
    tessarine::testing::saveScreenshot(*widget, QStringLiteral("applauncher-") + name);
}

// The lightest grey level of a child's area as the window around it draws it: text drawn light on a
// dark popover reads well above the background.
int lightestGreyIn(QWidget* window, QWidget* child)
{
    // The window is grabbed, not the child, so that the dark background behind the child is part
    // of the picture. The child's corner is mapped to window coordinates because grab() takes a
    // rectangle of the widget it is called on, so the child must lie inside that window.
    const QImage image = window->grab(QRect(child->mapTo(window, QPoint(0, 0)), child->size())).toImage();
    // Starting from black means an empty picture gives 0, which fails a test asking for light text
    // instead of passing it.
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
    }
    return lightest;
}

// A strip-like palette: light text on a dark strip.
QPalette stripPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}

// Adds to the launcher fixture what the view tests share: finding a favourite by file name,
// filling a list in reading order, and building a strip view that can be grabbed without a window
// around it.
class LauncherViewsTest : public LauncherTest {
protected:
    FavouriteApp favourite(const QString& id) const
    {
        // Searches the list that belongs to no focus group. Favourites added to a group are read
        // through appsByGroupId() in the tests instead.
        for (const auto& app : manager_().apps()) {
            if (app.fileBaseName() == id)
                return app;
        }
        // An unknown name gives a default FavouriteApp instead of a failure, so a misspelt id
        // shows up later as an empty path.
        return {};
    }
    // manager() builds the manager on first use and so is not const, while favourite() is. The
    // cast is well defined because the fixture object itself is not const.
    AppLauncherManager& manager_() const { return const_cast<LauncherViewsTest*>(this)->manager(); }
    // Adds favourites so that the list reads in the given order.
    void addFavourites(const QStringList& ids, const std::optional<QString>& group = std::nullopt)
    {
        // A new favourite goes to the front of the list, so the names are added last to first. For
        // {"One", "Two"}, "Two" is added, then "One" before it, and the list reads One, Two.
        for (auto it = ids.crbegin(); it != ids.crend(); ++it)
            manager().addApp(app(*it, it->toUtf8()), group);
        // Names and icons are read on workers. Waiting here keeps a later check from seeing a
        // half-loaded favourite.
        settleEntries();
    }
    std::unique_ptr<AppLauncherMenuBarView> stripView(bool preview = false)
    {
        auto view = std::make_unique<AppLauncherMenuBarView>(manager(), *store, settings::StripViewContext{preview});
        // The view has no strip behind it in these tests, so it gets the strip's colours and
        // paints its own background. Without the fill, grabbed pictures would lack the dark
        // ground.
        view->setPalette(stripPalette());
        view->setAutoFillBackground(true);
        // No layout sizes the view, so its size hint is applied by hand. This happens once: a
        // later change of scale or list is not followed by another resize here.
        view->resize(view->sizeHint());
        return view;
    }
};

// Drives the actions content without a popover around it. The callbacks write into one list, so
// both which of them run and their order can be checked.
TEST_F(LauncherViewsTest, ActionsPopoverRowsFollowTheRunningMarkAndTheCustomIcon)
{
    addFavourites({"Editor"});
    QStringList calls;
    AppLauncherWidgetAppActionsPopoverContent::Actions actions;
    actions.onLaunch = [&] { calls << "launch"; };
    actions.onRemove = [&] { calls << "remove"; };
    actions.onDismiss = [&] { calls << "dismiss"; };
    actions.onSetCustomIcon = [&] { calls << "icon"; };
    AppLauncherWidgetAppActionsPopoverContent content(manager(), favourite("Editor"), std::nullopt, actions);

    // "-" stands for a separator. "Quit" and "Remove Custom Icon" are absent because the favourite
    // is neither running nor given a picture of its own.
    const QStringList plain{"Open", "Show All Windows",      "Reveal in Files", "-", "Set Custom Icon\u2026",
                            "-",    "Remove from Favourites"};
    EXPECT_EQ(content.rowTitles(), plain);

    // The application starts while the popover is open: "Quit" appears in place, and goes again.
    workspace.setRunning({FakeWorkspace::runningFor(favourite("Editor").path, 10, 1)});
    QStringList running = plain;
    // Index 3 is right after "Reveal in Files" and before the first separator, so "Quit" joins the
    // first block of rows.
    running.insert(3, "Quit");
    EXPECT_EQ(content.rowTitles(), running);
    content.row("Quit")->click();
    // The 10 given to runningFor() comes back in the close request. "Quit" has no callback of its
    // own: it goes through the manager to the workspace, and the popover's owner hears just
    // "dismiss".
    EXPECT_EQ(workspace.closed, (QList<QList<qint64>>{{10}}));
    EXPECT_EQ(calls, QStringList({"dismiss"}));
    workspace.setRunning({});
    QCoreApplication::processEvents();
    EXPECT_EQ(content.rowTitles(), plain);

    calls.clear();
    content.row("Open")->click();
    content.row("Remove from Favourites")->click();
    content.row("Set Custom Icon\u2026")->click();
    content.row("Reveal in Files")->click();
    // Four clicks give seven entries: the first three rows call their own action and then
    // "dismiss", in that order. "Reveal in Files" goes to the workspace, so it adds "dismiss"
    // alone.
    EXPECT_EQ(calls, QStringList({"launch", "dismiss", "remove", "dismiss", "icon", "dismiss", "dismiss"}));
    EXPECT_EQ(workspace.revealed, QStringList({favourite("Editor").path}));
}

// The active group is "fg-a" while the favourite lives in "fg-b", so a row that acted on the
// active group's list would leave the icon in place and fail the last check.
TEST_F(LauncherViewsTest, RemoveCustomIconActsOnTheListItWasOpenedFor)
{
    addFavourites({"Editor"}, QStringLiteral("fg-b"));
    const FavouriteApp grouped = manager().appsByGroupId().value("fg-b").first();
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString picture = home.file("red.png");
    image.save(picture);
    manager().setCustomIcon(grouped, picture, QStringLiteral("fg-b"));
    // The picture is copied in the background, and the custom path is read after that has
    // finished. The limit is a generous 30 seconds so that a slow disk does not fail the test.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000));
    // The favourite is fetched again because "grouped" was taken before the icon was set and does
    // not carry the new path.
    const FavouriteApp withIcon = manager().appsByGroupId().value("fg-b").first();
    ASSERT_TRUE(withIcon.customIconPath);

    // The actions are left empty on purpose: removing the icon is done through the manager, and
    // the click must also cope with callbacks that are not set.
    AppLauncherWidgetAppActionsPopoverContent content(manager(), withIcon, QStringLiteral("fg-b"), {});
    ASSERT_TRUE(content.rowTitles().contains("Remove Custom Icon"));
    content.row("Remove Custom Icon")->click();
    EXPECT_FALSE(manager().appsByGroupId().value("fg-b").first().customIconPath);
}

// Fourteen favourites are more than both the default of six and the upper limit of twelve, so each
// count below comes from the setting and not from a short list.
TEST_F(LauncherViewsTest, StripShowsAtMostTheClampedMaximumOfTheListShown)
{
    QStringList ids;
    // The number is padded to two digits, so 3 becomes "app03" and every name has the same length.
    for (int i = 0; i < 14; ++i)
        ids << QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0'));
    addFavourites(ids);
    auto view = stripView();
    EXPECT_EQ(view->cells().size(), 6) << "six when never stored";
    // The stored number is held between 1 and 12 when it is used: 0 and -5 show one cell, 3 shows
    // three, and 20 shows twelve although fourteen favourites exist.
    struct Case {
        qint64 stored;
        int shown;
    } cases[] = {{0, 1}, {3, 3}, {20, 12}, {-5, 1}};
    for (const auto& c : cases) {
        // The same view is kept for all cases, so this also checks that it rebuilds its cells as
        // soon as the setting changes.
        launcherSettings::maxVisible.set(*store, c.stored);
        EXPECT_EQ(view->cells().size(), c.shown) << c.stored;
    }
    EXPECT_EQ(view->cells().first()->app().fileBaseName(), "app00");

    // The list shown follows the focus groups.
    useGroupLists();
    EXPECT_TRUE(view->cells().isEmpty());
    EXPECT_EQ(view->sizeHint().width(), 0) << "no icon and no placeholder";
}

// At scale 3 each measure is three times its base: a cell is 26 * 3 = 78 wide and the gap 4 * 3 =
// 12. The preview ignores the scale and stays at 26.
TEST_F(LauncherViewsTest, StripSizesFollowTheScaleExceptInThePreview)
{
    addFavourites({"One", "Two"});
    store->setTessarineMenuBarScale(3);
    auto view = stripView();
    const AppLauncherStripMetrics m = view->metrics();
    EXPECT_DOUBLE_EQ(m.cell(), 78);
    EXPECT_DOUBLE_EQ(m.iconSize(), 60);
    EXPECT_DOUBLE_EQ(m.ringSize(), 66);
    EXPECT_DOUBLE_EQ(m.ringLineWidth(), 9);
    EXPECT_DOUBLE_EQ(m.spacing(), 12);
    EXPECT_EQ(view->cells().first()->size(), QSize(78, 78));
    // Two cells and the one gap between them: 156 + 12 = 168, with no margin at the ends.
    EXPECT_EQ(view->sizeHint().width(), 78 * 2 + 12);

    // Collapsing replaces the cells with the grid button, which has to follow the scale as well:
    // 17 * 3 = 51.
    launcherSettings::expanded.set(*store, false);
    ASSERT_NE(view->gridButton(), nullptr);
    EXPECT_GE(view->gridButton()->minimumWidth(), 51);

    auto preview = stripView(true);
    EXPECT_DOUBLE_EQ(preview->metrics().s, 1.0);
    // The preview was built while collapsed and so has no cells yet. Expanding again gives it
    // cells to measure.
    launcherSettings::expanded.set(*store, true);
    EXPECT_EQ(preview->cells().first()->size(), QSize(26, 26));
}

TEST_F(LauncherViewsTest, ACellLaunchesWithABounceAndMarksARunningFavourite)
{
    addFavourites({"Editor", "Viewer"});
    auto view = stripView();
    view->show();
    AppLauncherMenuBarAppIconCell* editor = view->cells().first();
    EXPECT_FALSE(editor->showsRunningMark());
    // The idle picture is the reference for the running mark, so it has to be taken before the
    // application is reported as running.
    const QImage idle = editor->grab().toImage();

    workspace.setRunning({FakeWorkspace::runningFor(editor->app().path, 10, 1)});
    EXPECT_TRUE(editor->showsRunningMark());
    // The second favourite guards against marking the whole strip when a single application runs.
    EXPECT_FALSE(view->cells().last()->showsRunningMark());
    const QImage marked = editor->grab().toImage();
    // The arc sits on top of the circle: the topmost middle pixels change, the bottom ones do not.
    const int x = marked.width() / 2;
    EXPECT_NE(marked.pixelColor(x, 1), idle.pixelColor(x, 1));
    EXPECT_EQ(marked.pixelColor(x, marked.height() - 2), idle.pixelColor(x, idle.height() - 2));
    saveScreenshot(view.get(), "strip-expanded-running");

    // The application is reported as stopped before the click, so that the click is a plain
    // launch.
    workspace.setRunning({});
    QTest::mouseClick(editor, Qt::LeftButton);
    EXPECT_EQ(workspace.launched, QStringList({editor->app().path}));
    EXPECT_TRUE(editor->motion().isBouncing());
    // The target is read while the bounce is still going on; the wait below then proves that the
    // bounce ends by itself.
    EXPECT_DOUBLE_EQ(editor->motion().targetScale(), 1.2);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !editor->motion().isBouncing(); }));
}

// Frames touch no file: an entry is read once, and again only when the running-applications refresh
// finds its file edited or gone; the views are then told to draw again.
TEST_F(LauncherViewsTest, FramesReadNoEntryAndARefreshPicksUpAnEditedOrDeletedOne)
{
    addFavourites({"Editor"});
    auto view = stripView();
    view->show();
    AppLauncherMenuBarAppIconCell* cell = view->cells().first();
    const QImage present = cell->grab().toImage();
    const strip::EntryCache& entries = strip::EntryCache::shared();
    // The entry cache is shared by the whole process, so its count may include reads made by
    // earlier tests. Later checks compare against this starting value, not against zero.
    const quint64 reads = entries.filesRead();
    const int lookups = workspace.iconLookups;
    ASSERT_GT(reads, 0u);
    ASSERT_GT(lookups, 0);
    // Twenty frames would show even one read or icon lookup per frame as a clear rise in the
    // counts.
    for (int frame = 0; frame < 20; ++frame)
        view->grab();
    EXPECT_EQ(entries.filesRead(), reads);
    EXPECT_EQ(workspace.iconLookups, lookups);

    const FavouriteApp editor = cell->app();
    QSignalSpy redraw(&manager(), &AppLauncherManager::iconsChanged);
    // Writes the same entry file again with a new display name; the favourite and its path stay as
    // they were.
    app("Editor", "Renamed Editor");
    QFile edited(editor.path);
    ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
    // The file's time is moved a minute ahead. Both writes may fall within one tick of the file
    // system's clock, and the edit could then look like no change at all.
    ASSERT_TRUE(edited.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    edited.close();
    EXPECT_EQ(manager().displayName(editor), "Editor") << "not read again before the refresh";
    // Nothing is running before or after this call. It is made because a report from the workspace
    // sets off the refresh that compares the files.
    workspace.setRunning({});
    EXPECT_EQ(redraw.size(), 1);
    // Read anew on a worker, and drawn again once it is in.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return cell->toolTip() == "Renamed Editor"; }))
        << cell->toolTip().toStdString();
    EXPECT_EQ(manager().displayName(editor), "Renamed Editor");
    EXPECT_EQ(entries.filesRead(), reads + 1);

    // The count is taken anew, since the reading on the worker may have announced a redraw of its
    // own in the meantime.
    const qsizetype told = redraw.size();
    QFile::remove(editor.path);
    workspace.setRunning({});
    EXPECT_EQ(redraw.size(), told + 1);
    EXPECT_FALSE(manager().hasApplicationFile(editor));
    EXPECT_NE(cell->grab().toImage(), present) << "a favourite whose entry is gone draws its placeholder";
}

// The same entry is put into both groups' lists, so that removing it from one shows whether the
// other is left alone.
TEST_F(LauncherViewsTest, RightClickOpensTheActionsForTheActiveGroupsFavourite)
{
    useGroupLists();
    const QString editor = app("Editor");
    manager().addApp(editor, QStringLiteral("fg-a"));
    manager().addApp(editor, QStringLiteral("fg-b"));
    auto view = stripView();
    view->show();
    AppLauncherMenuBarAppIconCell* cell = view->cells().first();
    EXPECT_EQ(cell->groupId(), "fg-a");
    QTest::mouseClick(cell, Qt::RightButton);
    // The right click's action runs on the next turn of the event loop.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return cell->showActionsPopover(); }));
    ASSERT_NE(cell->actionsPopover(), nullptr);
    auto* content = qobject_cast<AppLauncherWidgetAppActionsPopoverContent*>(cell->actionsPopover()->content());
    ASSERT_NE(content, nullptr);
    // As tall as its rows: no empty band under the last one (it was a third of the popover).
    QPushButton* last = content->row("Remove from Favourites");
    // The gap is the content's height minus the bottom edge of the last row. Below 0 the row would
    // be cut off, above 16 an empty band would show. The layout may still be settling, hence the
    // wait.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        const int under = content->height() - (last->mapTo(content, QPoint(0, 0)).y() + last->height());
        return under >= 0 && under <= 16;
    })) << content->height();
    EXPECT_EQ(cell->actionsPopover()->width(), 220);
    EXPECT_LE(cell->actionsPopover()->height(), 300 + 8);
    saveScreenshot(cell->actionsPopover(), "actions-popover");
    // Grey runs from 0 to 255. The strip's background in these tests is about 30, so a value above
    // 180 can come from light text but not from the dark ground.
    for (const QString title : {"Open", "Show All Windows", "Set Custom Icon\u2026"})
        EXPECT_GT(lightestGreyIn(cell->actionsPopover(), content->row(title)), 180)
            << title.toStdString() << " reads on the dark popover";

    content->row("Remove from Favourites")->click();
    // A group whose last favourite is removed drops out of the map altogether; it does not stay
    // behind with an empty list.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !manager().appsByGroupId().contains("fg-a"); }));
    EXPECT_EQ(manager().appsByGroupId().value("fg-b").size(), 1) << "only the active group's list";
    EXPECT_TRUE(view->cells().isEmpty());

    // Changing the active group makes the open view switch lists by itself. The size is asserted
    // first because first() on an empty list is not allowed.
    focusGroups->setActiveFocusGroupId("fg-b");
    ASSERT_EQ(view->cells().size(), 1);
    EXPECT_EQ(view->cells().first()->groupId(), "fg-b");
}

TEST_F(LauncherViewsTest, CollapsedItemOpensTheLauncherPopoverWithTheWholeList)
{
    QStringList ids;
    for (int i = 0; i < 12; ++i)
        ids << QStringLiteral("Application %1").arg(i + 1);
    addFavourites(ids);
    // With twelve favourites and a maximum of three, the strip and the popover must give different
    // counts, which shows where the limit applies.
    launcherSettings::maxVisible.set(*store, 3);
    auto view = stripView();
    view->show();
    EXPECT_EQ(view->cells().size(), 3);
    EXPECT_FALSE(view->showPopover());
    EXPECT_EQ(view->gridButton(), nullptr) << "expanded: the popover cannot open";

    // The setting swaps the view's content in place: the cells go and the grid button appears.
    // Cell pointers taken earlier must not be used after this.
    launcherSettings::expanded.set(*store, false);
    ASSERT_NE(view->gridButton(), nullptr);
    EXPECT_TRUE(view->cells().isEmpty());
    saveScreenshot(view.get(), "strip-collapsed");
    view->gridButton()->click();
    ASSERT_TRUE(view->showPopover());
    ASSERT_NE(view->popover(), nullptr);
    EXPECT_EQ(view->popover()->size(), QSize(220, 280 + 8));
    auto* content = qobject_cast<AppLauncherPopoverContent*>(view->popover()->content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->icons().size(), 12) << "the strip's maximum does not apply here";
    EXPECT_TRUE(content->hint()->isHidden());
    EXPECT_LE(content->scrollArea()->height(), 200);
    EXPECT_GE(content->columnCount(), 3);
    QCoreApplication::processEvents();
    saveScreenshot(view->popover(), "popover-grid");

    // A favourite added while it is open shows in place, without closing it.
    strip::StripPopover* open = view->popover();
    // The manager changes while the popover is open. Comparing the pointers shows that the popover
    // was updated and not closed and opened again.
    manager().addApp(app("Added"));
    EXPECT_EQ(view->popover(), open);
    // The content is asked for again instead of reusing the earlier pointer, as the popover may
    // have been given a new one.
    content = qobject_cast<AppLauncherPopoverContent*>(view->popover()->content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->icons().size(), 13);

    view->gridButton()->click();
    // The flag falls as soon as the button is clicked, but the popover itself goes away a little
    // later, so its pointer is waited for.
    EXPECT_FALSE(view->showPopover());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view->popover() == nullptr; }));
}

// Uses the popover's content on its own. Despite its name, "empty" holds no favourites just at the
// start and the end; in between it follows the manager's list.
TEST_F(LauncherViewsTest, LauncherPopoverHintAndIconMenu)
{
    AppLauncherPopoverContent empty(manager(), *store);
    // There is no popover to give the content its size, and the width matters for how names are
    // shortened.
    empty.resize(220, 280);
    EXPECT_FALSE(empty.hint()->isHidden());
    EXPECT_EQ(empty.hint()->text(), "No apps added. Open Settings to add your favourite apps.");
    EXPECT_TRUE(empty.scrollArea()->isHidden());

    addFavourites({"A rather long application name for a small grid", "Editor"});
    EXPECT_TRUE(empty.hint()->isHidden()) << "the content follows the list";
    ASSERT_EQ(empty.icons().size(), 2);
    AppLauncherPopoverIconView* longName = empty.icons().first();
    // The name is shortened in the middle: the start "A" and the end "grid" both survive around
    // the ellipsis, which keeps names with a common beginning apart.
    EXPECT_TRUE(longName->shownName().contains(QChar(0x2026)));
    EXPECT_TRUE(longName->shownName().startsWith("A"));
    EXPECT_TRUE(longName->shownName().endsWith("grid"));

    // Turns a menu into its row titles and deletes it. The caller owns what makeContextMenu()
    // returns, and a fresh menu is built for each check because rows such as "Quit" depend on the
    // moment.
    auto titles = [](QMenu* menu) {
        QStringList result;
        for (QAction* action : menu->actions())
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        delete menu;
        return result;
    };
    AppLauncherPopoverIconView* editor = empty.icons().last();
    EXPECT_EQ(titles(editor->makeContextMenu()), QStringList({"Open", "Show All Windows", "Reveal in Files", "-",
                                                              "Set Custom Icon...", "-", "Remove from Favourites"}));
    workspace.setRunning({FakeWorkspace::runningFor(editor->app().path, 10, 1)});
    EXPECT_TRUE(titles(editor->makeContextMenu()).contains("Quit"));

    // With magnification off, hovering does not grow the icon; a click still bounces to 1.2.
    workspace.setRunning({});
    store->setAppLauncherMagnifyOnHover(false);
    // The enter event is sent straight to the icon, so the test does not depend on where the
    // pointer is. The hover is still recorded with magnification off; just the target size stays
    // at 1.0.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(editor, &enter);
    EXPECT_TRUE(editor->motion().isHovered());
    EXPECT_DOUBLE_EQ(editor->motion().targetScale(), 1.0);
    QTest::mouseClick(editor, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(editor->motion().targetScale(), 1.2);
    EXPECT_EQ(workspace.launched.size(), 1);

    // Removing the last favourites brings the hint back while the popover stays open.
    for (const auto& app : manager().apps())
        manager().removeApp(app.id);
    EXPECT_FALSE(empty.hint()->isHidden());
}

// A tile passes its own position as the text of a drag, and a drop on it reports the dragged
// position together with its own. The tile here stands at position 1.
TEST_F(LauncherViewsTest, TilesReorderByDroppedPositionsOnly)
{
    addFavourites({"Zero", "One", "Two", "Three"});
    QList<QPair<qint64, qint64>> moves;
    AppIconView::Callbacks callbacks;
    callbacks.onReorder = [&](qint64 from, qint64 to) { moves.append({from, to}); };
    AppIconView tile(manager(), *store, *defaults, favourite("One"), std::nullopt, 1, callbacks);

    std::unique_ptr<QMimeData> drag(tile.makeDragData());
    EXPECT_EQ(drag->text(), "1");

    // "handled" tells whether the drop is taken, "from" the position reported. "+3" is read as 3
    // and -1 is passed on without a range check. A drop on its own position, text that is no whole
    // number, and a number too large for 64 bits are taken but move nothing.
    struct Case {
        const char* text;
        bool handled;
        std::optional<qint64> from;
    } cases[] = {
        {"2", true, 2},    {"+3", true, 3}, {"-1", true, -1},  {"1", true, {}},
        {"two", true, {}}, {"", true, {}},  {"1.5", true, {}}, {"99999999999999999999", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        moves.clear();
        QMimeData data;
        data.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(tile.acceptDrop(&data), c.handled);
        // Runs what is waiting in the event loop before the moves are read, so that a report sent
        // late is counted, including one that should not have come.
        QCoreApplication::processEvents();
        if (c.from)
            EXPECT_EQ(moves, (QList<QPair<qint64, qint64>>{{*c.from, 1}}));
        else
            EXPECT_TRUE(moves.isEmpty());
    }
    QMimeData noText;
    noText.setUrls({QUrl::fromLocalFile("/tmp/x")});
    EXPECT_FALSE(tile.acceptDrop(&noText));

    // A tile without a position cannot say where a drop should go, so it refuses a drop that the
    // placed tile would accept, and its own drag carries no text.
    AppIconView unplaced(manager(), *store, *defaults, favourite("Two"), std::nullopt, std::nullopt, callbacks);
    QMimeData two;
    two.setText("2");
    EXPECT_FALSE(unplaced.acceptDrop(&two));
    std::unique_ptr<QMimeData> empty(unplaced.makeDragData());
    EXPECT_FALSE(empty->hasText());
}

TEST_F(LauncherViewsTest, TileButtonsLaunchAndRemove)
{
    addFavourites({"Editor"});
    int launched = 0;
    int removed = 0;
    AppIconView::Callbacks callbacks;
    callbacks.onLaunch = [&] { ++launched; };
    callbacks.onRemove = [&] { ++removed; };
    AppIconView tile(manager(), *store, *defaults, favourite("Editor"), std::nullopt, 0, callbacks);
    tile.show();
    // Both clicks go to the same widget, and the place of the click alone decides. The points come
    // from the tile's own rectangles, so they follow a change of its layout.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, tile.removeButtonRect().center());
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(launched, 0);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, tile.iconRect().center());
    EXPECT_EQ(launched, 1);
    EXPECT_TRUE(tile.motion().isBouncing());

    // An entry file that is gone shows the question mark; the tile stays usable.
    QFile::remove(favourite("Editor").path);
    tile.update();
    EXPECT_FALSE(tile.grab().isNull());
}

} // namespace
