/*
 * Drives the habit and mood strip items, popovers, dashboards and settings pages with real mouse
 * and key events, and checks both the widgets and the managers behind them. Each view is built on
 * a manager, which in turn sits on the fixture's preferences and clock, so a click changes the
 * manager and the views then follow its state. Rebuilds and picture decoding may finish later,
 * which is why tests settle or wait before reading a widget again. Strip deadlines are moved on by
 * the fake queue. Pictures of the widgets are saved along the way for a person to look at.
 */
#include "TrackersFixture.h"

#include "platform/symbols/SymbolMap.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "support/FakeTimerQueue.h"
#include "support/LocalZoneGuard.h"
#include "support/MadePictures.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/trackers/HabitSFSymbolPicker.h"
#include "widgets/trackers/HabitsDashboardView.h"
#include "widgets/trackers/HabitsMenuBarView.h"
#include "widgets/trackers/HabitsSettingsPage.h"
#include "widgets/trackers/HabitsWidgetView.h"
#include "widgets/trackers/MoodDashboardView.h"
#include "widgets/trackers/MoodDayParts.h"
#include "widgets/trackers/MoodHistoryList.h"
#include "widgets/trackers/MoodMonthGridView.h"
#include "widgets/trackers/MoodWeekView.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/MoodSettingsPage.h"
#include "widgets/trackers/MoodWidgetView.h"
#include "widgets/trackers/StatCard.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace tessarine::widgets::trackers::testing {
namespace {

// Grabbing draws the widget even when it was not shown. The result of the save is not looked at,
// so a picture that cannot be written does not fail a test.
void saveHabitMoodPicture(QWidget* widget, const char* name)
{
    widget->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A tool tip as the toolkit shows it: read as rich text when it looks like markup.
QString shownToolTip(const QString& tip)
{
    QTextDocument document;
    // The same guess the toolkit makes for a tool tip. A text with "&amp;" but no tag is taken as
    // plain and keeps those five characters, which is how a needlessly escaped name shows itself.
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// A strip item in a window of its own, light text on the dark strip.
struct OnStrip {
    // The item is borrowed. The layout makes it a child of the window, and the destructor takes it
    // out again before the window, a member, is destroyed and deletes its children. The item has
    // to outlive this object, so tests declare it first.
    explicit OnStrip(QWidget* item) : item(item)
    {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(30, 30, 32));
        palette.setColor(QPalette::WindowText, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.setGeometry(100, 0, 400, 30);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(item);
        // A neighbour in the same window, for clicks that must not count as clicks on the item.
        other = new QPushButton(QStringLiteral("other"), &window);
        layout->addWidget(other);
        layout->addStretch(1);
        // Shown and laid out before the constructor returns, so the positions of the item's
        // children are real when a test clicks on them.
        window.show();
        QCoreApplication::processEvents();
    }
    // The item belongs to the test.
    ~OnStrip() { item->setParent(nullptr); }
    QWidget* item;
    QWidget window;
    QPushButton* other = nullptr;
};

QStringList habitNames(const QList<Habit>& habits)
{
    QStringList names;
    for (const Habit& habit : habits)
        names.append(habit.name);
    return names;
}

// Dates and times written in US English for the life of the guard.
struct UsEnglish {
    UsEnglish() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~UsEnglish() { QLocale::setDefault(previous); }
    // Members are set before the constructor's body runs, so this holds the default locale from
    // before the switch to English.
    QLocale previous;
};

class HabitMoodViewsTest : public TrackersTest {
protected:
    // Gives each habit a random id and a plain circle. An empty list here does not give an empty
    // manager, because a start from a stored empty list brings the default habits.
    std::unique_ptr<HabitManager> makeHabits(QStringList names)
    {
        QList<Habit> habits;
        for (const QString& name : names)
            habits.append({QUuid::createUuid(), name, QStringLiteral("circle")});
        defaults->setData(HabitManager::habitsKey, encodeHabits(habits));
        return std::make_unique<HabitManager>(*defaults, store, clock, queue.scheduler());
    }
    std::unique_ptr<MoodManager> makeMood()
    {
        // Pictures chosen for moods are copied below the temporary home, so nothing lands in the
        // user's own data.
        return std::make_unique<MoodManager>(*defaults, clock, home.dataHome() + "/MoodIcons");
    }
    // Returns a copy, as of now. A name that is not found fails the test but lets it run on, with
    // an empty mood.
    static Mood named(const MoodManager& manager, const QString& name)
    {
        for (const Mood& mood : manager.moods())
            if (mood.name == name)
                return mood;
        ADD_FAILURE() << name.toStdString();
        return {};
    }
    std::function<double()> scale()
    {
        // The store is read at each call, so a view that asks again after a change of scale gets
        // the new one.
        return [this] { return store.tessarineMenuBarScale(); };
    }
    // A click on a habit's row as the pointer makes it.
    static void clickHabit(HabitRowList* list, int row)
    {
        // The row's rectangle is in the list's coordinates, but the viewport inside it receives
        // the mouse, so the point is mapped before the click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->viewport()->mapFrom(list, list->rowRect(row).center()));
        QCoreApplication::processEvents();
    }
    static void rightClick(QWidget* widget, QPoint at = {})
    {
        // A null point means the widget's centre, so the corner at 0, 0 cannot be asked for.
        QTest::mouseClick(widget, Qt::RightButton, {}, at.isNull() ? widget->rect().center() : at);
        QCoreApplication::processEvents();
    }

    UsEnglish english;
    // Days are counted in local time, so the zone has to be fixed. The month test relies on New
    // York time here.
    tessarine::testing::LocalZoneGuard zone;
    tessarine::testing::TempHome home;
    tessarine::testing::FakeTimerQueue queue{clock};
};

// --- Habits on the strip ----------------------------------------------------------------------------------

TEST_F(HabitMoodViewsTest, HabitsStripItemShowsTheFirstHabitsAndTogglesThem)
{
    // The default habits' symbols have pictures of their own, not the neutral glyph.
    for (const Habit& habit : HabitManager::defaultHabits())
        EXPECT_TRUE(platform::hasSymbol(habit.icon)) << habit.icon.toStdString();
    auto habits = makeHabits({"A", "B", "C", "D", "E"});
    HabitsMenuBarView item(*habits, store, false);
    OnStrip strip(&item);
    // Five habits are stored, and the strip shows the first three.
    ASSERT_EQ(item.buttons().size(), 3);
    EXPECT_EQ(habitNames(item.visibleHabits()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(item.buttons().first()->size(), QSize(36, 17));
    saveHabitMoodPicture(&strip.window, "trackers-habits-item");

    // A tick redraws its own button; every button stays the widget it was (a rebuilt strip would drop a
    // second click landing meanwhile, and costs a widget per habit at every mark).
    const QList<HabitStripButton*> before = item.buttons();
    // A guarded pointer turns null when its button is deleted. Comparing addresses alone could
    // miss a new button made at the old one's place in memory.
    QList<QPointer<HabitStripButton>> watched(before.cbegin(), before.cend());
    QTest::mouseClick(item.buttons().first(), Qt::LeftButton);
    EXPECT_TRUE(habits->isCompletedToday(habits->habits().first()));
    settle();
    EXPECT_TRUE(item.buttons().first()->isDone());
    EXPECT_EQ(item.buttons(), before);
    for (const QPointer<HabitStripButton>& button : std::as_const(watched))
        EXPECT_FALSE(button.isNull());
    EXPECT_FALSE(item.buttons().at(1)->isDone());

    // Hide on complete: a ticked habit stays two seconds, then the next ones move up.
    trackerSettings::habitsHideOnComplete.set(store, true);
    // Switching the setting on hides A at once, as its tick came earlier and left no deadline. The
    // first button is therefore B by now, and this tick keeps B on the strip for 2000 ms.
    QTest::mouseClick(item.buttons().first(), Qt::LeftButton);
    settle();
    EXPECT_EQ(habitNames(item.visibleHabits()), (QStringList{"B", "C", "D"})) << "A was ticked before the switch";
    queue.advance(1999ms);
    EXPECT_EQ(habitNames(item.visibleHabits()), (QStringList{"B", "C", "D"}));
    // The two seconds are over: B leaves, and E fills the third place.
    queue.advance(1ms);
    settle();
    EXPECT_EQ(habitNames(item.visibleHabits()), (QStringList{"C", "D", "E"}));
    ASSERT_EQ(item.buttons().size(), 3);
    EXPECT_EQ(item.buttons().first()->habit().name, QStringLiteral("C"));
    EXPECT_EQ(item.buttons().first(), watched.at(2).data()) << "C moved up as the same button";
    // Buttons are reused, so their order in the list could differ from their order on screen; this
    // checks the one on screen.
    EXPECT_LT(item.buttons().first()->x(), item.buttons().at(1)->x());

    // Collapsed: the heart and done/shown of what the strip would show.
    trackerSettings::habitsCollapsed.set(store, true);
    EXPECT_TRUE(item.buttons().isEmpty());
    // The strip would show C, D and E, none of them done. With hiding off again it would show A, B
    // and C, of which A and B are done, hence 2/3 below.
    EXPECT_EQ(item.countText()->text(), QStringLiteral("0/3"));
    trackerSettings::habitsHideOnComplete.set(store, false);
    EXPECT_EQ(item.countText()->text(), QStringLiteral("2/3"));
    saveHabitMoodPicture(&strip.window, "trackers-habits-item-collapsed");

    // The scale sizes symbols and text; the preview draws at 1.
    store.setTessarineMenuBarScale(2);
    // Symbols are 17 wide at scale 1, so 34 at scale 2. The preview is made after the scale was
    // raised and still draws at 17.
    EXPECT_EQ(item.heart()->size(), QSize(34, 34));
    HabitsMenuBarView preview(*habits, store, true);
    EXPECT_EQ(preview.heart()->size(), QSize(17, 17));
    // A preview takes no right-clicks, so it has no monitor for them.
    EXPECT_EQ(preview.rightClickMonitor(), nullptr);
}

// Names the user typed, or another program wrote, are shown as their characters by every tool tip of
// the habits and mood items and their popovers, as the toolkit shows a tool tip: read as rich text when
// it looks like markup. Escaped by hand, "&" showed as "&amp;"; read as markup, "<table>" cut a name.
TEST_F(HabitMoodViewsTest, EveryToolTipShowsNamesAsTheirCharacters)
{
    // The first name has an ampersand but does not look like markup, the second has something like
    // a tag as well. Escaping each name blindly would spoil the first, and not escaping at all
    // would spoil the second.
    const QStringList names = {QStringLiteral("Walk & stretch"), QStringLiteral("Fix <table> layout & footer")};
    auto habits = makeHabits(names);
    auto mood = makeMood();
    for (const QString& name : names)
        mood->addMood(name, QStringLiteral("face.smiling"));
    // The chosen mood gives the strip item its "Mood: " tool tip, which is checked last.
    mood->selectMood(named(*mood, names.first()));
    HabitsMenuBarView habitsItem(*habits, store, false);
    MoodMenuBarView moodItem(*mood, scale(), false);
    HabitsWidgetView habitsView(*habits, store, true);
    MoodWidgetView moodView(*mood, scale());

    QStringList shown;
    for (QWidget* root : std::initializer_list<QWidget*>{&habitsItem, &moodItem, &habitsView, &moodView}) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        // The search returns only descendants, and the strip items carry tool tips of their own.
        widgets.prepend(root);
        for (const QWidget* widget : widgets) {
            if (!widget->toolTip().isEmpty())
                shown.append(shownToolTip(widget->toolTip()));
        }
    }
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("&amp;"))) << text.toStdString();
    for (const QString& name : names) {
        // One tool tip must be exactly the name. Finding the name inside a longer text would not
        // be enough.
        EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [&](const QString& text) { return text == name; }))
            << "no tool tip shows " << name.toStdString() << ":\n"
            << shown.join(u'\n').toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Mood: ") + names.first())) << shown.join(u'\n').toStdString();
}

TEST_F(HabitMoodViewsTest, HabitsRightClickOpensAndClosesTheLiveSizedPopover)
{
    auto habits = makeHabits({"A", "B", "C"});
    HabitsMenuBarView item(*habits, store, false);
    OnStrip strip(&item);

    rightClick(strip.other);
    EXPECT_FALSE(item.showPopover()) << "a right-click elsewhere is not the item's";

    // The click lands on a habit's button, where a left click would tick it. It must open the
    // popover and leave the habit as it was.
    rightClick(item.buttons().at(1));
    ASSERT_TRUE(item.showPopover());
    EXPECT_FALSE(habits->isCompletedToday(habits->habits().at(1))) << "the right-click is swallowed";
    strip::StripPopover* popover = item.anchor()->popover();
    ASSERT_NE(popover, nullptr);
    // Three habits make 60 + 3 × 40 = 180. Up to six habits the content is the view itself; with
    // more it is a scroll area around the view.
    EXPECT_EQ(popover->contentSize(), QSize(228, 180));
    auto* content = qobject_cast<HabitsWidgetView*>(popover->content());
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->showAllHabits());

    // Ticking in the popover sorts the done habit last; the item follows.
    clickHabit(content->rows(), 0);
    settle();
    // The content is asked for again after the change and not kept from before, as the popover may
    // have been given another one.
    content = qobject_cast<HabitsWidgetView*>(item.anchor()->popover()->content());
    // The popover lists what is still to do first, so A goes to the end. The strip keeps the
    // list's order, and A stays its first button.
    EXPECT_EQ(habitNames(content->visibleHabits()), (QStringList{"B", "C", "A"}));
    EXPECT_TRUE(item.buttons().first()->isDone());
    saveHabitMoodPicture(item.anchor()->popover(), "trackers-habits-popover");

    // More habits: the open popover grows, and scrolls from seven on.
    for (const char* name : {"D", "E", "F", "G"})
        habits->addHabit(QString::fromLatin1(name), QStringLiteral("star.fill"));
    settle();
    EXPECT_EQ(item.anchor()->popover()->contentSize(), QSize(228, 300));
    EXPECT_NE(qobject_cast<QScrollArea*>(item.anchor()->popover()->content()), nullptr);

    // A right-click on the item while it is open ends with it closed.
    rightClick(&item, item.buttons().first()->geometry().center());
    settle();
    EXPECT_FALSE(item.showPopover());
    EXPECT_EQ(item.anchor()->popover(), nullptr);
    rightClick(&item);
    EXPECT_TRUE(item.showPopover());
    // Closed from its own side, the popover has to tell the item. Otherwise the item would think
    // it still open and the next click would seem to do nothing.
    item.anchor()->popover()->close();
    EXPECT_FALSE(item.showPopover());
}

TEST_F(HabitMoodViewsTest, ALongHabitNameKeepsTheViewItsWidth)
{
    const QString name = QStringLiteral("Read twenty pages of the book on the shelf before going to bed");
    auto habits = makeHabits({"Walk", name});
    HabitsWidgetView view(*habits, store, true);
    // 228 is the width the popover gives this view. The long name must not push the row beyond it.
    view.resize(228, 200);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(view.rows()->rows().size(), 2);
    // The row's right edge is mapped to the view's coordinates before it is compared with the
    // view's width.
    EXPECT_LE(view.rows()->mapTo(&view, view.rows()->rowRect(1).topRight()).x(), view.width());
    saveHabitMoodPicture(&view, "trackers-habits-long-name");
}

TEST_F(HabitMoodViewsTest, HabitsFullViewInBothModes)
{
    auto empty = makeHabits({});
    // The manager answered the stored empty list with its default habits, so they are taken away
    // after the start.
    empty->setHabits({});
    HabitsWidgetView none(*empty, store, true);
    // Asked relative to the view, because a view that was not shown reports none of its children
    // as visible.
    EXPECT_TRUE(none.emptyText()->isVisibleTo(&none));
    EXPECT_TRUE(none.rows()->rows().isEmpty());

    auto habits = makeHabits({"A", "B", "C"});
    habits->toggleHabitToday(habits->habits().at(1));
    // The two modes side by side. With true, as in the popover, all habits are listed with the
    // done ones last; with false the list keeps its order and follows the hide-on-complete
    // setting.
    HabitsWidgetView all(*habits, store, true);
    HabitsWidgetView filtered(*habits, store, false);
    EXPECT_EQ(habitNames(all.visibleHabits()), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(habitNames(filtered.visibleHabits()), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(all.emptyText()->isVisibleTo(&all));
    ASSERT_EQ(all.rows()->rows().size(), 3);
    EXPECT_TRUE(all.rows()->rows().at(2).done);
    all.resize(228, 200);
    saveHabitMoodPicture(&all, "trackers-habits-view");

    trackerSettings::habitsHideOnComplete.set(store, true);
    EXPECT_EQ(habitNames(filtered.visibleHabits()), (QStringList{"A", "C"}))
        << "done on an earlier run, no window left";
    filtered.resize(228, 200);
    // The click needs laid-out rows, so the view is shown before it.
    filtered.show();
    QCoreApplication::processEvents();
    clickHabit(filtered.rows(), 0);
    settle();
    // A was ticked a moment ago and is still within its two seconds. After 2001 ms it goes, and
    // only C is left.
    EXPECT_EQ(habitNames(filtered.visibleHabits()), (QStringList{"A", "C"}));
    queue.advance(2001ms);
    settle();
    EXPECT_EQ(habitNames(filtered.visibleHabits()), QStringList{"C"});
    EXPECT_EQ(filtered.rows()->rows().size(), 1);
}

// A habits list stored by another program can hold thousands: the dashboard shows every habit's line
// in one list widget, and a tick changes that habit's line only.
TEST_F(HabitMoodViewsTest, TheDashboardShowsEveryOneOfThousandsOfHabits)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names.append(QStringLiteral("Habit %1").arg(i));
    auto habits = makeHabits(names);
    HabitsDashboardView dashboard(*habits);
    dashboard.resize(560, 600);
    dashboard.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dashboard.rows()->trends().size(), 3000);
    EXPECT_EQ(dashboard.rows()->trends().last().habit.name, "Habit 2999");
    EXPECT_LT(dashboard.findChildren<QWidget*>().size(), 40) << "lines are drawn, not made";

    // The spies begin after the dashboard is filled, so they see only what the tick does.
    QSignalSpy changed(dashboard.rows()->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(dashboard.rows()->model(), &QAbstractItemModel::modelReset);
    habits->toggleHabitToday(habits->habits().last());
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of the signal are the first and last changed cells. Both on row 2999
    // means that one line alone is drawn again.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 2999);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 2999);
    EXPECT_EQ(reset.count(), 0);
    // One day of the last fourteen is 7.14 percent, shown without the fraction.
    EXPECT_EQ(habitPercentText(dashboard.rows()->trends().last().rate), QStringLiteral("7%"));
}

// The user's own habits are all in the popover however many there are: one list widget draws them,
// the last of thousands is scrolled to and ticked by pointer and by keyboard, a tick touches its own
// row only, and a screen reader reads each row's name and tick.
TEST_F(HabitMoodViewsTest, EveryOneOfThousandsOfHabitsIsTickedFromThePopover)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names.append(QStringLiteral("Habit %1").arg(i));
    auto habits = makeHabits(names);
    HabitsMenuBarView item(*habits, store, false);
    OnStrip strip(&item);
    rightClick(item.buttons().first());
    settle();
    ASSERT_NE(item.anchor()->popover(), nullptr);
    // With this many habits the popover holds a scroll area, and the view has to be fetched from
    // inside it.
    auto* scroll = qobject_cast<QScrollArea*>(item.anchor()->popover()->content());
    ASSERT_NE(scroll, nullptr);
    auto* view = qobject_cast<HabitsWidgetView*>(scroll->widget());
    ASSERT_NE(view, nullptr);
    HabitRowList* list = view->rows();
    ASSERT_EQ(list->rows().size(), 3000);
    EXPECT_LT(view->findChildren<QWidget*>().size(), 20) << "rows are drawn, not made";

    // All four signals are watched, since a list that was rebuilt or reordered would show up in
    // one of the other three even if the data signal came too.
    QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
    const Habit last = list->rows().last().habit;
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    // The outer scroll area does the scrolling, so a row's position depends on where the list now
    // lies in that area's viewport. The whole row has to be inside, not just a part.
    const auto inView = [&](int row) {
        const QRect shown = list->rowRect(row).translated(list->mapTo(scroll->viewport(), QPoint()));
        return scroll->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(inView(2999)) << "scrolled into view";
    // Done habits go last, and this one is last already. It keeps its row when ticked, so only a
    // data change is expected and no insertion or removal.
    clickHabit(list, 2999);
    settle();
    EXPECT_TRUE(habits->isCompletedToday(last));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 2999);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 2999);
    EXPECT_EQ(reset.count() + inserted.count() + removed.count(), 0);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(access, nullptr);
    // One unticked row and one ticked row, so a fixed answer for the tick could not pass for both.
    for (const int row : {0, 2999}) {
        QAccessibleInterface* cell = access->child(row);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->text(QAccessible::Name), list->rows().at(row).habit.name);
        EXPECT_TRUE(cell->state().checkable);
        // The state is a bit-field, so it is turned into a bool before it is compared with the
        // row's flag.
        EXPECT_EQ(bool(cell->state().checked), list->rows().at(row).done) << row;
    }

    // By keyboard: Home and End go to the first and last habit and bring each into view; Space and
    // Return tick it.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    settle();
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(inView(0));
    // Proves that Home really scrolled: the first and the last row do not fit in the viewport
    // together.
    EXPECT_FALSE(inView(2999));
    QTest::keyClick(list, Qt::Key_End);
    settle();
    EXPECT_EQ(list->currentIndex().row(), 2999);
    EXPECT_TRUE(inView(2999));
    // The pointer had ticked this habit, so Space unticks it and Return ticks it again. Each key
    // has to make a change of its own. With no habit done the list is in stored order, so the
    // habit is still on the last row.
    QTest::keyClick(list, Qt::Key_Space);
    settle();
    EXPECT_FALSE(habits->isCompletedToday(last));
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_TRUE(habits->isCompletedToday(last));
    saveHabitMoodPicture(item.anchor()->popover(), "trackers-habits-popover-thousands");
}

TEST_F(HabitMoodViewsTest, MoodItemAndItsPopover)
{
    auto mood = makeMood();
    MoodMenuBarView item(*mood, scale(), false);
    OnStrip strip(&item);
    // The tool tip and the neutral face stand for "no mood chosen yet"; the face is a symbol, not
    // one of the mood images.
    EXPECT_EQ(item.toolTip(), QStringLiteral("Mood \u2013 click to select"));
    EXPECT_EQ(item.icon()->mood().icon, QStringLiteral("face.smiling"));
    EXPECT_FALSE(item.icon()->isDrawingImage());
    saveHabitMoodPicture(&strip.window, "trackers-mood-item");

    QTest::mouseClick(&item, Qt::LeftButton);
    ASSERT_TRUE(item.showPopover());
    ASSERT_NE(item.anchor()->popover(), nullptr);
    EXPECT_EQ(item.anchor()->popover()->contentSize(), QSize(414, 140));
    MoodWidgetView* content = item.popoverContent();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->buttons().size(), 5);
    settle();
    // One row, with the padding kept clear on both sides of it.
    const QRect first = content->buttons().first()->geometry();
    const QRect last = content->buttons().last()->geometry();
    EXPECT_EQ(first.top(), last.top());
    EXPECT_GE(first.left(), 12);
    // A QRect's right edge is its last pixel, one less than left plus width. The last pixel of a
    // view is width - 1, and 12 more are kept clear before it.
    EXPECT_LE(last.right(), content->width() - 1 - 12);

    const QList<MoodButton*> moodButtons = content->buttons();
    // Notices if the button is deleted while the selection moves; the list comparison below checks
    // that the order is the same as well.
    const QPointer<MoodButton> clicked = moodButtons.at(1);
    QTest::mouseClick(content->buttons().at(1), Qt::LeftButton);
    settle();
    EXPECT_TRUE(item.showPopover()) << "logging a mood keeps the popover open";
    EXPECT_TRUE(content->buttons().at(1)->isSelected());
    EXPECT_FALSE(clicked.isNull()) << "the selection moves; the buttons stay";
    EXPECT_EQ(content->buttons(), moodButtons);
    EXPECT_EQ(item.icon()->mood().icon, QStringLiteral("GoodMood"));
    EXPECT_TRUE(item.icon()->isDrawingImage());
    EXPECT_EQ(item.toolTip(), QStringLiteral("Mood: Good"));
    QTest::mouseClick(content->buttons().at(4), Qt::LeftButton);
    settle();
    EXPECT_TRUE(content->buttons().at(4)->isSelected());
    EXPECT_FALSE(content->buttons().at(1)->isSelected());
    EXPECT_EQ(content->buttons(), moodButtons);
    // Each choice is a check-in of its own. The second one does not replace the first, although
    // both fall on the same day.
    EXPECT_EQ(mood->moodEntries().size(), 2);
    saveHabitMoodPicture(item.anchor()->popover(), "trackers-mood-popover");

    // The size stays while open; a second click on the item closes it.
    mood->addMood(QStringLiteral("Calm"), QStringLiteral("leaf.fill"));
    settle();
    // The sixth mood gets its button at once, but the popover keeps the size it opened with. Only
    // the next opening takes the wider 494, which is 80 more for the added mood.
    EXPECT_EQ(item.anchor()->popover()->contentSize(), QSize(414, 140));
    EXPECT_EQ(item.popoverContent()->buttons().size(), 6);
    QTest::mouseClick(&item, Qt::LeftButton);
    settle();
    EXPECT_FALSE(item.showPopover());
    EXPECT_EQ(item.anchor()->popover(), nullptr);
    QTest::mouseClick(&item, Qt::LeftButton);
    EXPECT_EQ(item.anchor()->popover()->contentSize(), QSize(494, 140));
    item.anchor()->popover()->close();

    // A name is text: no markup reaches the tooltip.
    Mood marked = named(*mood, "Calm");
    marked.name = QStringLiteral("<b>Calm</b>");
    mood->updateMood(marked);
    // The selection goes by the mood's id, and the tool tip shows the changed name with its angle
    // brackets as text.
    mood->selectMood(marked);
    EXPECT_EQ(shownToolTip(item.toolTip()), QStringLiteral("Mood: <b>Calm</b>"));
}

TEST_F(HabitMoodViewsTest, MoodIconsFallBackAndScale)
{
    auto mood = makeMood();
    Mood good = named(*mood, "Good");
    MoodIconView view(good, QSize(18, 18), 2.0);
    // Mood pictures are drawn on a worker and show once there.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.isDrawingImage(); }));
    // An image keeps to the frame it is given, whatever the scale. The symbol further down does
    // not.
    EXPECT_EQ(view.size(), QSize(18, 18));
    good.customIconPath = home.file("gone.png");
    view.setMood(good);
    // The file does not exist, so the view goes on to the image that belongs to the mood's icon
    // name.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.isDrawingImage(); }))
        << "a missing picture falls back to the mood image";
    // Here the icon is a symbol name, so with the picture missing the symbol is drawn and not an
    // image. The filled variant is drawn as the plain one.
    const Mood symbol{QUuid::createUuid(), "S", "face.smiling.fill", home.file("gone.png")};
    view.setMood(symbol);
    EXPECT_FALSE(view.isDrawingImage());
    EXPECT_EQ(moodSymbolName(symbol), QStringLiteral("face.smiling"));
    EXPECT_EQ(view.size(), QSize(34, 34)) << "a symbol at scale 2 is 34 wide, larger than its frame";

    // A real picture, also in the icon format, is drawn in its own colours.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // A plain red square makes the check simple: if the picture were tinted like a symbol, its
    // pixel would not be red any more.
    for (const char* format : {"png", "icns"}) {
        const QString path = home.file(QStringLiteral("pic.") + format);
        ASSERT_TRUE(red.save(path, format)) << format;
        // A new id and a new path for each format, so the view cannot go on showing the previous
        // picture.
        view.setMood(Mood{QUuid::createUuid(), "P", "circle", path});
        // Decoded on a worker; the view takes it when it comes.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.isDrawingImage(); }, 30000)) << format;
        EXPECT_EQ(moodImage(view.mood()).pixelColor(4, 4), QColor(Qt::red)) << format;
    }

    // Made before the scale changes and still 17 afterwards, while the real item made at scale 2
    // is 34.
    MoodMenuBarView preview(*mood, scale(), true);
    store.setTessarineMenuBarScale(2);
    MoodMenuBarView item(*mood, scale(), false);
    EXPECT_EQ(preview.icon()->symbolSize(), 17);
    EXPECT_EQ(item.icon()->symbolSize(), 34);
}

// A mood whose own picture is damaged (a picture cut short): its popover opens at once with the mood's
// stand-in, and the picture is decoded once, on a worker, not again at every opening.
TEST_F(HabitMoodViewsTest, ADamagedMoodPictureIsDecodedOnceNotAtEveryOpening)
{
    // A large screenshot cut off half way, as a copy that stopped leaves it: its header reads, and its
    // decode fails only after half the rows.
    QFile whole(tessarine::testing::pageScreenshot());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString damaged = home.file(QStringLiteral("Pictures/calm.png"));
    // The temporary home has no such folder yet, and opening the file for writing does not create
    // one.
    QDir().mkpath(QFileInfo(damaged).path());
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    // Closed before any view reads it, so that all the bytes written are in the file.
    cut.close();

    auto mood = makeMood();
    Mood good = named(*mood, "Good");
    good.customIconPath = damaged;
    mood->updateMood(good);
    MoodMenuBarView item(*mood, scale(), false);
    OnStrip strip(&item);
    // The counter belongs to the whole process, so earlier tests may have raised it. Only the
    // difference from here on means something.
    const quint64 before = strip::pictureDecodesBegun();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        QTest::mouseClick(&item, Qt::LeftButton);
        ASSERT_TRUE(item.showPopover());
        ASSERT_NE(item.popoverContent(), nullptr);
        // Waiting for the cache to be idle makes the count final. A decode still to come would
        // otherwise slip past the check below.
        ASSERT_TRUE(tessarine::testing::waitUntil([] { return !strip::PictureCache::shared().isBusy(); }, 60000));
        settle();
        MoodIconView* icon = nullptr;
        for (MoodIconView* view : item.popoverContent()->findChildren<MoodIconView*>()) {
            // Found by the mood's id, so the test does not depend on where the button stands in
            // the popover.
            if (view->mood().id == good.id)
                icon = view;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isDrawingImage()) << "the mood's own image stands in";
        // The same number at all three openings: the failed decode is remembered, and the second
        // and third opening do not try the file again.
        EXPECT_EQ(strip::pictureDecodesBegun(), before + 1) << "read once, at the first opening";
        // The second click closes the popover, so the next round is a true new opening.
        QTest::mouseClick(&item, Qt::LeftButton);
        settle();
    }
}

// --- Dashboards -------------------------------------------------------------------------------------------

TEST_F(HabitMoodViewsTest, HabitsDashboardCardsAndTrends)
{
    auto habits = makeHabits({"A", "B", "C"});
    HabitCompletions completions;
    const QList<Habit> list = habits->habits();
    // Ten days, every other one from today back to 18 days ago. The last fourteen days are 0 to 13
    // days ago and hold seven of them: 0, 2, 4, 6, 8, 10 and 12.
    for (int n = 0; n < 20; n += 2)
        completions[list.at(0).id].append(dayKey(clock.now().addDays(-n).date())); // 7 of the last 14
    // Today is stored twice for A. Counted twice it would make 8 of 14, or 57 percent, where the
    // trend must say 50.
    completions[list.at(0).id].append(dayKey(clock.now().date()));                 // repeated
    for (int n = 0; n < 14; ++n)
        completions[list.at(1).id].append(dayKey(clock.now().addDays(-n).date()));
    habits->setCompletions(completions);

    HabitsDashboardView dashboard(*habits);
    EXPECT_EQ(dashboard.todayCard()->value(), QStringLiteral("2/3"));
    // C was not done today, and a streak needs every habit, so the two done ones make none.
    EXPECT_EQ(dashboard.streakCard()->value(), QStringLiteral("0"));
    const auto percent = [&](int row) { return habitPercentText(dashboard.rows()->trends().at(row).rate); };
    ASSERT_EQ(dashboard.rows()->trends().size(), 3);
    EXPECT_EQ(percent(0), QStringLiteral("50%"));
    EXPECT_EQ(percent(1), QStringLiteral("100%"));
    EXPECT_EQ(percent(2), QStringLiteral("0%"));
    dashboard.resize(560, 360);
    saveHabitMoodPicture(&dashboard, "trackers-habits-dashboard");

    habits->toggleHabitToday(list.at(2));
    EXPECT_EQ(dashboard.todayCard()->value(), QStringLiteral("3/3"));
    // Today is complete now, but C has no earlier days, so the streak is 1.
    EXPECT_EQ(dashboard.streakCard()->value(), QStringLiteral("1"));
    EXPECT_EQ(percent(2), QStringLiteral("7%"));
    // The fraction is cut off, not rounded: 13 of 14 is 92.86 percent and shows as 92. Only a full
    // fourteen days reach 100.
    const std::pair<int, const char*> rates[] = {{1, "7%"}, {13, "92%"}, {14, "100%"}, {0, "0%"}};
    for (const auto& [days, text] : rates)
        EXPECT_EQ(habitPercentText(days / 14.0), QString::fromLatin1(text));
}

// The look switched while the habits' dashboard and settings are open: their symbols are drawn again in
// the new look's colours (they used to stay white on the light look, or black on the dark one).
TEST_F(HabitMoodViewsTest, HabitSymbolsAreDrawnAgainAtASwitchOfLook)
{
    // Puts the application's palette back even when an assertion leaves the test early, as later
    // tests share the application.
    struct AppPalette {
        ~AppPalette() { QApplication::setPalette(saved); }
        QPalette saved = QApplication::palette();
    } restore;
    const auto look = [](bool dark) {
        QPalette palette(dark ? QColor(45, 45, 48) : QColor(236, 236, 236));
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(246, 246, 246));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        palette.setColor(QPalette::ButtonText, dark ? Qt::white : Qt::black);
        return palette;
    };
    // How light the drawn part of a symbol is, 0-255.
    const auto lightness = [](const QImage& image) {
        // Averages the pixels that are clearly drawn and skips those with an alpha of 40 or less.
        // Without any such pixel the answer is -1, which no real lightness can be, so "not drawn
        // yet" is not mistaken for black.
        qint64 sum = 0;
        qint64 count = 0;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QColor c = argb.pixelColor(x, y);
                if (c.alpha() > 40) {
                    sum += c.lightness();
                    ++count;
                }
            }
        }
        return count ? int(sum / count) : -1;
    };
    // Set before the views are made, so their first symbols are drawn for the light look.
    QApplication::setPalette(look(false));
    auto habits = makeHabits({"Drink water"});
    HabitsDashboardView dashboard(*habits);
    HabitsSettingsPage page(*habits, store);
    // The start of the habit's trend line, where its symbol is, drawn on nothing.
    const auto trendIcon = [&] {
        // The image is only 24 wide while the line is laid out over 300. The habit's name falls
        // outside it and does not affect the measured lightness.
        QImage image(24, HabitTrendDelegate::rowHeight(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        // Takes the palette from the list as it is now, so the same call gives the colours of
        // whichever look is set.
        option.initFrom(dashboard.rows());
        option.rect = QRect(0, 0, 300, image.height());
        dashboard.rows()->itemDelegate()->paint(&painter, option, dashboard.rows()->model()->index(0, 0));
        return image;
    };
    auto* deleteButton = page.findChild<QToolButton*>(QStringLiteral("deleteHabitButton"));
    auto* addButton = page.findChild<QPushButton*>(QStringLiteral("addHabitButton"));
    auto* picker = page.findChild<QComboBox*>(QStringLiteral("habitSymbolPicker"));
    ASSERT_NE(deleteButton, nullptr);
    ASSERT_NE(addButton, nullptr);
    ASSERT_NE(picker, nullptr);
    const auto symbols = [&] {
        return QList<int>{lightness(trendIcon()), lightness(deleteButton->icon().pixmap(16).toImage()),
                          lightness(addButton->icon().pixmap(16).toImage()),
                          lightness(picker->itemIcon(0).pixmap(16).toImage())};
    };
    // The dashboard's trend icon, the row's delete button, "Add Habit" and the symbol picker's first entry;
    // symbols are drawn on a worker, so each look is read once they all show in it.
    const auto symbolsIn = [&](bool dark) {
        QList<int> shown;
        tessarine::testing::waitUntil([&] {
            // The readings stay here after a wait that runs out, so the checks at the end can name
            // the symbol that was wrong. Dark symbols must be below 110 and light ones above 150;
            // values between count for neither.
            shown = symbols();
            return std::all_of(shown.begin(), shown.end(), [&](int v) { return v >= 0 && (dark ? v > 150 : v < 110); });
        });
        return shown;
    };
    const QList<int> light = symbolsIn(false);
    QApplication::setPalette(look(true));
    const QList<int> dark = symbolsIn(true);
    // Switching back catches a symbol that follows the first change of look but not a second one.
    QApplication::setPalette(look(false));
    const QList<int> lightAgain = symbolsIn(false);
    for (int i = 0; i < light.size(); ++i) {
        EXPECT_GE(light[i], 0) << "symbol " << i << " is drawn";
        EXPECT_LT(light[i], 110) << "symbol " << i << ": dark on the light look";
        EXPECT_GT(dark[i], 150) << "symbol " << i << ": light on the dark look";
        EXPECT_LT(lightAgain[i], 110) << "symbol " << i << ": and dark again";
    }
}

// Each symbol the habit picker offers draws a picture of its own, and "Drink water" is water (the theme's
// drops), not the paint brush it once was.
TEST_F(HabitMoodViewsTest, EveryHabitSymbolOnOfferDrawsItsOwnPictureAndWaterIsADrop)
{
    EXPECT_EQ(platform::themeIconNameForSymbol(QStringLiteral("drop.fill")), QStringLiteral("raindrop"));
    EXPECT_TRUE(platform::symbolIcon(QStringLiteral("drop.fill")).name().startsWith(QLatin1String("raindrop")));
    // An unknown name draws the neutral glyph, so a preset that looks like this has no picture of
    // its own.
    const QImage neutral = platform::symbolPixmap(QStringLiteral("no.such.symbol"), 24, Qt::black).toImage();
    const QImage brush = QIcon::fromTheme(QStringLiteral("draw-watercolor")).pixmap(24).toImage();
    for (const QString& symbol : habitSymbolPresets()) {
        EXPECT_TRUE(platform::hasSymbol(symbol)) << symbol.toStdString();
        EXPECT_NE(platform::symbolPixmap(symbol, 24, Qt::black).toImage(), neutral) << symbol.toStdString();
    }
    // Drawn alike, the water symbol and the brush differ in where they put ink.
    const QImage water = platform::symbolMask(QStringLiteral("drop.fill"), 24);
    ASSERT_FALSE(water.isNull());
    int differing = 0;
    // Scaled to the size of the drop's mask so that both can be read at the same x and y.
    const QImage brushAlpha = brush.convertToFormat(QImage::Format_Alpha8).scaled(water.size());
    for (int y = 0; y < water.height(); ++y)
        for (int x = 0; x < water.width(); ++x)
            differing += (qAlpha(water.pixel(x, y)) > 64) != (qAlpha(brushAlpha.pixel(x, y)) > 64);
    // A pixel counts when one picture has ink there and the other has none. A few may differ along
    // the edges of equal shapes, so more than 40 are asked for.
    EXPECT_GT(differing, 40);
}

TEST_F(HabitMoodViewsTest, MoodDashboardShowsItsSectionsAndEmptyStates)
{
    auto mood = makeMood();
    {
        // This first dashboard lives only in its own block and is gone before the check-ins are
        // made.
        MoodDashboardView dashboard(*mood, scale());
        EXPECT_EQ(dashboard.findChildren<MoodStatRow*>().size(), 0);
        EXPECT_NE(dashboard.findChild<QLabel*>("moodNoData"), nullptr);
        EXPECT_EQ(dashboard.findChild<QLabel*>("moodCheckInTotal"), nullptr);
        // The thirty history rows and seven week columns are there without any data; only the
        // statistics and the total are left out.
        EXPECT_EQ(dashboard.findChildren<QWidget*>("moodHistoryRow").size(), 30);
        EXPECT_EQ(dashboard.findChildren<QWidget*>("moodWeekColumn").size(), 7);
    }
    mood->selectMood(named(*mood, "Good"));
    // The clock goes back one day for two check-ins on Wednesday and then returns to Thursday, 5
    // March.
    clock.advanceSeconds(-86400);
    mood->selectMood(named(*mood, "Average"));
    mood->selectMood(named(*mood, "Good"));
    clock.advanceSeconds(86400);
    MoodDashboardView dashboard(*mood, scale());
    QStringList stats;
    for (MoodStatRow* row : dashboard.findChildren<MoodStatRow*>())
        stats.append(row->label() + "=" + row->valueText());
    // Scores run from 4 for Excellent to 0 for Bad. Thursday has one Good, a mean of 3; Wednesday
    // has Average and Good, a mean of 2.5. All three together make 8 / 3 = 2.67, which rounds to
    // 3, Good.
    EXPECT_EQ(stats, (QStringList{"Most common mood=Good", "Best day=Thursday", "Average mood=Good"}));
    EXPECT_EQ(dashboard.findChild<QLabel*>("moodCheckInTotal")->text(), QStringLiteral("3 mood check-ins"));
    QStringList cards;
    for (MoodDistributionCard* card : dashboard.findChildren<MoodDistributionCard*>())
        cards.append(card->text());
    // Two of three is 66.7 percent and is cut to 66, so the shares need not add up to 100.
    EXPECT_EQ(cards, (QStringList{"2 (66%)", "1 (33%)"}));
    EXPECT_EQ(dashboard.findChild<QLabel*>("moodHistoryTitle")->text(), QStringLiteral("Mar 5, 2026"));

    // The page follows the store.
    mood->selectMood(named(*mood, "Bad"));
    // The dashboard was open during the check-in, and it may rebuild its sections a turn later.
    settle();
    EXPECT_EQ(dashboard.findChild<QLabel*>("moodCheckInTotal")->text(), QStringLiteral("4 mood check-ins"));
    dashboard.resize(640, 1500);
    saveHabitMoodPicture(&dashboard, "trackers-mood-dashboard");
}

TEST_F(HabitMoodViewsTest, MonthGridCellsAndTitle)
{
    auto mood = makeMood();
    mood->selectMood(named(*mood, "Poor"));
    MoodMonthGridView grid(MoodStatistics(*mood, clock.now()));
    EXPECT_EQ(grid.findChild<QLabel*>("moodMonthTitle")->text(), QStringLiteral("March 2026"));
    const QList<MoodMonthCell*> cells = grid.cells();
    // March 2026 has 31 days and begins on a Sunday, the first column, so no blank place comes
    // before the 1st.
    ASSERT_EQ(cells.size(), 31);
    int today = 0;
    for (MoodMonthCell* cell : cells) {
        if (!cell->isToday())
            continue;
        ++today;
        EXPECT_EQ(cell->day(), 5);
        ASSERT_TRUE(cell->mood());
        EXPECT_EQ(cell->mood()->name, QStringLiteral("Poor"));
    }
    // The loop only looks at cells marked as today, so without this count it would also pass if
    // none were.
    EXPECT_EQ(today, 1);
    grid.resize(280, 260);
    saveHabitMoodPicture(&grid, "trackers-mood-month");
}

// --- Statistics -------------------------------------------------------------------------------------------

TEST_F(HabitMoodViewsTest, MoodStatisticsTable)
{
    auto mood = makeMood();
    // The list runs from best to worst, so a mood's score is 4 minus its index in the table below.
    const QList<Mood> moods = mood->moods(); // Excellent 4 .. Bad 0
    struct Case {
        const char* name;
        QList<std::pair<int, int>> checkIns; // days ago, mood index
        const char* average;
        const char* best; // weekday, or "" for none
        QStringList distribution;
    };
    // Only days 0 to 13 count, so check-ins 14 and 20 days old give nothing. Good and Average have
    // a mean of 2.5, which rounds up to Good. Excellent on Monday and Bad today average 2, but
    // Monday is the better day. Moods with equal counts follow the mood list, not the order of the
    // check-ins.
    const Case cases[] = {
        {"none", {}, "", "", {}},
        {"only days 14 and older", {{14, 0}, {20, 4}}, "", "", {}},
        {"a half rounds up towards the top", {{0, 1}, {0, 2}}, "Good", "Thursday", {"Good 1 (50%)", "Average 1 (50%)"}},
        {"equal means: the more recent day", {{1, 1}, {0, 1}}, "Good", "Thursday", {"Good 2 (100%)"}},
        {"a better day earlier", {{0, 4}, {3, 0}}, "Average", "Monday", {"Excellent 1 (50%)", "Bad 1 (50%)"}},
        {"ties keep the list order",
         {{2, 3}, {2, 1}, {2, 2}},
         "Average",
         "Tuesday",
         {"Good 1 (33%)", "Average 1 (33%)", "Poor 1 (33%)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<MoodEntry> entries;
        for (const auto& [daysAgo, index] : c.checkIns)
            entries.append(
                {QUuid::createUuid(), platform::referenceSeconds(clock.now().addDays(-daysAgo)), moods.at(index).id});
        // Replaces all the entries, so no case sees those of the one before.
        mood->setMoodEntries(entries);
        const MoodStatistics statistics(*mood, clock.now());
        // No average gives an empty name, which is how the table writes it.
        EXPECT_EQ(statistics.averageMood() ? statistics.averageMood()->name : QString(),
                  QString::fromLatin1(c.average));
        EXPECT_EQ(statistics.bestDay() ? statistics.bestDay()->second : QString(), QString::fromLatin1(c.best));
        QStringList distribution;
        for (const MoodDistributionPair& pair : statistics.moodDistribution())
            distribution.append(QStringLiteral("%1 %2").arg(
                pair.mood.name, MoodDistributionCard::countText(pair.count, statistics.totalCheckIns())));
        EXPECT_EQ(distribution, c.distribution);
    }
    // A mood that left the list scores the middle.
    const MoodStatistics statistics(*mood, clock.now());
    // Its id is in no list, so it gets 2, the middle of 0 to 4, and pulls an average neither up
    // nor down.
    EXPECT_EQ(statistics.moodScore(Mood{QUuid::createUuid(), "x", "y", std::nullopt}), 2);
    EXPECT_EQ(statistics.moodScore(moods.first()), 4);
}

TEST_F(HabitMoodViewsTest, MonthDaysAcrossAMonthStartAndAZoneChange)
{
    auto mood = makeMood();
    const Mood good = named(*mood, "Good");
    const Mood bad = named(*mood, "Bad");
    // The blanks are the places before the 1st in a week that starts on Sunday: 6 for a month that
    // begins on a Saturday, 4 for February 2024, which begins on a Thursday and has a leap day.
    struct Case {
        QDate today;
        int blanks;
        int days;
    };
    // March 2026 starts on a Sunday, August 2026 on a Saturday, February 2026 on a Sunday (28 days).
    const Case cases[] = {{{2026, 3, 1}, 0, 31},
                          {{2026, 8, 31}, 6, 31},
                          {{2026, 2, 14}, 0, 28},
                          {{2024, 2, 29}, 4, 29}};
    for (const Case& c : cases) {
        const QList<MoodGridDay> places = MoodStatistics(*mood, QDateTime(c.today, QTime(9, 0))).monthDays();
        ASSERT_EQ(places.size(), c.blanks + c.days) << c.today.toString().toStdString();
        // Where there are blanks, the last of them has no day number. With none, index 0 is the
        // 1st itself and the check passes by its second half.
        EXPECT_FALSE(places.at(std::max(c.blanks - 1, 0)).day && c.blanks > 0);
        EXPECT_EQ(places.at(c.blanks).day, 1);
        // Day d sits at blanks + d - 1. For 31 August that is 6 + 31 - 1 = 36, the last of 37
        // places.
        EXPECT_TRUE(places.at(c.blanks + c.today.day() - 1).isToday);
    }

    // Late evening of the last day of March in New York is already April in London.
    clock.set(QDateTime(QDate(2026, 3, 31), QTime(21, 0)));
    // Bad twice and Good once, so Bad is the day's mood by count, though Good is higher in the
    // list.
    mood->selectMood(bad);
    mood->selectMood(good);
    mood->selectMood(bad);
    // The clock holds an instant, which the zone change reads anew.
    clock.set(QDateTime(QDate(2026, 3, 31), QTime(22, 0)).toUTC());
    const QList<MoodGridDay> march = MoodStatistics(*mood, clock.now()).monthDays();
    EXPECT_EQ(march.last().mood->name, QStringLiteral("Bad"));
    EXPECT_TRUE(march.last().isToday);
    // Ends with the test and gives the zone back before the fixture's own guard does.
    tessarine::testing::LocalZoneGuard london("Europe/London");
    const MoodStatistics april(*mood, clock.now());
    const QList<MoodGridDay> places = april.monthDays();
    EXPECT_EQ(places.size(), 3 + 30); // April 2026 starts on a Wednesday
    // Three blanks for Sunday to Tuesday, so index 3 is 1 April. The check-ins moved to that day
    // with the zone, since they are stored as instants and not as days.
    EXPECT_EQ(places.at(3).mood->name, QStringLiteral("Bad"));
    EXPECT_TRUE(places.at(3).isToday);
    // One day back is 31 March, which has no check-ins left when read in London.
    EXPECT_EQ(april.moodDay(1).date, QStringLiteral("2026-03-31"));
    EXPECT_TRUE(april.moodDay(1).entries.isEmpty());

    // A tie goes to the mood earlier in the list.
    const QList<MoodCheckIn> tie = {{QDateTime(), bad}, {QDateTime(), good}};
    EXPECT_EQ(dominantMood(tie, mood->moods())->name, QStringLiteral("Good"));
    // A mood that is no longer in the list cannot be the day's mood, so the answer is none.
    EXPECT_FALSE(dominantMood({{QDateTime(), Mood{QUuid::createUuid(), "gone", "", std::nullopt}}}, mood->moods()));
}

TEST_F(HabitMoodViewsTest, DatesFollowTheLocale)
{
    EXPECT_EQ(formatDayKeyAsMediumDate(QStringLiteral("2026-01-05")), QStringLiteral("Jan 5, 2026"));
    // Text that is no day is shown as it stands, so a damaged key does not leave a blank title.
    EXPECT_EQ(formatDayKeyAsMediumDate(QStringLiteral("not a day")), QStringLiteral("not a day"));
    EXPECT_EQ(monthTitle(QDate(2026, 3, 9)), QStringLiteral("March 2026"));
    // Compared with the locale's own short time and not with fixed text, as the exact characters
    // around AM depend on the locale data.
    EXPECT_EQ(checkInTimeText(QDateTime(QDate(2026, 3, 5), QTime(9, 5))),
              QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
}

// --- Settings ---------------------------------------------------------------------------------------------

TEST_F(HabitMoodViewsTest, HabitsSettingsPageEditsTheStore)
{
    auto habits = makeHabits({});
    habits->setHabits({});
    HabitsSettingsPage section(*habits, store);
    section.resize(520, 600);
    // Shown for real, because the checks below ask whether widgets are visible on screen and the
    // name field needs the focus for typing.
    section.show();
    EXPECT_TRUE(section.emptyText()->isVisible());

    QTest::mouseClick(section.findChild<QPushButton*>("addHabitButton"), Qt::LeftButton);
    ASSERT_EQ(habits->habits().size(), 1);
    EXPECT_EQ(habits->habits().first().name, QStringLiteral("New habit"));
    EXPECT_EQ(habits->habits().first().icon, QStringLiteral("circle"));
    ASSERT_EQ(section.rows().size(), 1);
    HabitSettingsRow* row = section.rows().first();

    // Every keystroke is stored, untrimmed; the row keeps its field.
    QLineEdit* name = row->nameField();
    name->setFocus();
    name->selectAll();
    // Blanks at either end are kept while typing. Trimming at each keystroke would make it
    // impossible to type a space between two words.
    QTest::keyClicks(name, QStringLiteral(" Run "));
    EXPECT_EQ(habits->habits().first().name, QStringLiteral(" Run "));
    // The same row object as before: a row rebuilt at each stored keystroke would take the field
    // and its cursor away from the user.
    EXPECT_EQ(section.rows().first(), row);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    // Editing may leave the name empty, though adding a habit with a blank name does nothing. The
    // user has to be able to clear the field before typing a new name.
    EXPECT_EQ(habits->habits().first().name, QString());

    // A preset from the menu.
    HabitSFSymbolPicker* picker = row->picker();
    EXPECT_EQ(picker->count(), 17);
    picker->setCurrentIndex(picker->findData(QStringLiteral("book.fill")));
    // Setting the index from code does not send this signal, which reports a choice by the user,
    // so the test sends it.
    emit picker->activated(picker->currentIndex());
    EXPECT_EQ(habits->habits().first().icon, QStringLiteral("book.fill"));

    // The custom item opens the popup with the current name; Apply trims and cleans it.
    emit picker->activated(picker->findData(kCustomSymbolOption));
    CustomSymbolPopover* popover = picker->customPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->field()->text(), QStringLiteral("book.fill"));
    // The custom entry is a way into the popup and not a symbol itself, so the picker stays on the
    // habit's present symbol.
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("book.fill"));
    popover->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(popover->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(popover->isVisible()) << "nothing to apply";
    popover->field()->setText(QStringLiteral("  figure.walk\n"));
    QTest::mouseClick(popover->applyButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(habits->habits().first().icon, QStringLiteral("figure.walk"));
    // A symbol that is no preset gets an entry of its own, just before the custom one, so the
    // picker can show it as chosen.
    const QStringList expectedOptions = habitSymbolPresets() + QStringList{"figure.walk", kCustomSymbolOption};
    QStringList options;
    for (int i = 0; i < picker->count(); ++i)
        options.append(picker->itemData(i).toString());
    EXPECT_EQ(options, expectedOptions);
    // Angle brackets, the equals sign and blanks are dropped, while letters and dots stay. What
    // remains can only be a name and not markup.
    EXPECT_EQ(cleanedSymbolName(QStringLiteral(" <img src=x>heart.fill ")), QStringLiteral("imgsrcxheart.fill"));

    // Escape cancels the popup and keeps the symbol.
    emit picker->activated(picker->findData(kCustomSymbolOption));
    QTest::keyClick(picker->customPopover()->field(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(habits->habits().first().icon, QStringLiteral("figure.walk"));

    // Display options.
    auto* collapse = section.findChild<QCheckBox*>("habitsCollapsed");
    ASSERT_NE(collapse, nullptr);
    collapse->click();
    EXPECT_TRUE(trackerSettings::habitsCollapsed.get(store));
    auto* count = section.findChild<QSpinBox*>("habitsWidgetCount");
    // Twelve is above the limit, so 10 is stored and the label beside the field shows 10 as well.
    count->setValue(12);
    EXPECT_EQ(trackerSettings::habitsWidgetCount.get(store), 10);
    EXPECT_EQ(section.findChild<QLabel*>("habitsWidgetCountValue")->text(), QStringLiteral("10"));
    saveHabitMoodPicture(&section, "trackers-habits-settings");

    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(habits->habits().isEmpty());
    EXPECT_TRUE(section.rows().isEmpty());
    EXPECT_TRUE(section.emptyText()->isVisible());
}

TEST_F(HabitMoodViewsTest, MoodSettingsPageAndItsIconPicker)
{
    auto mood = makeMood();
    MoodSettingsPage section(*mood, scale());
    QStringList chosen;
    std::function<void(const QString&)> pending;
    // Keeps the callback instead of opening a dialog, so the test decides when the file arrives
    // and can change the mood before that.
    section.setFileChooser([&](QWidget*, std::function<void(const QString&)> done) { pending = std::move(done); });
    section.resize(520, 600);
    section.show();
    ASSERT_EQ(section.rows().size(), 5);
    MoodSettingsRow* good = section.rows().at(1);
    EXPECT_FALSE(good->useDefaultIconButton()->isVisibleTo(good));

    QTest::mouseClick(section.findChild<QPushButton*>("addMoodButton"), Qt::LeftButton);
    EXPECT_EQ(mood->moods().last().name, QStringLiteral("New Mood"));
    EXPECT_EQ(mood->moods().last().icon, QStringLiteral("face.smiling"));

    // The rows are fetched again because the added mood may have made the page build them anew.
    good = section.rows().at(1);
    good->nameField()->setFocus();
    good->nameField()->selectAll();
    QTest::keyClicks(good->nameField(), QStringLiteral("Fine"));
    EXPECT_EQ(mood->moods().at(1).name, QStringLiteral("Fine"));
    EXPECT_EQ(section.rows().at(1), good);

    // The picker: title, Escape cancels.
    QTest::mouseClick(good->iconButton(), Qt::LeftButton);
    ASSERT_TRUE(section.showIconPicker());
    ASSERT_NE(section.picker(), nullptr);
    EXPECT_EQ(section.picker()->title()->text(), QStringLiteral("Icon for Fine"));
    EXPECT_EQ(section.picker()->assetButtons().size(), 5);
    saveHabitMoodPicture(section.picker(), "trackers-mood-icon-picker");
    QTest::keyClick(section.picker()->cancelButton(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(section.showIconPicker());
    EXPECT_FALSE(section.iconPickerMood());

    // A picture file: copied, recorded, the way back shown; the picker closes.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString picture = home.file("Pictures/me.png");
    ASSERT_TRUE(image.save(picture));
    QTest::mouseClick(good->iconButton(), Qt::LeftButton);
    QTest::mouseClick(section.picker()->chooseImageButton(), Qt::LeftButton);
    // The chooser was asked, but no file has been given yet, so the mood still has no picture.
    ASSERT_TRUE(pending);
    // A rename while the file dialog is up survives the picture's arrival.
    Mood renamed = mood->moods().at(1);
    renamed.name = QStringLiteral("Great");
    // The picker was opened when the mood was called "Fine". The arriving picture must be added to
    // the mood as it is now; writing back the copy from then would undo this rename.
    mood->updateMood(renamed);
    pending(picture);
    // Copied on a worker.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !mood->isCopyingIcon(); }, 30000));
    settle();
    EXPECT_EQ(mood->moods().at(1).name, QStringLiteral("Great"));
    ASSERT_TRUE(mood->moods().at(1).customIconPath);
    EXPECT_TRUE(QFile::exists(*mood->moods().at(1).customIconPath));
    EXPECT_FALSE(section.showIconPicker());
    EXPECT_TRUE(section.rows().at(1)->useDefaultIconButton()->isVisibleTo(section.rows().at(1)));

    // An image from the picker clears the picture from the record; the file stays.
    const QString copy = *mood->moods().at(1).customIconPath;
    QTest::mouseClick(section.rows().at(1)->iconButton(), Qt::LeftButton);
    // The fifth image belongs to Bad. Choosing it replaces the icon name and clears the picture's
    // path in one step.
    QTest::mouseClick(section.picker()->assetButtons().at(4), Qt::LeftButton);
    settle();
    EXPECT_EQ(mood->moods().at(1).icon, QStringLiteral("BadMood"));
    EXPECT_FALSE(mood->moods().at(1).customIconPath);
    // Only the record forgets the picture. The copied file is left on disk.
    EXPECT_TRUE(QFile::exists(copy));
    saveHabitMoodPicture(&section, "trackers-mood-settings");

    // Delete takes the mood and its check-ins at once.
    mood->selectMood(mood->moods().at(1));
    QTest::mouseClick(section.rows().at(1)->deleteButton(), Qt::LeftButton);
    settle();
    // Five at the start, one added and one deleted.
    EXPECT_EQ(mood->moods().size(), 5);
    EXPECT_TRUE(mood->moodEntries().isEmpty());
    EXPECT_EQ(section.rows().size(), 5);
}

TEST_F(HabitMoodViewsTest, TheFileDialogAsksForMoodPictures)
{
    const QString pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
    // Makes sure the folder lies in the temporary home before it is created, so the test cannot
    // write to the user's own.
    ASSERT_TRUE(pictures.startsWith(home.path()));
    // The folder has to exist for the dialog to start in it.
    QDir().mkpath(pictures);
    QWidget parent;
    QFileDialog* dialog = makeMoodIconDialog(&parent);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Mood Icon"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog->nameFilters().first().contains(QStringLiteral("*.icns")));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(pictures).absolutePath());
    EXPECT_FALSE(dialog->isModal());
    // Deleting it here also takes it off its parent, so the parent does not delete it a second
    // time.
    delete dialog;
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
