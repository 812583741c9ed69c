// Strip-level settings: what creating the store writes and posts, the strip style seeding and
// reconciliation, clamping re-assignments and the derived colours.

#include "StoreFixture.h"

#include <cmath>

namespace tessarine::settings::testing {
namespace {

using StripStoreTest = StoreTest;

// One step of a 16-bit component is 1/65535, about 0.000015. Rounding to the nearest step loses at
// most half of that, so a whole step of tolerance also leaves room for the float arguments.
constexpr double kColourPrecision = 1.0 / 65535;

TEST_F(StripStoreTest, CreatingWithEmptyPreferencesWritesOnlyTheTwoStyleFlags)
{
    // The snapshot has to come before makeStore(), because creating the store is itself what
    // writes the two flags.
    const QVariantMap before = defaults->dictionaryRepresentation();
    auto store = makeStore();

    EXPECT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::minimal);
    EXPECT_EQ(store->tessarineBarPosition(), TessarineBarPosition::top);
    // These are the notices of the flags alone: S and W for the dock flag, then W for the notch
    // flag. The style and the position are loaded without being written, so they add nothing.
    EXPECT_EQ(posted, (QStringList{S, W, W}));
    EXPECT_EQ(changedKeys(before), (QStringList{"tessarine.dockMode", "tessarine.notchBackground"}));
    // With true as the fallback an absent key fails here, so the check passes just when false was
    // really stored.
    EXPECT_FALSE(defaults->boolValue("tessarine.dockMode", true));
    EXPECT_FALSE(defaults->boolValue("tessarine.notchBackground", true));
}

// A stored style that is spelled exactly wins over the flags. Without one the dock flag is tried
// first, then the notch flag, and minimal is what remains. The result is then fitted to the bar
// position: dock holds on the top and bottom but not on the left, and notch does not hold on the
// bottom. The two flags are rewritten to agree with the outcome.
TEST_F(StripStoreTest, StyleIsSeededFromOlderFlagsAndFittedToTheBarPosition)
{
    struct Row {
        const char* name;
        QVariantMap stored;
        TessarineStripAppearance style;
        bool dockMode;
        bool notch;
        std::optional<QString> storedStyleAfter; // none: the key stays absent
    };
    const std::vector<Row> rows = {
        {"both flags: dock wins, notch rewritten",
         {{"tessarine.dockMode", true}, {"tessarine.notchBackground", true}},
         TessarineStripAppearance::dock,
         true,
         false,
         std::nullopt},
        {"dock seeded on a left strip",
         {{"tessarine.dockMode", true}, {"tessarine.barPosition", "left"}},
         TessarineStripAppearance::minimal,
         false,
         false,
         QStringLiteral("minimal")},
        {"capitalised style is no style",
         {{"tessarine.stripAppearance", "Dock"}, {"tessarine.dockMode", true}},
         TessarineStripAppearance::dock,
         true,
         false,
         QStringLiteral("Dock")},
        {"notch only fits the top",
         {{"tessarine.stripAppearance", "notch"}, {"tessarine.barPosition", "bottom"}},
         TessarineStripAppearance::minimal,
         false,
         false,
         QStringLiteral("minimal")},
        {"stored style beats a stray flag",
         {{"tessarine.stripAppearance", "minimal"}, {"tessarine.dockMode", true}},
         TessarineStripAppearance::minimal,
         false,
         false,
         QStringLiteral("minimal")},
        {"notch flag alone",
         {{"tessarine.notchBackground", true}},
         TessarineStripAppearance::notch,
         false,
         true,
         std::nullopt},
        {"dock on the bottom",
         {{"tessarine.stripAppearance", "dock"}, {"tessarine.barPosition", "bottom"}},
         TessarineStripAppearance::dock,
         true,
         false,
         QStringLiteral("dock")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own preferences, set before makeStore(): the flags written for one
        // row would otherwise seed the style of the next.
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        auto store = makeStore();
        EXPECT_EQ(store->tessarineStripAppearance(), row.style);
        EXPECT_EQ(store->tessarineDockMode(), row.dockMode);
        EXPECT_EQ(store->tessarineNotchBackground(), row.notch);
        EXPECT_EQ(defaults->boolValue("tessarine.dockMode"), row.dockMode);
        EXPECT_EQ(defaults->boolValue("tessarine.notchBackground"), row.notch);
        // The style key is written when the stored or seeded style had to change to fit, as with
        // dock on a left strip. A seeded style that fits is not saved, so "notch flag alone"
        // leaves the key absent and "Dock" stays as it was typed.
        EXPECT_EQ(defaults->string("tessarine.stripAppearance"), row.storedStyleAfter);
    }
}

TEST_F(StripStoreTest, UnknownBarPositionLoadsTopAndKeepsItsKeyUntilAssigned)
{
    defaults->setString("tessarine.barPosition", "middle");
    auto store = makeStore();
    EXPECT_EQ(store->tessarineBarPosition(), TessarineBarPosition::top);
    EXPECT_EQ(defaults->string("tessarine.barPosition"), QStringLiteral("middle"));

    // The store already holds top, so this also shows that assigning an equal value still writes
    // the key and replaces the unknown text.
    store->setTessarineBarPosition(TessarineBarPosition::top);
    EXPECT_EQ(defaults->string("tessarine.barPosition"), QStringLiteral("top"));

    // Generic assignment of a text that names no position changes nothing.
    posted.clear();
    store->setValue(Setting::tessarineBarPosition, QStringLiteral("middle"));
    EXPECT_EQ(store->tessarineBarPosition(), TessarineBarPosition::top);
    EXPECT_EQ(defaults->string("tessarine.barPosition"), QStringLiteral("top"));
    // A rejected text stops before the write and the notices. Assigning a valid position would
    // post even if it were the current one.
    EXPECT_TRUE(posted.isEmpty());
}

// The position setter fits the style before it finishes its own write and notices. Dock has no
// place on a left strip, so one call changes the style, both flags and the position.
TEST_F(StripStoreTest, MovingADockStripToTheLeftTurnsItMinimal)
{
    defaults->setString("tessarine.stripAppearance", "dock");
    auto store = makeStore();
    ASSERT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::dock);
    // Creating the store has already posted its own notices for the flags; they are dropped so
    // that the list below holds those of the move alone.
    posted.clear();

    // Observers of either notification already see the reconciled style and flags.
    QList<std::tuple<TessarineStripAppearance, bool, bool>> seen;
    // The observer reads the store from inside the notice, while the setter is still running, so
    // it records what a listener would find at that moment.
    auto token = center.addObserver(S, [&](const platform::Notification&) {
        seen.append({store->tessarineStripAppearance(), store->tessarineDockMode(), store->tessarineNotchBackground()});
    });

    store->setTessarineBarPosition(TessarineBarPosition::left);

    EXPECT_EQ(defaults->string("tessarine.barPosition"), QStringLiteral("left"));
    EXPECT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::minimal);
    EXPECT_EQ(defaults->string("tessarine.stripAppearance"), QStringLiteral("minimal"));
    EXPECT_FALSE(store->tessarineDockMode());
    EXPECT_FALSE(store->tessarineNotchBackground());
    // Dock flag (S, W), notch flag (W), the style (S, W), then the position itself (S, W).
    EXPECT_EQ(posted, (QStringList{S, W, W, S, W, S, W}));
    // This has to be an ASSERT: last() must not be called on an empty list, which is what a move
    // without any S notice would leave.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), std::make_tuple(TessarineStripAppearance::minimal, false, false));
}

// A flag setter stores the flag and leaves the style alone, so the two may disagree while the
// store lives. The next store resolves it by the loading rules: the stored minimal wins and the
// flag goes back to false.
TEST_F(StripStoreTest, FlagsAssignedDirectlyAreNotReconciledUntilTheNextStart)
{
    defaults->setString("tessarine.stripAppearance", "minimal");
    {
        // The inner block destroys this store before the next one is created, so what carries over
        // is the preferences and not the object.
        auto store = makeStore();
        store->setTessarineDockMode(true);
        EXPECT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::minimal);
        EXPECT_TRUE(defaults->boolValue("tessarine.dockMode"));
    }
    auto next = makeStore();
    EXPECT_EQ(next->tessarineStripAppearance(), TessarineStripAppearance::minimal);
    EXPECT_FALSE(defaults->boolValue("tessarine.dockMode", true));

    // Without a stored style the same flag seeds the dock style.
    defaults->remove("tessarine.stripAppearance");
    // The previous start reset the flag to false, so it has to be set again, and the style key has
    // to be gone before the new store is created or it would win once more.
    next->setTessarineDockMode(true);
    auto seeded = makeStore();
    EXPECT_EQ(seeded->tessarineStripAppearance(), TessarineStripAppearance::dock);
}

// An assignment is clamped first, and then the same number is held, written and announced. A scale
// of 10 becomes 3 with a single W, with no separate round for the value before clamping.
TEST_F(StripStoreTest, ClampingAssignmentsStoreAndPostOnce)
{
    struct Row {
        Setting setting;
        double assigned;
        double expected;
        QStringList posts;
    };
    // The rows show the bounds: scale 1 to 3, corner radius 0 to 20, padding up to 24, and offsets
    // up to the screen's 1512 by 982 in either direction. NaN, which no comparison can place, ends
    // at the lower bound.
    const std::vector<Row> rows = {
        {Setting::tessarineMenuBarScale, 10, 3, {W}},           {Setting::tessarineMenuBarScale, 0.5, 1, {W}},
        {Setting::tessarineMenuBarScale, std::nan(""), 1, {W}}, {Setting::tessarineMenuBarScale, 2, 2, {W}},
        {Setting::tessarineOffsetY, -2000, -982, {S}},          {Setting::tessarineOffsetX, 3000, 1512, {S}},
        {Setting::tessarineOffsetX, 12.5, 12.5, {S}},           {Setting::tessarineBackgroundCornerRadius, 25, 20, {}},
        {Setting::tessarineBackgroundCornerRadius, -1, 0, {}},  {Setting::tessarineDockPadding, 30, 24, {S, W}},
        {Setting::tessarineDockPadding, 5, 5, {S, W}},
    };
    // One store serves all rows, so a row starts from the value the row before it left. The NaN
    // row finds the scale already at 1 and still has to post W.
    auto store = makeStore();
    for (const Row& row : rows) {
        const SettingSpec& spec = settingSpec(row.setting);
        SCOPED_TRACE(spec.key.toStdString() + " = " + std::to_string(row.assigned));
        posted.clear();
        store->setValue(row.setting, row.assigned);
        // The held value and the stored one are checked separately, since clamping just one of
        // them would bring back a different number at the next start.
        EXPECT_DOUBLE_EQ(store->value(row.setting).toDouble(), row.expected);
        EXPECT_DOUBLE_EQ(defaults->doubleValue(spec.key), row.expected);
        EXPECT_EQ(posted, row.posts);
    }
}

TEST_F(StripStoreTest, OffsetsFollowTheScreenAtTheMomentOfUse)
{
    // The screen has to be taken away before the store is created, because the stored offset is
    // clamped during loading. With no screen the size counts as 600 by 600, so 900 loads as 600.
    screen.reset();
    defaults->setDouble("tessarine.offsetX", 900);
    auto store = makeStore();
    EXPECT_EQ(store->mainScreenSize(), QSizeF(600, 600));
    EXPECT_DOUBLE_EQ(store->tessarineOffsetX(), 600.0);

    // A screen attached later bounds the next assignment; fractions and negatives are cut off.
    screen = QSizeF(1920.7, -5);
    // The size is asked for anew at each use: the same store that answered 600 by 600 now answers
    // with the new screen. Keeping the first answer would hold offsets to a screen that is gone.
    EXPECT_EQ(store->mainScreenSize(), QSizeF(1920, 0));
    // Fractions are cut from the screen's size and not from the offset, so 1900.5 lies within 1920
    // and is kept whole.
    store->setTessarineOffsetX(1900.5);
    EXPECT_DOUBLE_EQ(store->tessarineOffsetX(), 1900.5);
    // A height of 0 shrinks the range to the single value 0, so 40 becomes 0.
    store->setTessarineOffsetY(40);
    EXPECT_DOUBLE_EQ(store->tessarineOffsetY(), 0.0);
}

// The setter writes and posts whatever the value, while the change signal depends on a comparison
// with the value the store holds, not with the one in the preferences.
TEST_F(StripStoreTest, AssigningTheCurrentValueRewritesAndPostsButTellsNoObserver)
{
    auto store = makeStore();
    // Something else changed the key behind the store's back; the store stays the source of truth.
    defaults->setBool("tessarine.autoHide", true);
    QSignalSpy changed(store.get(), &WidgetSettingsStore::tessarineAutoHideChanged);
    posted.clear();

    // The store loaded false before the key was changed, so this is an equal assignment to it, yet
    // it has to put the stored true back to false.
    store->setTessarineAutoHide(false);

    EXPECT_FALSE(defaults->boolValue("tessarine.autoHide", true));
    EXPECT_EQ(posted, QStringList{S});
    EXPECT_EQ(changed.count(), 0);

    store->setTessarineAutoHide(true);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(StripStoreTest, NotificationsOfEachStripSetting)
{
    struct Row {
        Setting setting;
        QVariant value;
        QStringList posts;
    };
    // The rows share one store and their order matters. By the style row both flags have been set
    // to true; dock keeps its flag and clears the notch one, yet both are posted, since notices
    // follow the write and not a change. An empty list means that the setting posts nothing.
    const std::vector<Row> rows = {
        {Setting::tessarineShowBackground, false, {}},
        {Setting::tessarineBackgroundAlpha, 0.8, {}},
        {Setting::tessarineNotchBackground, true, {W}},
        {Setting::tessarineAutoHide, true, {S}},
        {Setting::tessarineDockMode, true, {S, W}},
        {Setting::tessarineWidgetMagnifyOnHover, false, {W}},
        {Setting::useFocusGroups, true, {}},
        // Reconciling first: dock flag (S, W), notch flag (W); then the style's own pair.
        {Setting::tessarineStripAppearance, QStringLiteral("dock"), {S, W, W, S, W}},
    };
    auto store = makeStore();
    for (const Row& row : rows) {
        SCOPED_TRACE(settingSpec(row.setting).property);
        posted.clear();
        store->setValue(row.setting, row.value);
        EXPECT_EQ(posted, row.posts);
    }
}

// The colours are not stored as such: the setter splits them into component settings and the
// getter puts them together again.
TEST_F(StripStoreTest, DerivedColoursReadAndWriteTheirComponents)
{
    auto store = makeStore();
    QSignalSpy colourChanged(store.get(), &WidgetSettingsStore::tessarineBackgroundColorChanged);

    // QColor keeps 16 bits a component, hence the tolerance.
    store->setTessarineBackgroundColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.3f));
    EXPECT_NEAR(defaults->doubleValue("tessarine.backgroundRed"), 0.2, kColourPrecision);
    EXPECT_NEAR(defaults->doubleValue("tessarine.backgroundGreen"), 0.4, kColourPrecision);
    EXPECT_NEAR(defaults->doubleValue("tessarine.backgroundBlue"), 0.6, kColourPrecision);
    EXPECT_NEAR(defaults->doubleValue("tessarine.backgroundAlpha"), 0.3, kColourPrecision);
    EXPECT_NEAR(store->tessarineBackgroundColor().alphaF(), 0.3, kColourPrecision);
    // The components are assigned one by one and each reports the whole colour as changed, so a
    // single assignment is heard four times: red, green, blue and alpha.
    EXPECT_EQ(colourChanged.count(), 4);

    // Tints have no opacity of their own; colours of other models are converted to sRGB first.
    store->setPomodoroWorkTintColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f, 0.3f));
    // Hue 0 at full saturation and value is pure red, so the converted components are 1, 0 and 0.
    EXPECT_NEAR(store->pomodoroWorkTintRed(), 1.0, kColourPrecision);
    EXPECT_NEAR(store->pomodoroWorkTintGreen(), 0.0, kColourPrecision);
    EXPECT_NEAR(store->pomodoroWorkTintBlue(), 0.0, kColourPrecision);
    // The 0.3 given above is dropped: the tint reads back opaque, and the next check makes sure
    // that no alpha key was created for it.
    EXPECT_DOUBLE_EQ(store->pomodoroWorkTintColor().alphaF(), 1.0);
    EXPECT_FALSE(defaults->contains("pomodoro.workTintAlpha"));
}

} // namespace
} // namespace tessarine::settings::testing
