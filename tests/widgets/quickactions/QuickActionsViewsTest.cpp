// Offscreen tests of the quick actions views: the strip item at each scale, its popover, the action
// row editor and the settings page. Screenshots go under the build folder
// (screenshots/quickactions-*.png) for a person to look at.
#include "QuickActionsFixture.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/TextStyle.h"
#include "widgets/quickactions/ActionsAppIconView.h"
#include "widgets/quickactions/ActionRow.h"
#include "widgets/quickactions/QuickActionPopoverRow.h"
#include "widgets/quickactions/QuickActionsMenuBarView.h"
#include "widgets/quickactions/QuickActionsSettingsPage.h"
#include "widgets/quickactions/ResignableTextField.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::quickactions;

namespace {

// Puts "quickactions-" in front of the name, so "strip" is saved as quickactions-strip. Callers in
// this file pass the bare name.
void saveScreenshot(QWidget* widget, const QString& name)
{
    tessarine::testing::saveScreenshot(*widget, QStringLiteral("quickactions-") + name);
}

QPalette darkLook()
{
    // Four roles are changed; the others keep what a default palette gives them. Serves both the
    // "-dark" screenshots and the test that reads the pixels of a row's title field.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::Base, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    return dark;
}

// The widget as it shows now, then in the dark look ("-dark"), and back.
void saveScreenshotInBothLooks(QWidget* widget, const QString& name)
{
    saveScreenshot(widget, name);
    widget->setPalette(darkLook());
    saveScreenshot(widget, name + QStringLiteral("-dark"));
    // A default palette has no roles set of its own, so the widget goes back to inheriting its
    // colours. A palette set on the widget before the call would be lost here, not restored.
    widget->setPalette(QPalette());
}

// A key as the X server would deliver it: the Linux input code plus 8 as the native scan code.
void pressKey(QWidget* target, quint32 evdev, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // For S, input code 31 becomes scan code 39. The native virtual key and native modifiers are
    // left at 0, so code that reads the hardware key has the scan code alone to go by. sendEvent
    // delivers before it returns, so a caller can check the outcome on its next line.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, evdev + platform::kX11KeycodeOffset, 0, 0);
    QApplication::sendEvent(target, &press);
}

} // namespace

// Adds to the base fixture what the strip view needs: a settings store, with a notification center
// and an in-memory secret store behind it. The tests drive the shared manager() and then look at
// views built on it.
class QuickActionsViews : public QuickActionsTest {
protected:
    // The store is made in the body, not the initialiser list: by then center and secrets, which
    // are passed to it, have been constructed.
    QuickActionsViews() { store = std::make_unique<settings::WidgetSettingsStore>(*defaults, center, secrets); }

    // A configured application in front with shell actions titled and running `titles`.
    QuickActionApp editorInFront(const QStringList& titles)
    {
        // The list holds one action per title, so the loop can index editor.shortcuts by the same
        // i.
        QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), int(titles.size()), "Editor");
        for (int i = 0; i < titles.size(); ++i) {
            // The action is a changed copy that keeps its id, and it reaches the manager only
            // through updateShortcut; the local editor still holds the unedited actions. The title
            // "Build" gives the command "build", which is what the tests look for when an action
            // runs.
            QuickActionShortcut action = editor.shortcuts[i];
            action.title = titles[i];
            action.type = QuickActionType::shellCommand;
            action.shellCommand = titles[i].toLower();
            action.icon = i == 0 ? QStringLiteral("doc.fill") : QStringLiteral("scissors");
            manager().updateShortcut(action, editor);
        }
        bringForward(running(editor.appPath, 100, 7));
        // Returns the manager's copy, which has the titles and commands just stored, not the stale
        // local one. first() is the right application because the newest one stands at the front
        // of the list.
        return manager().apps().first();
    }

    // The order of these three matters: members are destroyed from last to first, so the store
    // goes before the center and the secrets it was built from.
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    std::unique_ptr<settings::WidgetSettingsStore> store;
};

TEST_F(QuickActionsViews, theStripShowsTheBoltUntilTheFrontApplicationHasActions)
{
    // One view lives through all the steps below, so the test covers following the manager's
    // changes and not just reading its state when built.
    QuickActionsMenuBarView view(manager(), *store, {});
    EXPECT_TRUE(view.boltButton());
    EXPECT_FALSE(view.appButton());

    const QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 0);
    bringForward(running(editor.appPath));
    EXPECT_TRUE(view.boltButton()) << "configured but without actions";

    // The application is taken from the manager again, and the first action added must swap the
    // bolt for the application's icon with one action button beside it.
    manager().addShortcut(manager().apps().first());
    ASSERT_TRUE(view.appButton());
    EXPECT_FALSE(view.boltButton());
    EXPECT_EQ(view.actionButtons().size(), 1);
    EXPECT_EQ(view.appButton()->toolTip(), QStringLiteral("Actions for org.example.Editor"));
}

// The bolt leans from its top right to its bottom left, with all four corners clear; the icon
// theme's nearest name draws a gear, which fills the middle ring all round.
TEST_F(QuickActionsViews, theBoltDrawsALightningBoltNotAGear)
{
    // The largest scale the tests use gives the figure more pixels, so the sample points below
    // fall well inside or outside its edges.
    store->setTessarineMenuBarScale(3);
    QuickActionsMenuBarView view(manager(), *store, {});
    ASSERT_TRUE(view.boltButton());
    const QSize side = view.boltButton()->iconSize();
    const QImage bolt = view.boltButton()->icon().pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32);
    bolt.save(tessarine::testing::screenshotPath(QStringLiteral("quickactions-bolt")));
    // Points of a 64-unit square, where the drawn figure is laid out.
    const auto opaque = [&](double x, double y) {
        // Scales a point of the 64-unit square to the pixmap's real size: on a pixmap 48 pixels
        // wide, x = 32 reads column 24. An alpha above 128 means more than half covered, so a
        // faint smoothed edge counts as clear.
        return qAlpha(bolt.pixel(int(x / 64 * bolt.width()), int(y / 64 * bolt.height()))) > 128;
    };
    // Four points lie on the bolt and four are the corners. The last two, (16, 48) and (48, 46),
    // lie about 21 to 23 units from the centre at (32, 32), beside the bolt but on the ring that a
    // gear would fill.
    struct Sample {
        double x, y;
        bool filled;
    } samples[] = {{32, 30, true},  {40, 10, true},  {27, 54, true},  {44, 28, true},  {10, 10, false},
                   {54, 10, false}, {10, 54, false}, {54, 54, false}, {16, 48, false}, {48, 46, false}};
    for (const Sample& sample : samples)
        EXPECT_EQ(opaque(sample.x, sample.y), sample.filled) << sample.x << "," << sample.y;
}

// A symbol name the table lacks never leaves a blank button: a theme icon of that name stands in,
// else the generic action symbol.
TEST_F(QuickActionsViews, anActionWhoseSymbolTheTableLacksStillShowsAPicture)
{
    // Counts the pixels that are more than half opaque, whatever their colour. A null pixmap has
    // no rows to visit and counts as 0, so it fails the checks as a blank picture would.
    const auto inked = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 128;
        return count;
    };
    const QColor ink(20, 20, 20);
    // Drawn on a worker: asked again until it is there.
    const auto drawnSymbol = [&ink](const QString& icon) {
        // quickActionSymbol gives no value until the worker has finished, and each try asks again.
        // If the wait runs out, the null pixmap returned makes the ink check fail with the icon's
        // name in the message.
        std::optional<QPixmap> drawn;
        tessarine::testing::waitUntil([&] { return (drawn = quickActionSymbol(icon, 32, ink, 1.0)).has_value(); });
        return drawn.value_or(QPixmap());
    };
    // Reference picture for the cases below, drawn at the same size, ink and scale so that the
    // images can be compared pixel for pixel.
    const QImage bolt = drawnSymbol(QStringLiteral("bolt.fill")).toImage();
    // The first name is in the symbol table and the second comes from the icon theme, so both must
    // differ from the bolt. A name that neither knows must give exactly the bolt's image, which is
    // the generic symbol.
    const struct {
        const char* icon;
        bool drawsAsBolt;
    } cases[] = {{"scissors", false}, {"utilities-terminal", false}, {"no.such.symbol", true}, {"", true}};
    for (const auto& c : cases) {
        const QPixmap drawn = drawnSymbol(QString::fromLatin1(c.icon));
        EXPECT_GT(inked(drawn), 32) << c.icon << " draws blank";
        EXPECT_EQ(drawn.toImage() == bolt, c.drawsAsBolt) << c.icon;
    }

    QuickActionApp editor = editorInFront({"Build", "Deploy"});
    QuickActionShortcut deploy = editor.shortcuts.at(1);
    // The same rule is now checked through the real strip button and not the drawing function
    // alone: this name has no drawing of its own, yet the button must get a picture.
    deploy.icon = QStringLiteral("cloud.bolt.rain.fill.circle.badge");
    manager().updateShortcut(deploy, editor);
    QuickActionsMenuBarView view(manager(), *store, {});
    ASSERT_EQ(view.actionButtons().size(), 2);
    const QAbstractButton* button = view.actionButtons().at(1);
    // The icon is read from the button afresh on each try, because the button exists before its
    // picture has been drawn.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return inked(button->icon().pixmap(button->iconSize())) > 16; }))
        << "the strip button is blank";
}

// A menu command's path too long for the row is cut with an ellipsis, never clipped mid-letter; a
// short one shows whole.
TEST_F(QuickActionsViews, aLongMenuPathInAPopoverRowEndsInAnEllipsis)
{
    QuickActionShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = QStringLiteral("New window");
    shortcut.type = QuickActionType::menuCommand;
    const struct {
        const char* path;
        bool elided;
    } cases[] = {{"File > New Window", false},
                 {"File > New Window from the Template Gallery > Presentation (Widescreen)", true}};
    // The rows widget is made anew for each case, so nothing laid out for the short path carries
    // over to the long one. At a width of 260 the first path fits and the second does not.
    for (const auto& c : cases) {
        shortcut.menuPath = QString::fromLatin1(c.path);
        QuickActionPopoverRows rows;
        rows.setShortcuts({shortcut});
        rows.resize(260, 60);
        rows.show();
        QCoreApplication::processEvents();
        const QString shown = rows.shownDetailText(0);
        // Only the drawn text is cut. The shortcut held by the row keeps its full path.
        EXPECT_EQ(rows.shortcuts().at(0).detailText(), shortcut.menuPath);
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided) << shown.toStdString();
        // chopped(1) takes off the ellipsis and trimmed() a space that the cut may have left
        // before it. What remains has to be the beginning of the stored path, so text cut from the
        // middle or the front would fail.
        if (c.elided && !shown.isEmpty())
            EXPECT_TRUE(shortcut.menuPath.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
        else
            EXPECT_EQ(shown, shortcut.menuPath);
        // Ending in an ellipsis is not enough: the rectangle must stay inside the row and also be
        // at least as wide as the shown text measured in the caption font. A narrower one would
        // still cut letters at its edge.
        const QRect detail = rows.detailRect(0);
        EXPECT_LE(detail.right(), rows.rowRect(0).right()) << "the detail runs past the row";
        EXPECT_GE(detail.width(),
                  QFontMetrics(strip::textStyleFont(strip::TextStyle::caption)).horizontalAdvance(shown))
            << "clipped, not elided";
        if (c.elided)
            saveScreenshot(&rows, QStringLiteral("popover-row-long-menu-path"));
    }
}

TEST_F(QuickActionsViews, actionSymbolsRunTheirActionAndFollowEdits)
{
    const QuickActionApp editor = editorInFront({"Build", "Cut", "Test"});
    QuickActionsMenuBarView view(manager(), *store, {});
    view.show();
    ASSERT_EQ(view.actionButtons().size(), 3);
    // Index 1 is "Cut", whose stored command is the lower-case "cut". Comparing the whole list of
    // commands also shows that no other action ran.
    QTest::mouseClick(view.actionButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(shellCommands, QStringList{QStringLiteral("cut")});
    EXPECT_FALSE(view.showPopover()) << "a symbol runs its action without opening the popover";

    // The edit starts from the stored action and keeps its id, so it replaces the first action and
    // does not add a fourth.
    QuickActionShortcut renamed = editor.shortcuts.first();
    renamed.title = QStringLiteral("Save");
    renamed.type = QuickActionType::keyboardShortcut;
    // Key code 1 is the S key in the stored numbering; with command set, the tool tip reads "⌘s"
    // after the title.
    renamed.keyCode = 1;
    renamed.command = true;
    // Kept for comparing addresses only. The first button may be gone after the update, so the
    // entries of this list must not be dereferenced from then on.
    const QList<QToolButton*> before = view.actionButtons();
    manager().updateShortcut(renamed, editor);
    EXPECT_EQ(view.actionButtons().first()->toolTip(), QStringLiteral("Save (⌘s)"));
    // Only the edited action's button is made again; the others and the application's icon stay.
    ASSERT_EQ(view.actionButtons().size(), 3);
    EXPECT_EQ(view.actionButtons().mid(1), before.mid(1));
    saveScreenshot(&view, QStringLiteral("strip"));
}

TEST_F(QuickActionsViews, symbolsFollowTheStripScaleButNotInThePreview)
{
    editorInFront({"Build"});
    // The expected symbol widths are 17, 34 and 51 pixels in the strip and 17 each time in the
    // preview. The application's icon stays at 24, so at scale 3 the strip must ask for at least
    // 24 + 4 + 51 = 79.
    for (double scale : {1.0, 2.0, 3.0}) {
        store->setTessarineMenuBarScale(scale);
        QuickActionsMenuBarView strip(manager(), *store, {});
        // The flag in the context is all that sets the preview apart; it reads the same store and
        // therefore sees the same scale.
        QuickActionsMenuBarView preview(manager(), *store, settings::StripViewContext{true});
        EXPECT_EQ(strip.actionButtons().first()->iconSize().width(), int(17 * scale));
        EXPECT_EQ(preview.actionButtons().first()->iconSize().width(), 17);
        EXPECT_EQ(strip.appButton()->iconSize(), QSize(24, 24));
        EXPECT_GE(strip.sizeHint().width(), 24 + 4 + int(17 * scale));
    }
}

TEST_F(QuickActionsViews, thePopoverListsActionsOrSaysWhyThereAreNone)
{
    // Creates an application without configuring it in the manager, which is what the "not
    // configured" case needs.
    const QString other = app(QStringLiteral("org.example.Other"), "Other");
    struct Case {
        const char* what;
        std::optional<platform::RunningApplication> front;
        QString hint;
    };
    const QuickActionApp empty = configured(QStringLiteral("org.example.Empty"), 0, "Empty");
    // Only the process id is filled in. With no name to show, the hint has to fall back to "this
    // app".
    platform::RunningApplication unnamed;
    unnamed.pid = 55;
    // A front application with this program's own process id counts as nothing in front, even
    // though it carries the name Other. A configured application without actions gets the same
    // wording as one that was not configured.
    const QList<Case> cases{
        {"nothing in front", std::nullopt, QStringLiteral("Switch to an app you've configured to see its shortcuts.")},
        {"this program", running(other, kOwnPid),
         QStringLiteral("Switch to an app you've configured to see its shortcuts.")},
        {"not configured", running(other),
         QStringLiteral("No shortcuts for Other. Add apps and shortcuts in Settings.")},
        {"configured, no actions", running(empty.appPath),
         QStringLiteral("No shortcuts for Empty. Add apps and shortcuts in Settings.")},
        {"no name", unnamed, QStringLiteral("No shortcuts for this app. Add apps and shortcuts in Settings.")},
    };
    for (const Case& c : cases) {
        // The content is built after the application has come forward, so each case tests what a
        // freshly opened popover says.
        bringForward(c.front);
        QuickActionsPopoverContent content(manager(), {});
        EXPECT_EQ(content.heading(), QStringLiteral("Actions")) << c.what;
        EXPECT_EQ(content.hint(), c.hint) << c.what;
        EXPECT_EQ(content.rows()->count(), 0) << c.what;
    }
}

TEST_F(QuickActionsViews, aPopoverRowRunsItsActionThenCloses)
{
    editorInFront({"Build", "Test"});
    int dismissed = 0;
    // The second argument is called to close the popover. Here it only counts, so the content
    // stays alive and can be examined after the click.
    QuickActionsPopoverContent content(manager(), [&] { ++dismissed; });
    content.resize(240, 200);
    EXPECT_EQ(content.heading(), QStringLiteral("Actions for Editor"));
    content.show();
    ASSERT_EQ(content.rows()->count(), 2);
    EXPECT_EQ(content.rows()->shortcuts().at(1).title, QStringLiteral("Test"));
    EXPECT_EQ(content.rows()->shortcuts().at(1).detailText(), QStringLiteral("test"));
    saveScreenshot(&content, QStringLiteral("popover"));
    // The list takes mouse events on its viewport, and rowRect gives its rectangles in the
    // viewport's coordinates, so the centre can be passed on unchanged.
    QTest::mouseClick(content.rows()->viewport(), Qt::LeftButton, Qt::NoModifier, content.rows()->rowRect(1).center());
    EXPECT_EQ(shellCommands, QStringList{QStringLiteral("test")});
    EXPECT_EQ(dismissed, 1);
}

// A stored list can give the application in front thousands of actions: the strip lays out the first
// few as symbols, and its icon's popover lists every one, the last as runnable as the first.
TEST_F(QuickActionsViews, everyOneOfThousandsOfActionsIsReachedFromTheStripThroughThePopover)
{
    constexpr int kStored = 3000;
    // Configured with no actions; the loop fills this local copy, and the single setApps call
    // below then stores the lot at once instead of going through the manager 3000 times.
    QuickActionApp editor = configured(QStringLiteral("org.example.Editor"), 0, "Editor");
    for (int i = 0; i < kStored; ++i) {
        QuickActionShortcut action = QuickActionShortcut::makeNew();
        action.title = QStringLiteral("Action %1").arg(i);
        action.type = QuickActionType::shellCommand;
        action.shellCommand = QStringLiteral("run-%1").arg(i);
        editor.shortcuts.append(action);
    }
    manager().setApps({editor});
    bringForward(running(editor.appPath, 100, 7));
    QuickActionsMenuBarView view(manager(), *store, {});
    view.show();
    // The strip stops at its button limit, so the remaining actions can be reached through the
    // popover alone.
    EXPECT_EQ(view.actionButtons().size(), QuickActionsMenuBarView::kMaxBarButtons);

    int dismissed = 0;
    QuickActionsPopoverContent content(manager(), [&] { ++dismissed; });
    content.resize(QuickActionsMenuBarView::kPopoverWidth, QuickActionsMenuBarView::kPopoverHeight);
    content.show();
    ASSERT_EQ(content.rows()->count(), kStored);
    // After the scroll, the last row's rectangle is relative to what is now visible. The check
    // that its centre lies in the viewport matters because a click outside it would hit no row and
    // the failure would be hard to read.
    content.rows()->scrollToBottom();
    const QRect last = content.rows()->rowRect(kStored - 1);
    ASSERT_TRUE(content.rows()->viewport()->rect().contains(last.center()));
    QTest::mouseClick(content.rows()->viewport(), Qt::LeftButton, Qt::NoModifier, last.center());
    // The actions are numbered from 0, so the last of 3000 runs "run-2999".
    EXPECT_EQ(shellCommands, QStringList{QStringLiteral("run-2999")});
    EXPECT_EQ(dismissed, 1);
}

// The rows are drawn by the list, in the colours of the look around them: light text on the dark
// look, dark text on the light one.
TEST_F(QuickActionsViews, popoverRowsReadInBothLooks)
{
    editorInFront({"Build", "Test"});
    const struct {
        const char* name;
        QColor window;
        QColor text;
        bool dark;
    } looks[] = {{"light", QColor(236, 236, 236), QColor(20, 20, 20), false},
                 {"dark", QColor(30, 30, 32), QColor(245, 245, 245), true}};
    for (const auto& look : looks) {
        QuickActionsPopoverContent content(manager(), {});
        // Starts from the palette in force and changes the two colours under test. Filling the
        // background makes the grabbed image contain the look's window colour behind the text.
        QPalette colours = content.palette();
        colours.setColor(QPalette::Window, look.window);
        colours.setColor(QPalette::WindowText, look.text);
        content.setPalette(colours);
        content.setAutoFillBackground(true);
        content.resize(240, 200);
        content.show();
        QCoreApplication::processEvents();
        // rowRect is in the viewport's coordinates while grab wants the content's, so the
        // rectangle is moved by the viewport's position within the content.
        const QRect title =
            content.rows()->rowRect(0).translated(content.rows()->viewport()->mapTo(&content, QPoint()));
        const QImage image = content.grab(title).toImage();
        // The starting values are the wrong ends of the range on purpose of the search: the first
        // pixel read replaces both.
        int lightest = 0;
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                lightest = std::max(lightest, qGray(image.pixel(x, y)));
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        }
        // On the dark look the window's grey is about 30 and the text's 245, so a value above 180
        // cannot come from the background. On the light look the window is 236 and the text 20, so
        // a value under 80 cannot either. The limits leave room for smoothed strokes that do not
        // reach the full text colour.
        if (look.dark)
            EXPECT_GT(lightest, 180) << look.name << ": the row's text is drawn in the look's light text";
        else
            EXPECT_LT(darkest, 80) << look.name << ": the row's text is drawn in the look's dark text";
        saveScreenshot(&content, QStringLiteral("popover-") + QString::fromLatin1(look.name));
    }
}

TEST_F(QuickActionsViews, theStripItemOpensAndClosesItsPopover)
{
    editorInFront({"Build"});
    QuickActionsMenuBarView view(manager(), *store, {});
    view.show();
    QTest::mouseClick(view.appButton(), Qt::LeftButton);
    ASSERT_TRUE(view.popover());
    EXPECT_EQ(view.popover()->contentSize(), QSize(240, 200));
    auto* content = qobject_cast<QuickActionsPopoverContent*>(view.popover()->content());
    ASSERT_TRUE(content);
    QTest::mouseClick(content->rows()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      content->rows()->rowRect(0).center());
    // The view's state flips at once, while the popover's window may take a few turns of the event
    // loop to go, so the next line waits for that separately.
    EXPECT_FALSE(view.showPopover());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !view.popover() || !view.popover()->isVisible(); }));
    // A click outside closed it: the next click opens it again at once.
    QTest::mouseClick(view.appButton(), Qt::LeftButton);
    EXPECT_TRUE(view.showPopover());
    // Closing the popover directly, without going through the strip item, must still bring the
    // view's state back to closed; otherwise the next click would be taken as a request to close.
    view.popover()->close();
    EXPECT_FALSE(view.showPopover());
}

// --- Action row -----------------------------------------------------------------------------------

class ActionRowTest : public QuickActionsViews {
protected:
    // The update callback plays the part of the settings page: it records the edit, stores it and
    // hands the stored action back to the row. Each keystroke therefore makes a full round trip,
    // and the row has to bear being set again in the middle of typing. The callback uses row,
    // which is still null while the constructor runs, so it can be called only after that.
    void SetUp() override
    {
        application = configured(QStringLiteral("editor"), 1);
        row = std::make_unique<ActionRow>(
            application, application.shortcuts.first(),
            [this](const QuickActionShortcut& edited) {
                updates.append(edited);
                manager().updateShortcut(edited, application);
                row->setShortcut(manager().apps().first().shortcuts.first());
            },
            [this] { ++removals; });
        row->resize(700, 40);
        row->show();
    }
    // Reads the manager afresh on each call, so the tests check what was saved and not what the
    // row displays.
    QuickActionShortcut stored() { return manager().apps().first().shortcuts.first(); }

    QuickActionApp application;
    std::unique_ptr<ActionRow> row;
    QList<QuickActionShortcut> updates;
    int removals = 0;
};

TEST_F(ActionRowTest, aNewActionShowsItsDefaultsAndEveryKeystrokeSaves)
{
    EXPECT_EQ(row->titleField()->text(), QStringLiteral("New Action"));
    EXPECT_EQ(row->selectedSymbol(), QStringLiteral("command"));
    EXPECT_EQ(row->typePicker()->currentText(), QStringLiteral("Key Shortcut"));
    EXPECT_EQ(row->keyRecorder()->text(), QStringLiteral("a"));
    saveScreenshot(row.get(), QStringLiteral("row"));

    // With the old title selected, the first letter replaces it and the other three are appended:
    // four keystrokes, four updates.
    row->titleField()->setFocus();
    row->titleField()->selectAll();
    QTest::keyClicks(row->titleField(), QStringLiteral("Save"));
    EXPECT_EQ(updates.size(), 4);
    EXPECT_EQ(stored().title, QStringLiteral("Save"));
    // Looks past the manager into the saved JSON, which shows that the keystrokes were written out
    // and not just held in memory.
    EXPECT_EQ(
        storedArray().first().toObject().value("shortcuts").toArray().first().toObject().value("title").toString(),
        QStringLiteral("Save"));
    // When no window is active offscreen, no widget can have the focus. The second half lets the
    // check pass in that case.
    EXPECT_TRUE(row->titleField()->hasFocus() || !QApplication::focusWindow()) << "typing keeps the field";

    // The row reports the wish to be deleted and leaves the removal to its owner; here the
    // callback just counts it.
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(removals, 1);
}

TEST_F(ActionRowTest, switchingTheTypeKeepsTheRecordedKeyAndShowsTheTypesEditor)
{
    // The key is stored first and the row then set from the store, so the row begins with ⌘s and
    // the switch below has something to lose.
    QuickActionShortcut withKey = stored();
    withKey.keyCode = 1;
    withKey.command = true;
    manager().updateShortcut(withKey, application);
    row->setShortcut(stored());

    // QComboBox sends activated for a user's choice only, not for setCurrentIndex, so the test
    // emits the signal itself. Without it the row would show the new type but store nothing.
    row->typePicker()->setCurrentIndex(1);
    row->typePicker()->activated(1);
    EXPECT_EQ(stored().type, QuickActionType::menuCommand);
    EXPECT_EQ(stored().keyCode, 1);
    EXPECT_TRUE(stored().command);
    // isHidden tells only whether that very widget was hidden, so the parent is checked as well: a
    // visible field in a hidden container would not be seen.
    EXPECT_FALSE(row->menuPathField()->isHidden() || row->menuPathField()->parentWidget()->isHidden());
    EXPECT_TRUE(row->keyRecorder()->isHidden());

    QTest::keyClicks(row->menuPathField(), QStringLiteral("File>Save"));
    EXPECT_EQ(stored().menuPath, QStringLiteral("File>Save"));

    // Back at the key type the recorder shows the key set before the switch, as the type change
    // and the typed menu path left the key and its modifier alone.
    row->typePicker()->activated(0);
    EXPECT_EQ(row->keyRecorder()->text(), QStringLiteral("⌘s"));
}

TEST_F(ActionRowTest, theCustomSymbolPopoverStoresATrimmedNameAndRefusesABlankOne)
{
    // Finds the entry by its data, the symbol's name, and emits activated as a user's choice
    // would. A failed ASSERT_GE leaves this lambda only, so the test itself would go on after it.
    const auto pick = [&](const QString& name) {
        const int index = row->symbolPicker()->findData(name);
        ASSERT_GE(index, 0) << name.toStdString();
        row->symbolPicker()->activated(index);
    };
    pick(ActionRow::kCustomSymbol);
    ASSERT_TRUE(row->showsCustomIconPopover());
    // The field starts with the current symbol's name, and opening the popover stores nothing yet.
    EXPECT_EQ(row->customIconField()->text(), QStringLiteral("command"));
    EXPECT_TRUE(updates.isEmpty());

    row->customIconField()->selectAll();
    QTest::keyClicks(row->customIconField(), QStringLiteral("   "));
    // A name of spaces alone is refused: the popover stays open for another try and no update is
    // sent.
    row->applyCustomSymbol();
    EXPECT_TRUE(row->showsCustomIconPopover());
    EXPECT_TRUE(updates.isEmpty());

    row->customIconField()->selectAll();
    QTest::keyClicks(row->customIconField(), QStringLiteral("  star.circle.fill "));
    // Return applies the name as applyCustomSymbol does. The popover may close a little later,
    // hence the wait, but what is stored must have lost the spaces around it.
    QTest::keyClick(row->customIconField(), Qt::Key_Return);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !row->showsCustomIconPopover(); }));
    EXPECT_EQ(stored().icon, QStringLiteral("star.circle.fill"));
    // A custom name in use gets an entry of its own between the presets and the "custom" entry, so
    // the picker can show it as the current choice.
    QStringList expected = ActionRow::kPresetSymbols;
    expected << QStringLiteral("star.circle.fill") << ActionRow::kCustomSymbol;
    EXPECT_EQ(row->symbolChoices(), expected);
    EXPECT_EQ(row->symbolPicker()->currentData().toString(), QStringLiteral("star.circle.fill"));

    pick(QStringLiteral("scissors"));
    EXPECT_EQ(stored().icon, QStringLiteral("scissors"));
    // The extra entry lasts only as long as the symbol is in use; choosing a preset drops it from
    // the list.
    EXPECT_FALSE(row->symbolChoices().contains(QStringLiteral("star.circle.fill")));

    // Cancel after typing leaves the symbol as it was.
    pick(ActionRow::kCustomSymbol);
    QTest::keyClicks(row->customIconField(), QStringLiteral("heart"));
    row->customIconPopover()->findChild<QPushButton*>(QStringLiteral("customSymbolCancel"))->click();
    EXPECT_FALSE(row->showsCustomIconPopover());
    EXPECT_EQ(stored().icon, QStringLiteral("scissors"));
}

TEST_F(ActionRowTest, theRecorderTakesTheNextKeyWithItsModifiersAndSwallowsIt)
{
    // The keys are sent to the title field, which has the focus, and not to the recorder. While it
    // waits, the recorder has to catch them on their way to another widget.
    auto* field = row->titleField();
    field->setFocus();
    QTest::mouseClick(row->keyRecorder(), Qt::LeftButton);
    EXPECT_EQ(row->keyRecorder()->text(), QStringLiteral("Press keys..."));

    // Modifiers alone do not end it; Caps Lock's state is ignored.
    pressKey(field, 42, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(row->isRecording());
    // Input code 31, the S key, is stored as key code 1, and the Meta modifier is stored as
    // command. The modifiers come from this event; the Shift pressed before it had only left the
    // recorder waiting.
    pressKey(field, 31, Qt::Key_S, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored().keyCode, 1);
    EXPECT_TRUE(stored().command);
    EXPECT_TRUE(stored().shift);
    EXPECT_FALSE(stored().option || stored().control);
    EXPECT_EQ(field->text(), QStringLiteral("New Action")) << "the key reached nothing else";
    // The key is stored at once, but the recording may end a little later, so this is waited for
    // before the recorder's text is read.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !row->isRecording(); }));
    EXPECT_EQ(row->keyRecorder()->text(), QStringLiteral("⌘⇧s"));

    // Escape is recorded like any key.
    QTest::mouseClick(row->keyRecorder(), Qt::LeftButton);
    pressKey(field, 1, Qt::Key_Escape);
    // Input code 1 becomes key code 53. The new recording replaces the whole combination, so the
    // command and shift flags of the previous one are cleared.
    EXPECT_EQ(stored().keyCode, 53);
    EXPECT_FALSE(stored().command || stored().shift);

    // Pressing twice records nothing, and the next key goes where it was typed.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !row->isRecording(); }));
    // Counted after the earlier recordings, so that only an update caused by the cancelled one
    // would change the number.
    const int before = int(updates.size());
    QTest::mouseClick(row->keyRecorder(), Qt::LeftButton);
    QTest::mouseClick(row->keyRecorder(), Qt::LeftButton);
    EXPECT_FALSE(row->isRecording());
    pressKey(field, 45, Qt::Key_N);
    EXPECT_EQ(updates.size(), before);
}

TEST_F(ActionRowTest, aRecordingEndsWritingNothingWhenItsRecorderLeavesTheScreen)
{
    QTest::mouseClick(row->keyRecorder(), Qt::LeftButton);
    // Choosing the third type takes the recorder off the screen, which must end the recording.
    // Going back to the key type must not bring it back to life.
    row->typePicker()->activated(2);
    EXPECT_FALSE(row->isRecording());
    row->typePicker()->activated(0);
    // Taken after both type changes, since those send updates of their own.
    const int before = int(updates.size());
    pressKey(row->titleField(), 31, Qt::Key_S);
    EXPECT_EQ(updates.size(), before);

    // Destroyed while waiting: the next key goes nowhere near it.
    QTest::mouseClick(row->keyRecorder(), Qt::LeftButton);
    // The row goes away while its recorder is still waiting for a key. If something kept watching
    // the application's keys on its behalf, the key press sent to an unrelated widget below would
    // reach a destroyed object.
    row.reset();
    QWidget other;
    pressKey(&other, 31, Qt::Key_S);
    EXPECT_EQ(updates.size(), before);
}

TEST_F(QuickActionsViews, fieldsReadLightOnTheDarkLooksWindow)
{
    QuickActionApp editor = configured(QStringLiteral("editor"), 1);
    QWidget window;
    // The palette is set on the window and not on the row, so the row's fields must pick the
    // colours up from their parent. The row belongs to the window and is destroyed with it.
    window.setPalette(darkLook());
    auto* row = new ActionRow(editor, editor.shortcuts.first(), {}, {}, &window);
    window.resize(700, 40);
    row->resize(700, 40);
    window.show();
    // Grabs just the title field's area from the window, so the labels and buttons beside it
    // cannot supply the light or dark pixels.
    const QImage image =
        window.grab(QRect(row->titleField()->mapTo(&window, QPoint(0, 0)), row->titleField()->size())).toImage();
    int lightest = 0;
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
    }
    saveScreenshot(&window, QStringLiteral("row-dark"));
    // The text is white, a grey of 255, and the box behind it is about 45. The image must hold
    // something above 180 and something below 90, so text and box of nearly the same shade would
    // fail one of the two checks.
    EXPECT_GT(lightest, 180) << "the title is drawn in the window's light text";
    EXPECT_LT(darkest, 90) << "on the window's dark box";
}

TEST_F(QuickActionsViews, aStoredActionWithoutASymbolGetsTheDefaultWrittenBackWhenShown)
{
    QuickActionApp editor = configured(QStringLiteral("editor"), 1);
    QuickActionShortcut bare = editor.shortcuts.first();
    // An action saved without an icon name, as a stored list may contain.
    bare.icon.clear();
    manager().updateShortcut(bare, editor);
    ActionRow row(editor, bare, [&](const QuickActionShortcut& edited) { manager().updateShortcut(edited, editor); },
                  {});
    // Constructing the row must not write. The default is stored when the row is first shown, so
    // rows that are built but not displayed leave the data as it was.
    EXPECT_TRUE(manager().apps().first().shortcuts.first().icon.isEmpty());
    row.show();
    EXPECT_EQ(manager().apps().first().shortcuts.first().icon, QStringLiteral("command"));
}

TEST(ResignableTextFieldTest, returnRunsTheSubmitThenHandsTheTextOutThenLetsGo)
{
    QWidget window;
    auto* field = new ResignableTextField(QStringLiteral("Search apps..."), &window);
    window.show();
    // Activation focuses the first field: let it happen before the edit, not after it ends.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, tessarine::testing::kEventBoundMs));
    // Collects both kinds of notification in one list, so that their order can be checked and not
    // just that each arrived.
    QStringList events;
    field->setOnSubmit([&] { events << QStringLiteral("submit"); });
    QObject::connect(field, &ResignableTextField::boundTextChanged,
                     [&](const QString& text) { events << QStringLiteral("text:") + text; });
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(events, (QStringList{"text:a", "text:ab"}));
    QTest::keyClick(field, Qt::Key_Return);
    // Return adds nothing while its key event is being handled; the submit follows from the event
    // loop. A submit handler can therefore act on the field without interfering with that key
    // event.
    EXPECT_EQ(events.size(), 2) << "after the key has been dealt with";
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return events.size() == 4; }))
        << events.join(QStringLiteral(", ")).toStdString();
    // The text is handed out once more after the submit, even though it has not changed since "ab"
    // was typed. A receiver must accept the same text twice.
    EXPECT_EQ(events.mid(2), (QStringList{"submit", "text:ab"}));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search apps..."));
}

// --- Settings page --------------------------------------------------------------------------------

class QuickActionsPage : public QuickActionsViews {};

TEST_F(QuickActionsPage, selectionFollowsTheList)
{
    // The page is opened on an empty list and stays open throughout, so the steps below test how
    // it follows changes and not how it starts.
    QuickActionsSettingsPage page(manager());
    page.resize(760, 520);
    page.show();
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_FALSE(page.showsActionsSection());

    // The first application added to an empty list is not selected until it is clicked.
    addApp(app(QStringLiteral("safari"), "Safari"));
    EXPECT_FALSE(page.selectedAppId());
    EXPECT_FALSE(page.showsActionsSection());
    ASSERT_EQ(page.tiles().size(), 1);
    QTest::mouseClick(page.tiles().first()->pictureButton(), Qt::LeftButton);
    EXPECT_EQ(page.selectedAppId(), manager().apps().first().id);
    EXPECT_TRUE(page.showsActionsSection());
    EXPECT_TRUE(page.showsNoActions());

    QTest::mouseClick(page.addActionButton(), Qt::LeftButton);
    ASSERT_EQ(page.actionRows().size(), 1);
    EXPECT_FALSE(page.showsNoActions());

    // Removing another application keeps the selection; removing the selected one picks the first.
    addApp(app(QStringLiteral("editor"), "Editor"));
    addApp(app(QStringLiteral("viewer"), "Viewer"));
    // New applications go to the front, so the list is now Viewer, Editor, Safari: last() is the
    // selected Safari and at(1) is Editor, which is removed first.
    const QuickActionApp safari = manager().apps().last();
    manager().removeApp(manager().apps().at(1));
    EXPECT_EQ(page.selectedAppId(), safari.id);
    manager().removeApp(safari);
    // With Safari gone, Viewer is the only one left and becomes the selection; removing it as well
    // brings back the empty state.
    EXPECT_EQ(page.selectedAppId(), manager().apps().first().id);
    saveScreenshot(&page, QStringLiteral("page"));
    manager().removeApp(manager().apps().first());
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_FALSE(page.showsActionsSection());
}

namespace {

// Makes a list in memory with a fresh id for each application, numbered from 0. The paths are made
// up; no files are created for them.
QuickActionAppList storedApps(int count)
{
    QuickActionAppList apps;
    for (int i = 0; i < count; ++i) {
        QuickActionApp app;
        app.id = QUuid::createUuid();
        app.appPath = QStringLiteral("/usr/share/applications/app%1.desktop").arg(i);
        app.name = QStringLiteral("App %1").arg(i);
        apps.append(app);
    }
    return apps;
}

// A QPointer turns null when its widget is destroyed. Comparing two such lists therefore shows a
// tile that was remade even if the new one happens to lie at the old address, which plain pointers
// would miss.
QList<QPointer<ActionsAppIconView>> tracked(const QList<ActionsAppIconView*>& tiles)
{
    return {tiles.cbegin(), tiles.cend()};
}

QuickActionAppList oneAppWithActions(int count)
{
    QuickActionAppList apps = storedApps(1);
    for (int i = 0; i < count; ++i) {
        QuickActionShortcut action = QuickActionShortcut::makeNew();
        action.title = QStringLiteral("Action %1").arg(i);
        action.icon = QStringLiteral("scissors");
        apps.first().shortcuts.append(action);
    }
    return apps;
}

// The same for action rows: equal lists before and after a step mean that no row was destroyed and
// made again.
QList<QPointer<ActionRow>> tracked(const QList<ActionRow*>& rows)
{
    return {rows.cbegin(), rows.cend()};
}

} // namespace

// A list stored by another program can hold thousands of one application's actions: the page builds
// the rows in view only, and every action can be scrolled to and edited by mouse and by keys; an edit
// touches its own row alone.
TEST_F(QuickActionsPage, everyOneOfThousandsOfStoredActionsIsReachedByMouseAndKeys)
{
    constexpr int kStored = 3000;
    const QuickActionAppList apps = oneAppWithActions(kStored);
    // Refers into apps, which stays constant to the end of the test, so it keeps the original
    // order and ids while the manager's own list is edited.
    const QList<QuickActionShortcut>& actions = apps.first().shortcuts;
    manager().setApps(apps);
    QElapsedTimer opening;
    // Times the building of the page, its first showing and the first round of events. Building
    // all 3000 rows would show up here and in the widget count below.
    opening.start();
    QuickActionsSettingsPage page(manager());
    page.resize(760, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, tessarine::testing::kEventBoundMs));
    QApplication::processEvents();
    EXPECT_LT(opening.elapsed(), tessarine::testing::kEventBoundMs);
    ASSERT_EQ(page.selectedAppId(), apps.first().id);
    auto* area = page.findChild<QScrollArea*>(QStringLiteral("quickActionsRows"));
    ASSERT_TRUE(area);
    ASSERT_FALSE(page.actionRows().isEmpty());
    // The division drops the partly visible row, and two more are allowed for rows cut at the top
    // and bottom edges: a viewport of 400 with rows of 40 allows 12. It reads the first row's
    // height, so it must not be called while no rows are built.
    const auto rowsInView = [&] { return area->viewport()->height() / page.actionRows().first()->height() + 2; };
    EXPECT_LE(page.actionRows().size(), rowsInView());
    EXPECT_LT(page.findChildren<QWidget*>().size(), 400);
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("quickActionsMoreActions")));
    EXPECT_EQ(page.actionRows().first()->shortcut().id, actions.first().id);
    saveScreenshot(&page, QStringLiteral("page-thousands-of-actions"));

    // By mouse: the scroll bar's far end shows the last action; a click in its title and typing edit it.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_EQ(page.actionRows().last()->shortcut().id, actions.last().id);
    EXPECT_LE(page.actionRows().size(), rowsInView());
    ActionRow* last = page.actionRows().last();
    // The whole row has to be visible at the end of the scroll range, not just its upper part, or
    // the last action could not be used fully.
    EXPECT_TRUE(area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size())));
    saveScreenshotInBothLooks(&page, QStringLiteral("page-thousands-of-actions-end"));
    // A neighbour's picker moved without telling the store: only a row made or set again would put it back.
    ActionRow* neighbour = page.actionRows().at(page.actionRows().size() - 2);
    // The neighbour now shows a type that the store does not have. It serves as a marker: it lasts
    // only while nobody sets that row again from the store.
    neighbour->typePicker()->setCurrentIndex(2);
    const auto before = tracked(page.actionRows());
    QTest::mouseClick(last->titleField(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), last->titleField());
    last->titleField()->selectAll();
    QTest::keyClicks(last->titleField(), QStringLiteral("By mouse"));
    EXPECT_EQ(manager().apps().first().shortcuts.last().title, QStringLiteral("By mouse"));
    // Every keystroke stored the action and told the page of it, yet the same row widgets are
    // there and the neighbour's marker has survived.
    EXPECT_EQ(tracked(page.actionRows()), before);
    EXPECT_EQ(neighbour->typePicker()->currentIndex(), 2);

    // A change in the store to one action out of view touches no row in view.
    QuickActionAppList changed = manager().apps();
    // The view is at the end of the list, so the second action has no row built at this moment.
    changed.first().shortcuts[1].title = QStringLiteral("Changed elsewhere");
    manager().setApps(changed);
    EXPECT_EQ(tracked(page.actionRows()), before);
    EXPECT_EQ(neighbour->typePicker()->currentIndex(), 2);
    // Puts the picker back to what the store holds before the test goes on with the keys.
    neighbour->typePicker()->setCurrentIndex(0);

    // Another type picked by keys: its editor comes next in the keys' order.
    last->typePicker()->setFocus(Qt::TabFocusReason);
    // One step down moves from the first type to the second, the menu command. As a user's choice
    // it sends activated, so it is stored without further help.
    QTest::keyClick(last->typePicker(), Qt::Key_Down);
    ASSERT_EQ(manager().apps().first().shortcuts.last().type, QuickActionType::menuCommand);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last->menuPathField());
    EXPECT_EQ(tracked(page.actionRows()), before);

    // By keys: Tab walks from the first action's title through every control of every action to the
    // last one, and on past the list.
    area->verticalScrollBar()->setValue(0);
    page.actionRows().first()->titleField()->setFocus(Qt::TabFocusReason);
    // The number of presses is bounded at 10 for each action, 30000 in all, so a focus that gets
    // stuck or goes round in a circle ends the loop and fails the check after it instead of
    // hanging the test.
    int presses = 0;
    while (presses < 10 * kStored) {
        // Asked for again on each turn, because the rows are built and dropped as the focus moves.
        // The loop ends when the title of the last stored action has the focus.
        const ActionRow* lastBuilt = page.actionRows().last();
        if (lastBuilt->shortcut().id == actions.last().id && lastBuilt->titleField() == QApplication::focusWidget())
            break;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ++presses;
        // Rows scrolled away go when the event loop next turns, as it does between key presses.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(page.actionRows().last()->titleField(), QApplication::focusWidget());
    EXPECT_EQ(page.actionRows().last()->shortcut().id, actions.last().id);
    // One row more is allowed here than after a plain scroll, for walking with the keys can leave
    // an extra row built.
    EXPECT_LE(page.actionRows().size(), rowsInView() + 1);
    EXPECT_LT(page.findChildren<QWidget*>().size(), 400);
    QLineEdit* title = page.actionRows().last()->titleField();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("By keys"));
    EXPECT_EQ(manager().apps().first().shortcuts.last().title, QStringLiteral("By keys"));
    // Going backwards enters the previous row at its last control, the delete button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(page.actionRows().at(page.actionRows().size() - 2)->deleteButton(), QApplication::focusWidget());
    // The first press returns to the last row's title; the others must carry the focus through
    // that row's remaining controls and out of the list. The loop after this checks that no row
    // still holds it.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (ActionRow* row : page.actionRows())
        EXPECT_FALSE(row->isAncestorOf(QApplication::focusWidget()));

    // Backtab from the first action's title goes back to the button above the list.
    area->verticalScrollBar()->setValue(0);
    page.actionRows().first()->titleField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // The button is the control just before the first row, so the list does not trap the keys at
    // its beginning either.
    EXPECT_EQ(QApplication::focusWidget(), page.addActionButton());
}

// On a small screen the page scrolls inside the configure window: each control the keys reach in the
// action list, also one in a row built only as the keys reach it, is brought into that window's view.
TEST_F(QuickActionsPage, theKeysThroughTheActionListStayInViewOfAnOuterScrollArea)
{
    manager().setApps(oneAppWithActions(300));
    QScrollArea outer;
    outer.setWidgetResizable(true);
    auto* page = new QuickActionsSettingsPage(manager());
    // The page is at least 900 high in a window of 320, so the outer area has to scroll as well as
    // the action list inside the page.
    page->setMinimumHeight(900);
    outer.setWidget(page);
    outer.resize(760, 320);
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outer, tessarine::testing::kEventBoundMs));
    ASSERT_FALSE(page->actionRows().isEmpty());
    page->actionRows().first()->titleField()->setFocus(Qt::TabFocusReason);
    // Measures the centre of the control in the outer viewport's coordinates. Being visible in the
    // inner list alone is not enough.
    const auto inView = [&](QWidget* w) {
        return outer.viewport()->rect().contains(w->mapTo(outer.viewport(), w->rect().center()));
    };
    // Keeps ids and not pointers, since rows are destroyed and built anew as the focus moves,
    // while an action's id stays the same.
    QSet<QUuid> builtAtFirst;
    for (const ActionRow* row : page->actionRows())
        builtAtFirst.insert(row->shortcut().id);
    bool passedTheBuiltRows = false;
    // Stops once the focus is inside a row that was not there at the start; the limit of 1000
    // presses ends the loop if that does not happen. The view is checked after each press, so a
    // control that is out of sight for one step only is found too.
    for (int press = 0; press < 1000 && !passedTheBuiltRows; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Widgets given to deleteLater are destroyed only when such events are handled. Doing it
        // here keeps dropped rows from piling up between presses.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        ASSERT_TRUE(inView(focused)) << "after " << press + 1 << " presses, " << focused->objectName().toStdString()
                                     << " is out of the window's view";
        for (const ActionRow* row : page->actionRows())
            passedTheBuiltRows =
                passedTheBuiltRows || (row->isAncestorOf(focused) && !builtAtFirst.contains(row->shortcut().id));
    }
    EXPECT_TRUE(passedTheBuiltRows) << "the keys reached rows built as they came";
}

// Thousands of stored applications: the page builds the tiles in view only, and every one of them can
// be scrolled to and picked by mouse and by keys; a pick or a change redraws only the tiles it changes.
TEST_F(QuickActionsPage, everyOneOfThousandsOfStoredAppsIsReachedByMouseAndKeys)
{
    constexpr int kStored = 3000;
    const QuickActionAppList apps = storedApps(kStored);
    manager().setApps(apps);
    QuickActionsSettingsPage page(manager());
    page.resize(760, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, tessarine::testing::kEventBoundMs));
    QApplication::processEvents();
    // The tiles that fit side by side across the page's 760 pixels, plus one cut at each edge.
    const int inView = 760 / ActionsAppIconView::kWidth + 2;
    ASSERT_FALSE(page.tiles().isEmpty());
    EXPECT_LE(page.tiles().size(), inView);
    EXPECT_LT(page.findChildren<QWidget*>().size(), 200);
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("quickActionsMoreApps")));
    EXPECT_EQ(page.tiles().first()->app().id, apps.first().id);

    // By mouse: the scroll bar's far end shows the last application; a click on it picks it.
    auto* area = page.findChild<QScrollArea*>(QStringLiteral("quickActionsTiles"));
    ASSERT_TRUE(area);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    ASSERT_EQ(page.tiles().last()->app().id, apps.last().id);
    EXPECT_LE(page.tiles().size(), inView);
    ActionsAppIconView* last = page.tiles().last();
    // The area tested starts at the tile's top left corner and has the size of its picture button,
    // the part that gets clicked next.
    EXPECT_TRUE(area->viewport()->rect().contains(
        QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->pictureButton()->size())));
    const auto before = tracked(page.tiles());
    QTest::mouseClick(last->pictureButton(), Qt::LeftButton);
    EXPECT_EQ(page.selectedAppId(), apps.last().id);
    // Picking an application changes how its tile is drawn but must not remake the strip; a remade
    // tile would also lose the key focus.
    EXPECT_EQ(tracked(page.tiles()), before);
    EXPECT_TRUE(page.tiles().last()->isSelected());
    EXPECT_TRUE(page.showsActionsSection());
    saveScreenshotInBothLooks(&page, QStringLiteral("page-thousands-end"));

    // A change to one application remakes its tile alone.
    QuickActionAppList renamed = apps;
    // The last application but one, whose tile is in view at the end of the strip. Its id is
    // unchanged, so the page has to notice the new name.
    renamed[kStored - 2].name = QStringLiteral("Renamed");
    manager().setApps(renamed);
    const auto after = tracked(page.tiles());
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        // Both sides are truth values: a tile must be the same widget as before exactly when it is
        // not the renamed one. This catches a needless remake as well as a stale tile.
        EXPECT_EQ(after[i] == before[i], after[i]->app().id != renamed[kStored - 2].id);
    }
    EXPECT_EQ(page.tiles().at(page.tiles().size() - 2)->nameText(), QStringLiteral("Renamed"));

    // By keys: Tab walks from the first tile to the last, one tile at a time, and leaves the strip after it.
    area->horizontalScrollBar()->setValue(0);
    page.tiles().first()->pictureButton()->setFocus(Qt::TabFocusReason);
    // Exactly 2999 presses lead from tile 0 to tile 2999, so a second stop inside a tile, or a
    // skipped one, would end on the wrong tile.
    for (int i = 1; i < kStored; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(page.tiles().last()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(page.tiles().last()->app().id, apps.last().id);
    EXPECT_LE(page.tiles().size(), inView);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(page.tiles().at(page.tiles().size() - 2)->pictureButton(), QApplication::focusWidget());
    // Space presses the focused picture button, which selects that application as a click does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(page.selectedAppId(), apps.at(kStored - 2).id);
    // The first press goes back to the last tile and the second leaves the strip.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (ActionsAppIconView* tile : page.tiles())
        EXPECT_FALSE(tile->isAncestorOf(QApplication::focusWidget()));

    // A search narrows the strip to what it finds, the tiles made afresh from its start.
    QTest::keyClicks(page.searchField(), QStringLiteral("App 2999"));
    // The names run from "App 0" to "App 2999", so the query fits the last one alone.
    ASSERT_EQ(page.tiles().size(), 1);
    EXPECT_EQ(page.tiles().first()->app().id, apps.last().id);
}

TEST_F(QuickActionsPage, theFirstApplicationIsSelectedWhenThePageComesOnScreen)
{
    configured(QStringLiteral("editor"), 2, "Editor");
    configured(QStringLiteral("viewer"), 0, "Viewer");
    QuickActionsSettingsPage page(manager());
    // Building the page selects nothing; the selection is made when the page is shown.
    EXPECT_FALSE(page.selectedAppId());
    page.resize(760, 520);
    page.show();
    EXPECT_EQ(page.selectedAppId(), manager().apps().first().id);
    EXPECT_TRUE(page.tiles().first()->isSelected());
    // Viewer was configured last and so stands first, and it has no actions. Editor, at index 1,
    // is the one with two.
    EXPECT_TRUE(page.showsNoActions());
    QTest::mouseClick(page.tiles().at(1)->pictureButton(), Qt::LeftButton);
    EXPECT_EQ(page.actionRows().size(), 2);
    saveScreenshot(&page, QStringLiteral("page-actions"));
}

TEST_F(QuickActionsPage, searchMatchesNamesOnlyAndNeverMovesTheSelection)
{
    QuickActionApp safari;
    safari.id = QUuid::createUuid();
    safari.name = QStringLiteral("Safari");
    safari.appPath = QStringLiteral("/apps/org.browser.desktop");
    safari.bundleIdentifier = QStringLiteral("org.browser");
    // The copy shares Safari's path and identifier. A search that looked at those fields would
    // find both applications for "browser" and "apps", where none is expected.
    QuickActionApp notes = safari;
    notes.id = QUuid::createUuid();
    notes.name = QStringLiteral("Notes");
    const QuickActionAppList apps{safari, notes};
    struct Case {
        QString query;
        QStringList shown;
    };
    // The first query shows that spaces and tabs around it are dropped and that case is ignored.
    // The last matches inside a name: "Notes" contains an e and "Safari" does not.
    const QList<Case> cases{{QStringLiteral("  SAF\t"), {"Safari"}},
                            {QString(), {"Safari", "Notes"}},
                            {QStringLiteral("browser"), {}},
                            {QStringLiteral("apps"), {}},
                            {QStringLiteral("e"), {"Notes"}}};
    for (const Case& c : cases) {
        QStringList shown;
        for (const auto& app : QuickActionsSettingsPage::filterApps(apps, c.query))
            shown << app.name;
        EXPECT_EQ(shown, c.shown) << c.query.toStdString();
    }

    configured(QStringLiteral("safari"), 1, "Safari");
    QuickActionsSettingsPage page(manager());
    page.show();
    // No tile matches, but the list itself is not empty, so the empty state stays away and the
    // selected application's actions remain on show.
    QTest::keyClicks(page.searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(page.tiles().isEmpty());
    EXPECT_FALSE(page.showsEmptyState());
    EXPECT_TRUE(page.showsActionsSection());
}

TEST_F(QuickActionsPage, theTileMenuOffersRemovingTheCustomIconOnlyWhenThereIsOne)
{
    configured(QStringLiteral("editor"), 0, "Editor");
    QuickActionsSettingsPage page(manager());
    page.show();
    // The "-" entries stand for separators.
    EXPECT_EQ(page.tiles().first()->menuTitles(), (QStringList{"Set Custom Icon...", "-", "Remove App"}));
    manager().setCustomIcon(manager().apps().first(), file(QStringLiteral("p.png")));
    // The picture is copied in the background, and until that is done the application has no
    // custom icon to remove. The tile is then fetched from the page again, as the change may have
    // replaced it.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000));
    EXPECT_EQ(page.tiles().first()->menuTitles(),
              (QStringList{"Set Custom Icon...", "Remove Custom Icon", "-", "Remove App"}));
    // The menu is built but not opened; triggering its last entry, "Remove App", acts as choosing
    // it would.
    QMenu* menu = page.tiles().first()->makeMenu();
    menu->actions().last()->trigger();
    EXPECT_TRUE(manager().apps().isEmpty());
}

TEST_F(QuickActionsPage, aClickOutsideTheFieldBeingEditedEndsTheEdit)
{
    configured(QStringLiteral("editor"), 0, "Editor");
    QuickActionsSettingsPage page(manager());
    page.resize(760, 520);
    page.show();
    // Asks for the page to be the active window, since a field can hold the focus only in an
    // active one.
    QApplication::setActiveWindow(&page);
    page.searchField()->setFocus();
    ASSERT_TRUE(page.searchField()->hasFocus());
    QTest::mouseClick(page.searchField(), Qt::LeftButton);
    // A click in the field itself is part of the edit and must not end it.
    EXPECT_TRUE(page.searchField()->hasFocus());
    QTest::mouseClick(page.tiles().first()->pictureButton(), Qt::LeftButton);
    // The click has to do two things: take the focus from the search field and still reach the
    // tile. If it were swallowed in ending the edit, the user would have to click twice.
    EXPECT_FALSE(page.searchField()->hasFocus());
    EXPECT_TRUE(page.tiles().first()->isSelected()) << "the click still selects the tile";
}
