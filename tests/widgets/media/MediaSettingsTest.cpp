// The media widgets' own settings: the older ducking key read at start and the visualiser colour
// kept as four components.

#include "widgets/media/MusicSettings.h"
#include "widgets/media/VideoSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessarine::widgets::media::testing {
namespace {

// Leaves the making of the store to each test, so values can be put into the defaults before a
// store first reads them, and a second store can be made over the same defaults to see what was
// really kept.
class MediaSettingsTest : public ::testing::Test {
protected:
    std::unique_ptr<settings::WidgetSettingsStore> makeStore()
    {
        return std::make_unique<settings::WidgetSettingsStore>(*defaults, notifications, secrets);
    }

    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
};

TEST_F(MediaSettingsTest, DuckingVolumeReadsTheOlderPointsAndLeavesThePreferencesAsTheyWere)
{
    struct Row {
        const char* name;
        QVariantMap stored;
        qint64 expected;
    };
    // The older key holds how far to duck, the newer one the volume that remains, so the volume is
    // 100 minus the points. Points are first brought into 5 to 90: 2 counts as 5 and gives 95,
    // while 95 counts as 90 and gives 10. A stored volume takes precedence and is itself limited
    // to 100.
    const std::vector<Row> rows = {
        {"nothing stored", {}, 25},
        {"duck points 75", {{"video.musicDuckPoints", 75}}, 25},
        {"duck points below 5", {{"video.musicDuckPoints", 2}}, 95},
        {"duck points above 90", {{"video.musicDuckPoints", 95}}, 10},
        {"volume wins over points", {{"video.musicDuckingVolume", 40}, {"video.musicDuckPoints", 75}}, 40},
        {"volume clamped", {{"video.musicDuckingVolume", 130}}, 100},
        {"points of the wrong kind", {{"video.musicDuckPoints", "75"}}, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from empty preferences. The swap has to come before makeStore(), which
        // ties the new store to whatever defaults points at then.
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        auto store = makeStore(); // writes the strip's own style flags, nothing of the video remote's
        const QVariantMap before = defaults->dictionaryRepresentation();
        EXPECT_EQ(videoSettings::musicDuckingVolume.get(*store), row.expected);
        // The untyped read has to agree with the typed one, in value and as a 64-bit integer.
        EXPECT_EQ(store->value(QStringLiteral("video.musicDuckingVolume")), QVariant(row.expected));
        EXPECT_EQ(defaults->dictionaryRepresentation(), before) << "a read writes nothing";
    }
}

TEST_F(MediaSettingsTest, DuckingVolumeAndSeekStepAreWrittenWithinTheirRanges)
{
    auto store = makeStore();
    // The limit is applied on writing: the defaults, read directly, already hold 100 for 140, and
    // below they hold 5 for 2.
    videoSettings::musicDuckingVolume.set(*store, 140);
    EXPECT_EQ(defaults->integer("video.musicDuckingVolume"), 100);
    videoSettings::seekSeconds.set(*store, 2);
    EXPECT_EQ(defaults->integer("video.seekSeconds"), 5);
    // A new store over the same defaults shows that the limited value was kept and not just
    // remembered by the first store.
    EXPECT_EQ(makeStore()->value(QStringLiteral("video.seekSeconds")), QVariant(qint64(5)));
}

TEST_F(MediaSettingsTest, VisualiserColourWritesItsComponentsAndIgnoresAnInvalidColour)
{
    auto store = makeStore();
    settings::SettingColorModel model(*store, musicSettings::visualizerRed, musicSettings::visualizerGreen,
                                      musicSettings::visualizerBlue, &musicSettings::visualizerAlpha, nullptr);
    // Nothing is stored yet, so this is the default colour: white at 0.4 opacity.
    EXPECT_EQ(model.color(), QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.4f));
    QSignalSpy changed(&model, &settings::SettingColorModel::colorChanged);

    model.setColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.8f));
    // QColor keeps each channel in 16 bits, in steps of about 0.000015, so the components come
    // back close to what was set but need not be equal as doubles.
    EXPECT_NEAR(defaults->doubleValue("music.visualizerRed"), 0.2, 1e-4);
    EXPECT_NEAR(defaults->doubleValue("music.visualizerGreen"), 0.4, 1e-4);
    EXPECT_NEAR(defaults->doubleValue("music.visualizerBlue"), 0.6, 1e-4);
    EXPECT_NEAR(defaults->doubleValue("music.visualizerAlpha"), 0.8, 1e-4);
    // One setColor() gives four signals, as many as the components it writes, so a listener should
    // not take one signal for one finished colour change.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_NEAR(musicSettings::visualizerColor(*store).alphaF(), 0.8, 1e-4);

    // An invalid colour carries no components and changes nothing.
    model.setColor(QColor());
    // Still the alpha from the valid colour set before.
    EXPECT_NEAR(musicSettings::visualizerAlpha.get(*store), 0.8, 1e-4);
}

TEST_F(MediaSettingsTest, StoredComponentsOutsideTheUnitRangeStillGiveAColour)
{
    defaults->setDouble("music.visualizerRed", 1.5);
    defaults->setDouble("music.visualizerGreen", std::nan(""));
    // QColor::fromRgbF gives an invalid colour when alpha lies outside 0 to 1, so an alpha of 7
    // has to be limited before the colour is made.
    defaults->setDouble("music.visualizerAlpha", 7);
    auto store = makeStore();

    EXPECT_DOUBLE_EQ(musicSettings::visualizerRed.get(*store), 1.5); // kept unclamped as stored
    const QColor colour = musicSettings::visualizerColor(*store);
    ASSERT_TRUE(colour.isValid());
    // QColor can hold red, green and blue beyond 1 in its extended format, so 1.5 survives. The
    // green that is not a number becomes 0, and the alpha of 7 becomes 1.
    EXPECT_FLOAT_EQ(colour.redF(), 1.5f);
    EXPECT_FLOAT_EQ(colour.greenF(), 0.0f);
    EXPECT_FLOAT_EQ(colour.alphaF(), 1.0f);
}

} // namespace
} // namespace tessarine::widgets::media::testing
