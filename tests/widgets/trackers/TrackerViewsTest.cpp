/*
 * Builds the strip items, the full views and the countdown popover on real timer managers and
 * checks both directions: what they show after a setting or a timer changes, and what a click or a
 * key does to the timer. Views are reached through accessors for their child widgets, and settings
 * go through the one store that the managers share. Showing a view first matters, because
 * visibility, geometry and clicks depend on it. The tests of the time text's width and of the
 * minutes parser need no timer at all. Some tests also save pictures to the build directory, which
 * no check reads.
 */
#include "TrackersFixture.h"

#include "strip/MenuBarTimeText.h"
#include "strip/PopoverAnchor.h"
#include "widgets/trackers/MinutesField.h"
#include "widgets/trackers/PomodoroCycleRow.h"
#include "widgets/trackers/PomodoroMenuBarView.h"
#include "widgets/trackers/PomodoroWidgetView.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/TimerWidgetView.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QAction>
#include <QLabel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

namespace tessarine::widgets::trackers::testing {
namespace {

// The outcome of saving is not looked at, so a picture that cannot be written does not fail a
// test.
void savePicture(QWidget* widget, const char* name)
{
    widget->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// Shows a strip view the way the strip gives it its colours: light text on the dark strip.
template <typename View>
void showOnStrip(View& view)
{
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, Qt::white);
    view.setPalette(palette);
    view.setAutoFillBackground(true);
    view.show();
    // Lets the pending show and layout work run, so that the child positions used for clicks are
    // final.
    QCoreApplication::processEvents();
}

QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    // A section heading is also a separator in Qt, but one that carries text. Only a separator
    // without text becomes "--", so headings stay readable in the expected lists.
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("--") : action->text());
    return texts;
}

TEST(MenuBarTimeText, TheTemplateFollowsTheShapeOfTheText)
{
    // Times with one or two colons keep their shape, with every digit turned into an 8. An empty
    // text or a lone colon falls back to 88:88. Any other text gives one 8 for each character, at
    // least four and at most ten: "1:2:3:4" has seven characters and gives seven, "12" gives four.
    const std::pair<const char*, const char*> cases[] = {
        {"25:00", "88:88"},
        {"4:05", "8:88"},
        {"1:00:00", "8:88:88"},
        {"120:00:00", "888:88:88"},
        {"", "88:88"},
        {":", "88:88"},
        {"12", "8888"},
        {"123456", "888888"},
        {"123456789012", "8888888888"},
        {"1:2:3:4", "8888888"},
        {":05", "8888"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(strip::menuBarTimeTemplate(QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
}

TEST(MenuBarTimeText, KeepsItsWidthWhileTheDigitsChange)
{
    strip::MenuBarTimeText text(QStringLiteral("25:00"));
    QFont font = text.font();
    font.setPixelSize(13);
    text.setFont(font);
    // The later texts have the same shape as 25:00 and so must ask for the same size, or the strip
    // would shift as the seconds pass.
    const QSize wide = text.sizeHint();
    for (const char* later : {"11:11", "24:59", "10:00"}) {
        text.setText(QString::fromLatin1(later));
        EXPECT_EQ(text.sizeHint(), wide) << later;
    }
    // One digit fewer is another shape, and here the width may shrink.
    text.setText(QStringLiteral("9:59"));
    EXPECT_LT(text.sizeHint().width(), wide.width());
    font.setPixelSize(26);
    text.setFont(font);
    EXPECT_GT(text.sizeHint().height(), wide.height());
    // What was measured in the smaller font is measured again in the larger one.
    text.setText(QStringLiteral("25:00"));
    // The pixel size doubled from 13 to 26, so the width should about double. Asking for more than
    // one and a half times leaves room for rounding, yet still fails if the old measure of 25:00
    // is used again.
    EXPECT_GT(text.sizeHint().width(), wide.width() * 3 / 2);
}

// Every digit of a time text shows whole, in every font installed here (among them fonts whose "8" is not
// the widest digit and fonts whose "0" overhangs its advance) and at the strip's and the hover's sizes:
// drawn at its own width, the text keeps all the ink it has when drawn with room to spare.
TEST(MenuBarTimeText, NoDigitLosesItsEdgeInAnyInstalledFont)
{
    // The ink a widget draws (its text only, no background), as the sum of alpha.
    const auto ink = [](QWidget& widget, int width) {
        widget.resize(width, widget.sizeHint().height());
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The empty flags leave out the window background and the child widgets, so that only what
        // the widget itself paints adds to the sum.
        widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    QStringList clipped;
    int drawn = 0;
    for (const QString& family : QFontDatabase::families()) {
        // Scalable families that list the Symbol writing system are passed over, since they may
        // draw signs in place of digits.
        if (QFontDatabase::isSmoothlyScalable(family)
            && QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol))
            continue;
        for (const int pixels : {13, 15, 20, 26}) {
            for (const char* shown : {"0:00", "9:59", "59:59", "25:00", "20:00", "1:59:59", "44:44"}) {
                strip::MenuBarTimeText text(QString::fromLatin1(shown));
                QFont font(family);
                font.setPixelSize(pixels);
                text.setFont(font);
                const int width = text.sizeHint().width();
                const qint64 within = ink(text, width);
                // Same text and height with 60 pixels to spare: an edge cut off at the narrow
                // width shows up as less ink there than here.
                const qint64 roomy = ink(text, width + 60);
                ++drawn;
                if (within < roomy)
                    clipped << QStringLiteral("%1 %2px \"%3\"").arg(family).arg(pixels).arg(QString::fromLatin1(shown));
            }
        }
    }
    // Guards against passing because hardly any font was there. Each family gives 4 sizes times 7
    // texts, or 28 drawings, so at least four families must have been drawn.
    EXPECT_GT(drawn, 100);
    // Collected rather than checked one by one, so that a single run names every font, size and
    // text that was cut.
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
}

// With proportional digits a text can outgrow the last width while keeping its shape: it grows with it.
TEST(MenuBarTimeText, ATextWiderThanItsTemplateWidensTheWidget)
{
    strip::MenuBarTimeText text(QStringLiteral("1:11"));
    QFont font(QStringLiteral("URW Gothic"));
    font.setPixelSize(13);
    text.setFont(font);
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // The row takes exactly the size its layout asks for, so the text gets more width only if it
    // reports its new size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(&text);
    row.show();
    QCoreApplication::processEvents();
    for (const char* later : {"4:44", "0:00", "5:55"}) {
        text.setText(QString::fromLatin1(later));
        // A changed size hint reaches the layout through a posted event, so the width is right
        // only after this.
        QCoreApplication::processEvents();
        EXPECT_GE(text.width(), text.sizeHint().width()) << later;
    }
    // The layout made the row the parent of this text, which lives on the stack. The row is
    // destroyed first and would delete its children, so the text is taken out before that.
    text.setParent(nullptr);
}

class TrackerViewsTest : public TrackersTest {};

TEST_F(TrackerViewsTest, FocusTimerStripItemShowsWhatTheSettingsAskAndStartsOnAClick)
{
    auto pomodoro = makePomodoro();
    PomodoroMenuBarView item(*pomodoro, store, false);
    // A child counts as visible only while its parents are shown, so the checks below would say
    // nothing about the settings without this.
    showOnStrip(item);
    EXPECT_TRUE(item.icon()->isVisible());
    EXPECT_EQ(item.timeText()->text(), QStringLiteral("25:00"));
    EXPECT_TRUE(item.timeText()->isVisible());
    EXPECT_FALSE(item.cycleRow()->isVisible());
    EXPECT_FALSE(item.playButton()->isVisible());
    savePicture(&item, "trackers-pomodoro-item");

    // The click lands on a child widget, yet it must start the timer as a click on the item itself
    // does.
    QTest::mouseClick(item.timeText(), Qt::LeftButton);
    EXPECT_TRUE(pomodoro->isRunning());
    // The gap between the icon and the time takes the click too.
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(item.icon()->geometry().right() + 2, item.height() / 2));
    EXPECT_FALSE(pomodoro->isRunning());

    // With the fill bar on, the time follows its own switch and the marks appear as asked.
    trackerSettings::pomodoroShowFillBar.set(store, true);
    trackerSettings::pomodoroShowTime.set(store, false);
    // The change is visible without a turn of the event loop, so the item answers the setting
    // within the call that writes it.
    EXPECT_TRUE(item.cycleRow()->isVisible());
    EXPECT_FALSE(item.timeText()->isVisible());
    EXPECT_EQ(item.cycleRow()->fillBar()->size(), QSize(40, 6));
    trackerSettings::pomodoroShowCompletedCycles.set(store, true);
    trackerSettings::pomodoroShowRemainingCycles.set(store, true);
    trackerSettings::pomodoroDailyCycleCount.set(store, 8);
    for (int i = 0; i < 3; ++i)
        pomodoro->recordCompletedCycle();
    EXPECT_EQ(item.cycleRow()->completedMarks()->count(), 0) << "cycles since start, not today's";
    // The goal of 8 less the 3 cycles recorded today leaves 5. The completed marks go by another
    // count, which these recordings do not raise.
    EXPECT_EQ(item.cycleRow()->remainingMarksView()->count(), 5);
    trackerSettings::pomodoroShowTime.set(store, true);
    QCoreApplication::processEvents();
    savePicture(&item, "trackers-pomodoro-item-fillbar");

    // The play button becomes the only control.
    trackerSettings::pomodoroShowPlayButton.set(store, true);
    QTest::mouseClick(item.icon(), Qt::LeftButton);
    EXPECT_FALSE(pomodoro->isRunning());
    QTest::mouseClick(item.playButton(), Qt::LeftButton);
    EXPECT_TRUE(pomodoro->isRunning());
    // The name of the symbol is kept as a property, so the icon can be checked without comparing
    // pixels.
    EXPECT_EQ(item.playButton()->property("symbol").toString(), QStringLiteral("pause.circle"));
    QTest::mouseClick(item.playButton(), Qt::LeftButton);
    EXPECT_FALSE(pomodoro->isRunning());
}

TEST_F(TrackerViewsTest, RemainingMarksCountTheGoalLeftAtLeastOneNeverBelowZero)
{
    // A goal below one counts as one, and the result never falls below zero, so 11 cycles of 8
    // leave 0. A negative count for today is subtracted as it stands: 3 - (-2) = 5.
    struct Case {
        qint64 goal, today, marks;
    } cases[] = {{8, 3, 5}, {8, 8, 0}, {8, 11, 0}, {0, 0, 1}, {-4, 0, 1}, {3, -2, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PomodoroCycleRow::remainingMarks(c.goal, c.today), c.marks) << c.goal << "/" << c.today;
    // 5 minus the lowest value does not fit in 64 bits, so the result is held at the largest value
    // instead of wrapping round.
    EXPECT_EQ(PomodoroCycleRow::remainingMarks(5, std::numeric_limits<qint64>::min()),
              std::numeric_limits<qint64>::max());
}

TEST_F(TrackerViewsTest, BothStripItemsDrawAtTheStripsScaleAndAtOneInThePreview)
{
    auto pomodoro = makePomodoro();
    auto timer = makeTimer();
    trackerSettings::pomodoroShowPlayButton.set(store, true);
    for (double scale : {1.0, 2.0, 3.0}) {
        store.setTessarineMenuBarScale(scale);
        for (bool preview : {false, true}) {
            // The preview keeps its size whatever the strip's scale: at 3.0 the strip's symbol is
            // 51 pixels and the preview's stays at 17.
            const double k = preview ? 1.0 : scale;
            const QSize symbol(int(17 * k), int(17 * k));
            PomodoroMenuBarView focus(*pomodoro, store, preview);
            TimerMenuBarView countdown(*timer, store, preview);
            EXPECT_EQ(focus.icon()->size(), symbol) << scale << preview;
            EXPECT_EQ(focus.playButton()->size(), symbol) << scale << preview;
            EXPECT_EQ(countdown.icon()->size(), symbol) << scale << preview;
            EXPECT_EQ(focus.timeText()->font().pixelSize(), int(13 * k)) << scale << preview;
            EXPECT_EQ(countdown.timeText()->font().pixelSize(), int(13 * k)) << scale << preview;
        }
    }
    // A change of scale reaches an item that is already shown.
    PomodoroMenuBarView shown(*pomodoro, store, false);
    store.setTessarineMenuBarScale(1.5);
    // 13 times 1.5 is 19.5 and must round up to 20. The scales in the loop are whole numbers, so
    // the int() there cuts nothing off and does not show the rounding.
    EXPECT_EQ(shown.timeText()->font().pixelSize(), 20);
}

TEST_F(TrackerViewsTest, FocusTimerStripItemInThePreviewIgnoresClicksButNotTheLengthEdits)
{
    auto pomodoro = makePomodoro();
    // This item is never clicked, but it has to exist: the full length comes back through a strip
    // item, and the next test shows that a preview alone does not bring it.
    PomodoroMenuBarView strip(*pomodoro, store, false);
    PomodoroMenuBarView preview(*pomodoro, store, true);
    showOnStrip(strip);
    showOnStrip(preview);

    QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.rect().center());
    EXPECT_FALSE(pomodoro->isRunning());

    // Pausing part-way and then changing the rhythm brings back the full length.
    pomodoro->start();
    pomodoro->tick();
    pomodoro->pause();
    EXPECT_EQ(pomodoro->timeRemaining(), 1499);
    // Even a setting that leaves the work length as it is reloads a stopped timer, here from 1499
    // back to 1500 s.
    trackerSettings::pomodoroLongBreakAfterCycles.set(store, 6);
    EXPECT_EQ(pomodoro->timeRemaining(), 1500);
}

TEST_F(TrackerViewsTest, ThePreviewAloneLeavesAStoppedTimerWhereItIs)
{
    auto pomodoro = makePomodoro();
    PomodoroMenuBarView preview(*pomodoro, store, true);
    pomodoro->start();
    // 754 ticks of the 1500 s leave 746, far from both the old and the new full length, so a
    // reload of either would be noticed.
    for (int i = 0; i < 754; ++i)
        pomodoro->tick();
    pomodoro->pause();
    trackerSettings::pomodoroWorkMinutes.set(store, 30);
    EXPECT_EQ(pomodoro->timeRemaining(), 746);
}

TEST_F(TrackerViewsTest, TheContextMenuSetsThePhaseAndResetsAlsoInThePreview)
{
    auto pomodoro = makePomodoro();
    PomodoroMenuBarView preview(*pomodoro, store, true);
    showOnStrip(preview);
    // The call returns while the menu is open, so the test can go through its entries and trigger
    // them itself.
    QMenu* menu = preview.openContextMenu(preview.mapToGlobal(QPoint(2, 2)));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(menu), (QStringList{"Set to", "Work", "Break", "Long break", "--", "Reset"}));
    EXPECT_TRUE(menu->actions().at(0)->isSeparator()) << "a section heading";
    // The heading takes index 0, so index 3 is "Long break", whose 30 minutes are 1800 s.
    menu->actions().at(3)->trigger();
    EXPECT_TRUE(pomodoro->isLongBreak());
    EXPECT_EQ(pomodoro->timeRemaining(), 1800);
    menu->close();

    pomodoro->start();
    pomodoro->tick();
    QMenu* again = preview.openContextMenu(preview.mapToGlobal(QPoint(2, 2)));
    // The reset restores the length of the current phase. After the switch above that is the long
    // break, and the timer does not go back to work.
    again->actions().last()->trigger();
    EXPECT_FALSE(pomodoro->isRunning());
    EXPECT_EQ(pomodoro->timeRemaining(), 1800);
    again->close();
}

TEST_F(TrackerViewsTest, TheFillBarFollowsTheFractionInTheLengthOfATick)
{
    trackerSettings::pomodoroWorkMinutes.set(store, 1);
    trackerSettings::pomodoroShowFillBar.set(store, true);
    auto pomodoro = makePomodoro();
    PomodoroWidgetView view(*pomodoro, store);
    view.resize(360, 200);
    view.show();
    QCoreApplication::processEvents();
    PomodoroFillBarView* bar = view.cycleRow()->fillBar();
    EXPECT_DOUBLE_EQ(bar->shownFraction(), 1.0);
    EXPECT_EQ(bar->phaseColor(), store.pomodoroWorkTintColor());
    pomodoro->start();
    // Six of 60 seconds gone leaves 54 / 60 = 0.9 as the target.
    for (int i = 0; i < 6; ++i)
        pomodoro->tick();
    EXPECT_TRUE(bar->isAnimating());
    EXPECT_DOUBLE_EQ(bar->targetFraction(), 0.9);
    // No events have run since the ticks, so the bar is still on its way and shows more than its
    // target.
    EXPECT_GT(bar->shownFraction(), 0.9);
    pomodoro->switchToLongBreak();
    EXPECT_EQ(bar->phaseColor(), store.pomodoroLongBreakTintColor());

    // A long phase moves a short bar by less than a pixel a second: no animation to wake the program.
    trackerSettings::pomodoroWorkMinutes.set(store, 25);
    // Made after the length was put back to 25 minutes, so that this manager begins with a phase
    // of 1500 s.
    auto longPhase = makePomodoro();
    PomodoroMenuBarView item(*longPhase, store, false);
    showOnStrip(item);
    longPhase->start();
    longPhase->tick();
    EXPECT_FALSE(item.cycleRow()->fillBar()->isAnimating());
    // The strip's bar is 40 pixels wide, so one tick of 1500 moves it by less than 0.03 pixels.
    // The new fraction is therefore taken over at once.
    EXPECT_DOUBLE_EQ(item.cycleRow()->fillBar()->shownFraction(), 1499.0 / 1500.0);
}

TEST_F(TrackerViewsTest, FocusTimerFullViewShowsTimeResetAndPhaseAndStartsOnAClick)
{
    auto pomodoro = makePomodoro();
    PomodoroWidgetView view(*pomodoro, store);
    view.resize(320, 220);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("25:00"));
    EXPECT_FALSE(view.playButton()->isVisible());
    EXPECT_TRUE(view.resetButton()->isVisible());
    EXPECT_EQ(view.phaseLabel()->text(), QStringLiteral("Focus time"));
    EXPECT_FALSE(view.cycleRow()->isVisible());
    savePicture(&view, "trackers-pomodoro-view");

    // The label must pass the click on, so that the whole surface of the view starts and pauses
    // the timer.
    QTest::mouseClick(view.phaseLabel(), Qt::LeftButton);
    EXPECT_TRUE(pomodoro->isRunning());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(pomodoro->isRunning());

    trackerSettings::pomodoroShowPlayButton.set(store, true);
    EXPECT_EQ(view.playButton()->text(), QStringLiteral("Start"));
    // The same corner that paused the timer a moment ago does nothing once the play button is
    // shown, as only one control may be active.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(pomodoro->isRunning());
    QTest::mouseClick(view.playButton(), Qt::LeftButton);
    EXPECT_TRUE(pomodoro->isRunning());
    EXPECT_EQ(view.playButton()->text(), QStringLiteral("Pause"));

    // Phase changes made elsewhere show at once.
    pomodoro->switchToBreak();
    EXPECT_EQ(view.phaseLabel()->text(), QStringLiteral("Break time"));
    pomodoro->switchToLongBreak();
    EXPECT_EQ(view.phaseLabel()->text(), QStringLiteral("Long break"));
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("30:00"));

    // A length edit while paused part-way loads the full length; while running it waits.
    pomodoro->start();
    pomodoro->tick();
    // The timer is running, so the edit leaves the time at 29:59. The next edit comes while it is
    // paused and loads its 15 minutes straight away.
    trackerSettings::pomodoroLongBreakMinutes.set(store, 20);
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("29:59"));
    pomodoro->pause();
    trackerSettings::pomodoroLongBreakMinutes.set(store, 15);
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("15:00"));

    trackerSettings::pomodoroShowFillBar.set(store, true);
    trackerSettings::pomodoroShowTime.set(store, false);
    EXPECT_FALSE(view.timeLabel()->isVisible());
    EXPECT_TRUE(view.cycleRow()->isVisible());
}

TEST_F(TrackerViewsTest, CountdownStripItemSizesAndClicksInTheStripAndThePreview)
{
    auto timer = makeTimer();
    store.setTessarineMenuBarScale(2);
    TimerMenuBarView strip(*timer, store, false);
    TimerMenuBarView preview(*timer, store, true);
    showOnStrip(strip);
    showOnStrip(preview);
    EXPECT_EQ(preview.timeText()->text(), QStringLiteral("5:00"));
    savePicture(&strip, "trackers-timer-item-scale2");

    // Clicks act on the real countdown in the preview as well.
    QTest::mouseClick(&preview, Qt::LeftButton, {}, preview.rect().center());
    // Unlike the focus timer's preview, which ignores clicks, this one shares the countdown with
    // the strip: one item starts it and the other pauses it.
    EXPECT_TRUE(timer->isRunning());
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.rect().center());
    EXPECT_FALSE(timer->isRunning());

    // The alarm: a click on the item stops it, seen or not; then, with nothing left to count, a click
    // does nothing.
    timer->start();
    // 300 ticks bring 5 minutes to zero and one more ends the countdown. settle() is still needed,
    // because that last tick only queues the alarm.
    for (int i = 0; i < 301; ++i)
        timer->tick();
    settle();
    ASSERT_TRUE(timer->isAlarmActive());
    EXPECT_EQ(strip.toolTip(), QStringLiteral("Click to stop the alarm"));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.rect().center());
    EXPECT_FALSE(timer->isAlarmActive());
    EXPECT_EQ(alerts.waiting(), 0);
    EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
    EXPECT_TRUE(strip.toolTip().isEmpty());
    // The first click only silenced the alarm. This one would be a start, which a finished
    // countdown refuses until a length is loaded.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.rect().center());
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(strip.timeText()->text(), QStringLiteral("0:00"));

    // From an hour on the strip shows hours.
    timer->setDuration(90);
    EXPECT_EQ(strip.timeText()->text(), QStringLiteral("1:30:00"));
}

TEST_F(TrackerViewsTest, TheCountdownPopoverOffersTheLengthPresetsAndReset)
{
    auto timer = makeTimer();
    TimerMenuBarView item(*timer, store, false);
    showOnStrip(item);
    QTest::mouseClick(&item, Qt::RightButton, {}, item.rect().center());
    ASSERT_TRUE(item.showPopover());
    strip::StripPopover* popover = item.anchor()->popover();
    // The popover must be a separate window owned by the anchor; the content is checked on its
    // own, since its accessors reach the buttons and the field.
    ASSERT_NE(popover, nullptr);
    TimerPopoverContent* content = item.popoverContent();
    ASSERT_NE(content, nullptr);
    EXPECT_GE(popover->width(), 200);
    EXPECT_GE(popover->height(), 180);
    // The field opens with the loaded length in minutes, 300 s / 60 = 5, and not with whatever was
    // typed last.
    EXPECT_EQ(content->customField()->value(), 5);
    QStringList presets;
    for (QPushButton* button : content->presetButtons())
        presets.append(button->text());
    EXPECT_EQ(presets, (QStringList{"1m", "5m", "10m", "15m", "20m", "25m", "30m", "45m", "60m"}));
    // Everything fits inside the popover.
    for (QPushButton* button :
         content->presetButtons() + QList<QPushButton*>{content->resetButton(), content->setButton()})
        EXPECT_TRUE(content->rect().contains(QRect(button->mapTo(content, QPoint(0, 0)), button->size())))
            << button->text().toStdString();
    QCoreApplication::processEvents();
    savePicture(popover, "trackers-timer-popover");

    // A second right click while it is open changes nothing: still one popover.
    item.rightClick();
    EXPECT_EQ(item.anchor()->popover(), popover);

    // Typed text that is not a number keeps the last valid value; Set with 0 sets one minute.
    QTest::keyClicks(content->customField(), QStringLiteral("x"));
    EXPECT_EQ(content->customField()->value(), 5);
    content->customField()->clear();
    // The field accepts 0 as a number, and setDuration() raises it to one minute, hence the 60 s
    // below.
    QTest::keyClicks(content->customField(), QStringLiteral("0"));
    QTest::mouseClick(content->setButton(), Qt::LeftButton);
    EXPECT_EQ(timer->targetSeconds(), 60);
    EXPECT_EQ(timer->secondsRemaining(), 60);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(item.showPopover());
    // The flag drops as soon as the popover closes, but the anchor lets go of it only on a later
    // turn. Each reopening below waits for that too.
    settle();
    EXPECT_EQ(item.anchor()->popover(), nullptr);

    // A preset while counting stops the countdown, loads its length and closes the popover.
    timer->start();
    item.rightClick();
    EXPECT_EQ(item.popoverContent()->customField()->value(), 1);
    // Index 2 is the "10m" preset, so 600 s are loaded and the countdown stops.
    QTest::mouseClick(item.popoverContent()->presetButtons().at(2), Qt::LeftButton);
    EXPECT_EQ(timer->secondsRemaining(), 600);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(item.showPopover());
    settle();

    // Reset reloads the length and closes; a value typed but not set is gone at the next opening.
    timer->start();
    timer->tick();
    item.rightClick();
    QTest::keyClicks(item.popoverContent()->customField(), QStringLiteral("7"));
    // The typed 7 was never set, so the reset goes back to the 600 s loaded by the preset, and the
    // next opening shows 10 again.
    QTest::mouseClick(item.popoverContent()->resetButton(), Qt::LeftButton);
    EXPECT_EQ(timer->secondsRemaining(), 600);
    EXPECT_FALSE(item.showPopover());
    settle();
    item.rightClick();
    EXPECT_EQ(item.popoverContent()->customField()->value(), 10);
    // Return in the field applies the typed value as Set does.
    item.popoverContent()->customField()->clear();
    QTest::keyClicks(item.popoverContent()->customField(), QStringLiteral("12"));
    QTest::keyClick(item.popoverContent()->customField(), Qt::Key_Return);
    EXPECT_EQ(timer->targetSeconds(), 720);
    EXPECT_FALSE(item.showPopover());
    settle();
    item.rightClick();
    // Closing from outside clears the flag.
    item.anchor()->popover()->close();
    EXPECT_FALSE(item.showPopover());
}

TEST_F(TrackerViewsTest, CountdownFullViewFollowsTheCountdownAndTheSoundSetting)
{
    auto timer = makeTimer();
    TimerWidgetView view(*timer, store);
    view.resize(360, 340);
    view.show();
    QCoreApplication::processEvents();
    // The full view pads the minutes to two digits, where the strip shows the same length as 5:00.
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("05:00"));
    EXPECT_EQ(view.startPauseButton()->text(), QStringLiteral("Start"));
    EXPECT_EQ(view.customMinutes(), 5);
    EXPECT_EQ(view.caption()->text(), QStringLiteral("When the timer ends, an alarm will sound until you click Stop."));
    // The caption follows the setting alone and changes within the call, with no alarm or tick
    // needed.
    trackerSettings::timerSoundEnabled.set(store, false);
    EXPECT_EQ(view.caption()->text(),
              QStringLiteral("When the timer ends, an alert appears (enable sound in Configure \u2192 Timer)."));
    savePicture(&view, "trackers-timer-view");

    // Return in the field loads the length, stopped; Start then counts down from it.
    view.customField()->clear();
    QTest::keyClicks(view.customField(), QStringLiteral("12"));
    QTest::keyClick(view.customField(), Qt::Key_Return);
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("12:00"));
    EXPECT_FALSE(timer->isRunning());
    QTest::mouseClick(view.startPauseButton(), Qt::LeftButton);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(view.startPauseButton()->text(), QStringLiteral("Pause"));

    // A preset while counting stops and loads it; 90 minutes read 90:00 here.
    QTest::mouseClick(view.presetButtons().at(8), Qt::LeftButton);
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("60:00"));
    EXPECT_FALSE(timer->isRunning());
    view.customField()->clear();
    QTest::keyClicks(view.customField(), QStringLiteral("90"));
    QTest::mouseClick(view.setButton(), Qt::LeftButton);
    // Minutes run past 59 in this view, so 90 does not turn into 1:30:00 as it does on the strip.
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("90:00"));

    // The alarm: its Stop is here too, whether or not its alert was seen; then 00:00 and Start disabled
    // until Reset.
    timer->setDuration(1);
    timer->reset();
    timer->start();
    // 60 ticks to reach zero and one more to end the countdown.
    for (int i = 0; i < 61; ++i)
        timer->tick();
    settle();
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("00:00"));
    // One button serves as Start, Pause and Stop. While the alarm is on it must stay enabled
    // although nothing is left to count, or the view could not silence it.
    EXPECT_EQ(view.startPauseButton()->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(view.startPauseButton()->isEnabled());
    QTest::mouseClick(view.startPauseButton(), Qt::LeftButton);
    EXPECT_FALSE(timer->isAlarmActive());
    EXPECT_EQ(alerts.waiting(), 0);
    EXPECT_EQ(view.startPauseButton()->text(), QStringLiteral("Start"));
    // With the alarm off and no seconds left there is nothing to start. Reset loads the one minute
    // again and with it enables the button.
    EXPECT_FALSE(view.startPauseButton()->isEnabled());
    QTest::mouseClick(view.resetButton(), Qt::LeftButton);
    EXPECT_EQ(view.timeLabel()->text(), QStringLiteral("01:00"));
    EXPECT_TRUE(view.startPauseButton()->isEnabled());
}

TEST(MinutesField, ParsesWholeNumbersInTheLocaleWithinRange)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(MinutesField::parse(QStringLiteral("12"), english), 12);
    // The group sign depends on the locale: the comma groups thousands in English and the dot does
    // so in German, so both texts mean 1500.
    EXPECT_EQ(MinutesField::parse(QStringLiteral("1,500"), english), 1500);
    EXPECT_EQ(MinutesField::parse(QStringLiteral("1.500"), german), 1500);
    // Zero passes the parser; raising it to the shortest length is left to setDuration().
    EXPECT_EQ(MinutesField::parse(QStringLiteral("0"), english), 0);
    EXPECT_EQ(MinutesField::parse(QStringLiteral("2147483647"), english), 2147483647);
    // Refused texts give no value at all instead of a clamped one: one above 2147483647 fails just
    // as twenty digits do, and "1.5" is not a whole number in the English locale.
    for (const char* bad : {"", "abc", "-5", "2147483648", "1.5", "99999999999999999999"})
        EXPECT_FALSE(MinutesField::parse(QString::fromLatin1(bad), english).has_value()) << bad;
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
