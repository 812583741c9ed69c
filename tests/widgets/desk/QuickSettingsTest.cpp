/*
 * Drives the quick controls from their stored settings up to the strip row and the settings page,
 * with in-memory doubles standing in for appearance, sleep, microphone and windows. A click or a
 * direct call reaches QuickControlActions, which queues the dark mode, sleep and microphone work
 * on a worker and applies the results through the event loop, while minimising and clutter take
 * effect within the call. QuickSettingsStore holds which controls are enabled and which cover
 * picture is used, and the views follow it. Tests therefore call waitForControls before they look
 * at queued results, and again before the doubles are changed or destroyed.
 */
#include "widgets/desk/QuickControlActions.h"
#include "widgets/desk/QuickSettingsStore.h"
#include "widgets/desk/QuickSettingsMenuBarView.h"
#include "widgets/desk/QuickSettingsWidgetView.h"
#include "strip/SymbolButton.h"
#include "support/WaitUntil.h"

#include "DeskViewsFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::desk;

namespace {

using Type = QuickSettingType;

// Doubles of the desktop: they keep the state a real desktop would.
struct FakeAppearance : AppearanceBackend {
    bool dark = false;
    int toggles = 0;
    bool isDark(const AppearanceHints&) override { return dark; }
    // Flips the same flag isDark reports, so a read queued after a toggle sees its effect. The
    // hints and the string argument have no influence on the result.
    QString toggle(const AppearanceHints&, const QString&) override
    {
        ++toggles;
        dark = !dark;
        return {};
    }
};

// Hands out ids from 7 upwards and lists those not yet released, so a test can tell a hold that
// was given back from one that leaked. An id of 0 stands for a refusal, which is why counting must
// not start there.
struct FakeSleep : SleepInhibitor {
    quint32 next = 7;
    bool refuse = false;
    QList<quint32> held;
    quint32 inhibit() override
    {
        if (refuse)
            return 0;
        held.append(next);
        return next++;
    }
    // Removes by value, so releasing an id that is not held changes nothing here and would go
    // unnoticed unless the test also checks the id the actions report.
    void release(quint32 id) override { held.removeAll(id); }
};

// Models an input source with a level and a separate mute switch. An empty state means there is no
// source; a state whose volume is empty means the source exists but its level cannot be read.
struct FakeMicrophone : MicrophoneBackend {
    std::optional<MicrophoneReading> state = MicrophoneReading{0.4, false};
    QList<std::pair<double, bool>> writes;
    std::optional<MicrophoneReading> read() override { return state; }
    // Logs the request even without a source, so an unwanted write shows up in the list. With a
    // source, the level is stored and the switch is cleared only when unmute is true; passing
    // false leaves the switch as it was and does not mute.
    void write(double volume, bool unmute) override
    {
        writes.append({volume, unmute});
        if (state) {
            state->volume = volume;
            if (unmute)
                state->muted = false;
        }
    }
};

// Writes to the list the palette and cover hooks also use, so that the order between a hook and
// the minimising can be compared. The pointer must be set before the first call, which SetUp does.
struct FakeWindows : WindowMinimiser {
    QStringList* log = nullptr;
    void minimizeAll() override { log->append(QStringLiteral("minimize")); }
};

// Shares one set of doubles and one actions object per test. The order of the members matters:
// actions refers to the doubles, defaults and hooks, so it is declared last, built after them and
// destroyed before them.
class QuickSettingsTest : public tessarine::testing::DeskViewsFixture {
protected:
    FakeAppearance appearance;
    FakeSleep sleep;
    FakeMicrophone microphone;
    FakeWindows windows;
    QStringList log;
    QuickControlHooks hooks{[this] { log.append(QStringLiteral("dismiss palette")); },
                            [this] { log.append(QStringLiteral("rebuild cover")); }};
    QuickControlActions actions{{appearance, sleep, microphone, windows}, *defaults, hooks};

    void SetUp() override { windows.log = &log; }
    // The workers hold the doubles: nothing may still be running when they go.
    void TearDown() override { waitForControls(actions); }

    // Runs the event loop until every step the controls were asked for has been applied.
    static void waitForControls(QuickControlActions& controls)
    {
        // A fatal assertion in a helper returns from the helper alone. On a timeout the failure is
        // recorded, but the calling test carries on with its next line.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controls.isBusy(); }));
    }

    // Gives an empty list both for a missing key and for a stored empty array. A test that has to
    // tell the two apart must ask defaults whether the key exists.
    QStringList storedEnabled() const
    {
        return defaults->stringArray(QuickSettingsStore::kEnabledKey).value_or(QStringList());
    }
};

TEST_F(QuickSettingsTest, EnabledSetIsReadFromItsKey)
{
    // An absent key or a value of the wrong shape falls back to all five controls, whereas a
    // stored empty array is a valid choice of none. In an array of texts, unknown names are
    // dropped and the rest come out in the fixed control order: clutter, wifi, dark mode becomes
    // dark mode, clutter.
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        QList<Type> visible;
    } cases[] = {
        {"absent",
         std::nullopt,
         {Type::darkMode, Type::preventSleep, Type::microphone, Type::closeAllWindows, Type::hideDesktopClutter}},
        {"empty array", QVariantList{}, {}},
        {"unknown text dropped",
         QVariantList{QStringLiteral("hide_desktop_clutter"), QStringLiteral("wifi"), QStringLiteral("dark_mode")},
         {Type::darkMode, Type::hideDesktopClutter}},
        {"not an array",
         QVariant(42),
         {Type::darkMode, Type::preventSleep, Type::microphone, Type::closeAllWindows, Type::hideDesktopClutter}},
        {"array of numbers",
         QVariantList{1, 2},
         {Type::darkMode, Type::preventSleep, Type::microphone, Type::closeAllWindows, Type::hideDesktopClutter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case keeps the value of one case from showing up in the next,
        // above all in the absent case.
        auto isolated = platform::UserDefaults::inMemory();
        if (c.stored)
            isolated->setObject(QuickSettingsStore::kEnabledKey, *c.stored);
        QuickSettingsStore quick(*isolated, center);
        EXPECT_EQ(quick.visibleTypes(), c.visible);
        // Reading must leave the key as it was. Neither the dropped name nor the fallback is
        // written back, and an absent key stays absent, which reads as an invalid QVariant.
        EXPECT_EQ(isolated->object(QuickSettingsStore::kEnabledKey), c.stored.value_or(QVariant()));
    }
}

TEST_F(QuickSettingsTest, SettersWriteThroughAndPostOncePerCoverChange)
{
    QuickSettingsStore quick(*defaults, center);
    int posted = 0;
    auto token =
        center.addObserver(tessarineDesktopClutterWallpaperChanged, [&](const platform::Notification&) { ++posted; });

    quick.setEnabled(Type::microphone, false);
    EXPECT_EQ(storedEnabled().size(), 4);
    EXPECT_FALSE(storedEnabled().contains(QStringLiteral("microphone")));
    QSignalSpy enabledChanged(&quick, &QuickSettingsStore::enabledTypesChanged);
    // The key is removed behind the store's back so that a write can be seen even when the set is
    // the same. Setting the current four types again emits no signal, yet the four names are back
    // in defaults.
    defaults->remove(QuickSettingsStore::kEnabledKey);
    quick.setEnabledTypes(quick.enabledTypes());
    EXPECT_EQ(enabledChanged.count(), 0);
    EXPECT_EQ(storedEnabled().size(), 4); // written although unchanged

    // The second call passes the value already set and still posts, so the count follows the calls
    // and not the differences. It is compared without running the event loop, so the notification
    // has to arrive within the setter.
    quick.setDesktopClutterCoverDesktopWidgets(true);
    quick.setDesktopClutterCoverDesktopWidgets(true);
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(defaults->boolValue(QuickSettingsStore::kCoverDesktopWidgetsKey));

    const QString picture = home.file(QStringLiteral("Pictures/cover.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    posted = 0;
    // Choosing a picture changes two settings, the bookmark and the use flag, but posts once.
    // Choosing the same picture again posts a second time.
    quick.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(picture));
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(quick.desktopClutterUseCustomWallpaper());
    EXPECT_EQ(quick.customDesktopClutterWallpaperPath(), picture);
    quick.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(picture));
    EXPECT_EQ(posted, 2);

    // A file that is not there changes nothing.
    quick.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(home.path() + QStringLiteral("/missing.png")));
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(quick.customDesktopClutterWallpaperPath(), picture);

    // Clearing twice adds two posts to the two already counted, although the second call finds
    // nothing to clear.
    quick.clearCustomDesktopClutterWallpaper();
    quick.clearCustomDesktopClutterWallpaper();
    EXPECT_EQ(posted, 4);
    // The two keys end differently: the bookmark is removed, while the flag stays stored as false.
    // The contains check is needed because boolValue alone would not tell a stored false from a
    // missing key.
    EXPECT_FALSE(defaults->contains(QuickSettingsStore::kCustomWallpaperBookmarkKey));
    EXPECT_FALSE(defaults->boolValue(QuickSettingsStore::kUseCustomWallpaperKey));
    EXPECT_TRUE(defaults->contains(QuickSettingsStore::kUseCustomWallpaperKey));

    // A stored value that is not a Bool reads as false.
    defaults->setString(QuickSettingsStore::kUseCustomWallpaperKey, QStringLiteral("yes"));
    EXPECT_FALSE(QuickSettingsStore(*defaults, center).desktopClutterUseCustomWallpaper());
}

TEST_F(QuickSettingsTest, PreventSleepHoldsOneSharedInhibition)
{
    // The first toggle takes id 7 and the next one gives it back. Both work on the one id kept by
    // the actions object, so it makes no difference which surface asked.
    actions.togglePreventSleep();
    waitForControls(actions);
    EXPECT_EQ(actions.preventSleepAssertionID(), 7u);
    EXPECT_EQ(sleep.held, QList<quint32>{7});
    actions.togglePreventSleep(); // the palette's call releases the strip's
    waitForControls(actions);
    EXPECT_EQ(actions.preventSleepAssertionID(), 0u);
    EXPECT_TRUE(sleep.held.isEmpty());
    sleep.refuse = true;
    // A refused request returns 0 and leaves the reported id at 0, so the control stays off and
    // the next toggle asks again instead of trying to release something.
    actions.togglePreventSleep();
    waitForControls(actions);
    EXPECT_EQ(actions.preventSleepAssertionID(), 0u);

    // Two clicks in quick succession act in order, each on what the one before left.
    sleep.refuse = false;
    // The first step takes id 8 and the second must find it and release it. If both decided from
    // the state at the time of the click, both would ask for a hold and one would remain.
    actions.togglePreventSleep();
    actions.togglePreventSleep();
    waitForControls(actions);
    EXPECT_EQ(actions.preventSleepAssertionID(), 0u);
    EXPECT_TRUE(sleep.held.isEmpty());
}

TEST_F(QuickSettingsTest, MicrophoneMutesToZeroAndComesBack)
{
    // Each case toggles twice. From 0.4 the first toggle writes 0 and the second brings 0.4 back
    // with unmute set. A source already silent, by level 0, by its switch or by an unreadable
    // level, is opened first: at its own level if that is above 0, as with 0.7, otherwise at 1.0.
    // Without a source nothing is written and the mute state stays unknown.
    struct Case {
        const char* name;
        std::optional<MicrophoneReading> start;
        QList<std::pair<double, bool>> writes; // after two toggles
        std::optional<bool> mutedAfterFirst;
    } cases[] = {
        {"live at 0.4", MicrophoneReading{0.4, false}, {{0.0, false}, {0.4, true}}, true},
        {"at 0 from the start", MicrophoneReading{0.0, false}, {{1.0, true}, {0.0, false}}, false},
        {"muted by its switch keeps its level", MicrophoneReading{0.7, true}, {{0.7, true}, {0.0, false}}, false},
        {"unreadable level", MicrophoneReading{std::nullopt, false}, {{1.0, true}, {0.0, false}}, false},
        {"no input source", std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMicrophone mic;
        mic.state = c.start;
        // Uses its own actions object because the remembered level lives there; a shared one would
        // carry 0.4 from the first case into the next. Being declared after mic, it is also
        // destroyed before it.
        QuickControlActions own({appearance, sleep, mic, windows}, *defaults, hooks);
        own.toggleMicrophoneMute();
        // Queued behind the toggle, so the state checked below is what the microphone reports
        // after the write.
        own.refreshStates();
        waitForControls(own);
        EXPECT_EQ(own.isMicrophoneMuted(), c.mutedAfterFirst);
        own.toggleMicrophoneMute();
        waitForControls(own);
        EXPECT_EQ(mic.writes, c.writes);
    }
}

// pactl, gsettings and the session bus can hang; a click returns at once and the strip keeps answering
// while they do, and what they report is applied when it comes.
TEST_F(QuickSettingsTest, AHungDesktopServiceNeverHoldsTheStrip)
{
    // Blocks in read until the gate has a permit. This happens on the worker, which lets the test
    // keep the service hanging while its own thread goes on.
    struct HangingMicrophone : FakeMicrophone {
        QSemaphore* gate = nullptr;
        std::optional<MicrophoneReading> read() override
        {
            gate->acquire();
            return FakeMicrophone::read();
        }
    };
    QSemaphore gate;
    HangingMicrophone mic;
    mic.gate = &gate;
    QuickControlActions own({appearance, sleep, mic, windows}, *defaults, hooks);
    QuickSettingsStore quick(*defaults, center);
    // Held by pointer so that the row can be ended before the final wait, while the actions object
    // and the doubles still exist.
    auto holder = std::make_unique<QuickSettingsMenuBarView>(quick, own, store, false);
    QuickSettingsMenuBarView& row = *holder;
    row.show();
    QTest::mouseClick(row.button(Type::microphone), Qt::LeftButton);
    QTest::mouseClick(row.button(Type::preventSleep), Qt::LeftButton);
    // Not a matter of timing: the gate starts without permits, so the read cannot finish before
    // the release further down.
    EXPECT_TRUE(own.isBusy());

    // The event loop runs on: a timer set now fires while the microphone has not answered.
    bool ticked = false;
    QTimer::singleShot(0, &row, [&] { ticked = true; });
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return ticked; }));
    // The level has to be read before it can be changed, so a blocked read means no write yet.
    EXPECT_TRUE(mic.writes.isEmpty());
    EXPECT_EQ(own.preventSleepAssertionID(), 0u) << "steps run in order: sleep waits for the microphone";

    // Gives far more permits than the one toggle needs, because the row's showing and its re-read
    // after a click read the microphone too and would otherwise block again.
    gate.release(100);
    waitForControls(own);
    EXPECT_EQ(mic.writes, (QList<std::pair<double, bool>>{{0.0, false}}));
    // The level from before the mute is kept, since the source itself now reports 0 and could not
    // tell what to go back to.
    EXPECT_EQ(own.lastMicrophoneVolume(), 0.4);
    EXPECT_EQ(own.preventSleepAssertionID(), 7u);
    // Needs a wait of its own: the row re-reads a moment after the click, so the actions can be
    // idle before the symbol has changed.
    EXPECT_TRUE(tessarine::testing::waitUntil(
        [&] { return row.button(Type::microphone)->symbol() == QStringLiteral("mic.slash.fill"); }));
    // The row's own re-reads end with it; the steps already asked for end before the doubles go.
    holder.reset();
    waitForControls(own);
}

TEST_F(QuickSettingsTest, MinimiseClosesThePaletteFirstAndClutterRebuildsTheCover)
{
    // The log is compared right after the call, without a wait: both steps run inside it, with the
    // palette dismissed before the windows are minimised.
    actions.minimizeAllWindows();
    EXPECT_EQ(log, (QStringList{QStringLiteral("dismiss palette"), QStringLiteral("minimize")}));
    log.clear();
    // The stored flag and the rebuild of the cover are both done when the call returns. The log
    // was emptied first so that the comparison sees this toggle alone.
    actions.toggleDesktopClutter();
    EXPECT_TRUE(defaults->boolValue(QuickSettingsStore::kHiddenMirrorKey));
    EXPECT_EQ(log, QStringList{QStringLiteral("rebuild cover")});
    actions.toggleDesktopClutter();
    EXPECT_FALSE(defaults->boolValue(QuickSettingsStore::kHiddenMirrorKey));
}

TEST_F(QuickSettingsTest, StripSymbolsFollowTheStates)
{
    // An empty state means not known, or no state at all for minimising. Dark mode then shows the
    // sun and the microphone its live symbol. For the microphone, on means live, the reverse of
    // what isMicrophoneMuted reports.
    struct Case {
        Type type;
        std::optional<bool> isOn;
        const char* symbol;
    } cases[] = {
        {Type::darkMode, true, "moon.fill"},
        {Type::darkMode, false, "sun.max.fill"},
        {Type::darkMode, std::nullopt, "sun.max.fill"},
        {Type::preventSleep, true, "cup.and.saucer.fill"},
        {Type::preventSleep, false, "cup.and.saucer"},
        {Type::microphone, true, "mic.fill"},
        {Type::microphone, false, "mic.slash.fill"},
        {Type::microphone, std::nullopt, "mic.fill"},
        {Type::closeAllWindows, std::nullopt, "arrow.down.right.and.arrow.up.left"},
        {Type::hideDesktopClutter, true, "eye.slash"},
        {Type::hideDesktopClutter, false, "eye"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickSettingsMenuBarView::iconName(c.type, c.isOn), QString::fromLatin1(c.symbol))
            << rawValue(c.type).toStdString();
}

TEST_F(QuickSettingsTest, StripRowReadsStatesWhenShownAndAfterClicks)
{
    QuickSettingsStore quick(*defaults, center);
    appearance.dark = true;
    microphone.state = MicrophoneReading{0.5, false};
    store.setTessarineMenuBarScale(2);

    // The preview flag keeps the row apart from the desktop and from the strip's scale: dark mode
    // is on, yet it shows the sun, and its symbol stays at 17 pixels although the scale is 2.
    QuickSettingsMenuBarView preview(quick, actions, store, true);
    preview.show();
    EXPECT_EQ(preview.button(Type::darkMode)->symbol(), QStringLiteral("sun.max.fill")); // no state read
    EXPECT_EQ(preview.button(Type::darkMode)->pixelSize(), 17);

    QuickSettingsMenuBarView row(quick, actions, store, false);
    row.show();
    waitForControls(actions);
    ASSERT_EQ(row.buttons().size(), 5);
    // The live row applies the scale: 17 times 2 gives 34.
    EXPECT_EQ(row.button(Type::darkMode)->pixelSize(), 34);
    EXPECT_EQ(row.button(Type::darkMode)->symbol(), QStringLiteral("moon.fill"));
    EXPECT_EQ(row.button(Type::microphone)->symbol(), QStringLiteral("mic.fill"));
    saveScreenshot(row, QStringLiteral("quicksettings-strip"));
    // Each control tells its title (sighted users by its tool tip, a screen reader by the name taken
    // from it), and a switch says whether it is on; minimising is an action, not a switch.
    const struct {
        Type type;
        bool isSwitch;
        bool on;
    } told[] = {{Type::darkMode, true, true},
                {Type::preventSleep, true, false},
                {Type::microphone, true, true},
                {Type::closeAllWindows, false, false},
                {Type::hideDesktopClutter, true, false}};
    for (const auto& c : told) {
        const strip::SymbolButton* button = row.button(c.type);
        EXPECT_EQ(button->toolTip(), title(c.type)) << rawValue(c.type).toStdString();
        EXPECT_EQ(button->isCheckable(), c.isSwitch) << rawValue(c.type).toStdString();
        EXPECT_EQ(button->isChecked(), c.on) << rawValue(c.type).toStdString();
    }
    {
        // Changes the states behind the first row to get a picture of the opposite symbols. The
        // refresh is queued after the sleep toggle, so it reads the hold as taken. The second
        // toggle, the removed key and the restored dark flag put things back for the checks on the
        // first row that follow.
        appearance.dark = false;
        defaults->setBool(QuickSettingsStore::kHiddenMirrorKey, true);
        QuickSettingsMenuBarView other(quick, actions, store, false);
        other.show();
        actions.togglePreventSleep();
        other.refreshStates();
        waitForControls(actions);
        actions.togglePreventSleep();
        waitForControls(actions);
        saveScreenshot(other, QStringLiteral("quicksettings-strip-other-states"));
        defaults->remove(QuickSettingsStore::kHiddenMirrorKey);
        appearance.dark = true;
    }

    // Dark mode, sleep and microphone change their symbol only at the re-read a moment later.
    QTest::mouseClick(row.button(Type::preventSleep), Qt::LeftButton);
    // Checked before the event loop runs again, so the old symbol must still be there; the new one
    // arrives with the later re-read.
    EXPECT_EQ(row.button(Type::preventSleep)->symbol(), QStringLiteral("cup.and.saucer"));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return row.button(Type::preventSleep)->symbol() == QStringLiteral("cup.and.saucer.fill");
    })) << row.button(Type::preventSleep)->symbol().toStdString();

    // Hiding the clutter shows at once; minimising changes no symbol.
    QTest::mouseClick(row.button(Type::hideDesktopClutter), Qt::LeftButton);
    EXPECT_EQ(row.button(Type::hideDesktopClutter)->symbol(), QStringLiteral("eye.slash"));
    EXPECT_TRUE(row.button(Type::hideDesktopClutter)->isChecked());
    QTest::mouseClick(row.button(Type::hideDesktopClutter), Qt::LeftButton);
    EXPECT_FALSE(row.button(Type::hideDesktopClutter)->isChecked());
    QTest::mouseClick(row.button(Type::closeAllWindows), Qt::LeftButton);
    // Uses contains, not equality, because the two clutter clicks above have already put cover
    // rebuilds into the log.
    EXPECT_TRUE(log.contains(QStringLiteral("minimize")));

    // No input source: live symbol, and a click does nothing to it.
    waitForControls(actions);
    // The worker reads this double, so the wait just before is needed: no step may still be
    // running when the state is taken away.
    microphone.state.reset();
    row.refreshStates();
    waitForControls(actions);
    EXPECT_EQ(row.button(Type::microphone)->symbol(), QStringLiteral("mic.fill"));

    // A control turned off drops its own button and comes back in its place; the others stay the
    // buttons they were, with the state they show.
    const QList<strip::SymbolButton*> five = row.buttons();
    quick.setEnabled(Type::microphone, false);
    EXPECT_EQ(row.buttons(), (QList<strip::SymbolButton*>{five[0], five[1], five[3], five[4]}));
    quick.setEnabled(Type::microphone, true);
    ASSERT_EQ(row.buttons().size(), 5);
    EXPECT_EQ(row.buttons()[2]->objectName(), rawValue(Type::microphone));
    EXPECT_EQ(row.buttons().mid(3), five.mid(3));
    // Adding a button only marks the layout as needing work. Activating it sets the positions now,
    // without which the x values compared below could be stale.
    row.layout()->activate();
    EXPECT_LT(row.buttons()[1]->x(), row.buttons()[2]->x());
    EXPECT_LT(row.buttons()[2]->x(), row.buttons()[3]->x());
    EXPECT_EQ(row.button(Type::microphone)->symbol(), QStringLiteral("mic.fill"));

    // Turning every control off leaves the placeholder, which takes no clicks.
    for (Type type : kAllQuickSettingTypes)
        quick.setEnabled(type, false);
    EXPECT_TRUE(row.buttons().isEmpty());
    ASSERT_TRUE(row.placeholder());
    EXPECT_EQ(row.placeholder()->symbol(), QStringLiteral("slider.horizontal.3"));
    EXPECT_TRUE(row.placeholder()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // One enabled control is enough to remove the placeholder, so the row holds either buttons or
    // the placeholder.
    quick.setEnabled(Type::darkMode, true);
    EXPECT_EQ(row.buttons().size(), 1);
    EXPECT_FALSE(row.placeholder());
}

TEST_F(QuickSettingsTest, PageEditsTheControlsAndTheCoverPicture)
{
    QuickSettingsStore quick(*defaults, center);
    QuickSettingsWidgetView page(quick);
    page.resize(460, 520);
    page.show();
    for (Type type : kAllQuickSettingTypes)
        EXPECT_TRUE(page.toggle(type)->isChecked()) << rawValue(type).toStdString();
    page.toggle(Type::microphone)->click();
    EXPECT_FALSE(quick.enabledTypes().contains(Type::microphone));
    EXPECT_FALSE(page.pathLabel()->isVisible());
    EXPECT_FALSE(page.clearButton()->isVisible());

    const QString picture = home.file(QStringLiteral("Pictures/a/deeply/nested/folder/for/the/cover/picture.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // Returns the open dialog instead of waiting for an answer, which lets the test act as the
    // user. Cancelling must leave no bookmark behind.
    QFileDialog* cancelled = page.chooseCustomWallpaper();
    cancelled->reject();
    settle();
    EXPECT_FALSE(quick.customDesktopClutterWallpaperBookmarkData());

    QFileDialog* dialog = page.chooseCustomWallpaper();
    EXPECT_TRUE(dialog->nameFilters().first().contains(QStringLiteral("*.png")));
    dialog->selectFile(picture);
    // QFileDialog::accept is protected, so it is called by name through the meta-object. The page
    // receives the choice only after events have run, hence the settle.
    QMetaObject::invokeMethod(dialog, "accept");
    settle();
    EXPECT_TRUE(quick.desktopClutterUseCustomWallpaper());
    EXPECT_TRUE(page.pathLabel()->isVisible());
    EXPECT_EQ(page.pathLabel()->toolTip(), picture);
    // The path is long enough to wrap at this width. The label may take three lines at most, with
    // 2 pixels to spare, and the full path stays available in the tool tip.
    EXPECT_LE(page.pathLabel()->height(), page.pathLabel()->fontMetrics().lineSpacing() * 3 + 2);
    saveScreenshot(page, QStringLiteral("quicksettings-page"));

    page.clearButton()->click();
    EXPECT_FALSE(page.pathLabel()->isVisible());
    EXPECT_FALSE(quick.desktopClutterUseCustomWallpaper());

    // A picture that is gone shows no path and no clear button.
    quick.setCustomDesktopClutterWallpaper(QUrl::fromLocalFile(picture));
    // The file is deleted after it was set, because the store ignores a picture that does not
    // exist. The stored choice then remains while its target is gone, and a newly built page has
    // to cope with that.
    QFile::remove(picture);
    QuickSettingsWidgetView reopened(quick);
    reopened.show();
    EXPECT_FALSE(reopened.pathLabel()->isVisible());
    EXPECT_FALSE(reopened.clearButton()->isVisible());
}

} // namespace
