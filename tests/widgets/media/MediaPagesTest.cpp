// The media widgets' configure pages, built as the configure window builds them, and the folder's
// registration over isolated instances.

#include "MediaViewFixture.h"

#include "platform/net/HttpClient.h"
#include "settings/FocusGroupManager.h"
#include "settings/FormControls.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "support/PageControls.h"
#include "widgets/media/MediaWidgets.h"
#include "widgets/media/MusicSettingsPage.h"
#include "widgets/media/VideoSettings.h"
#include "widgets/media/VideoSettingsPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessarine::widgets::media::testing {
namespace {

// Opens one page at a time over the fixture's in-memory settings. pageRoot() gives the inherited
// control lookups the window to search in.
class MediaPagesTest : public MediaViewTest, public tessarine::testing::PageControls {
protected:
    // The page in a window of the configure window's size, shown offscreen.
    template <typename Page, typename... Args>
    Page& open(Args&&... args)
    {
        // Opening a second page destroys the first along with its window, so a reference from an
        // earlier open() must not be used afterwards.
        window = std::make_unique<QWidget>();
        window->resize(700, 1400);
        auto* layout = new QVBoxLayout(window.get());
        // The window is passed after the forwarded arguments, so a page opened here must take its
        // parent as the last constructor parameter.
        auto* page = new Page(std::forward<Args>(args)..., window.get());
        layout->addWidget(page);
        window->show();
        settle();
        return *page;
    }

    QWidget* pageRoot() const override { return window.get(); }

    static void settle()
    {
        // Several passes, because handling one event may post another. They run only what is
        // already due and do not wait for timers or network answers.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Belongs to the derived class, so it is destroyed before the store and defaults of the base
    // class that the page works on.
    std::unique_ptr<QWidget> window;
};

TEST_F(MediaPagesTest, MusicPageWritesItsKeys)
{
    open<MusicSettingsPage>(store);
    EXPECT_TRUE(visible("musicAutohideCaption"));
    find<QCheckBox>("musicAutohide")->click();
    // The fallback is the opposite of the expected value, so a key that was never written would
    // fail the check.
    EXPECT_EQ(defaults->boolValue("music.autohide", true), false);
    EXPECT_FALSE(visible("musicAutohideCaption"));
    find<QCheckBox>("musicShowTitle")->click();
    EXPECT_EQ(defaults->boolValue("music.showTitle"), true);
    auto* well = find<settings::ColorWell>("musicVisualizerColor");
    EXPECT_NEAR(well->color().alphaF(), 0.4, 0.01);
    well->setColor(QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("music.visualizerRed"), 1.0);
    // With -1 as the fallback, a stored zero can be told from a missing key.
    EXPECT_DOUBLE_EQ(defaults->doubleValue("music.visualizerGreen", -1), 0.0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("music.visualizerAlpha"), 1.0);
    EXPECT_NEAR(well->color().redF(), 1.0, 0.01) << "the well follows the stored colour";
}

TEST_F(MediaPagesTest, VideoPageWritesItsKeysAndTellsTheRemote)
{
    // Keeps every call with its argument in order, so the test can check both how often ducking
    // was updated and with what.
    QList<bool> ducked;
    int refreshes = 0;
    VideoRemoteCalls remote;
    remote.isPlaying = [] { return true; };
    remote.updateMusicDucking = [&](bool playing) { ducked << playing; };
    remote.refresh = [&] { ++refreshes; };
    open<VideoSettingsPage>(store, *defaults, remote);
    EXPECT_TRUE(ducked.isEmpty()) << "nothing is called just for showing the page";
    EXPECT_FALSE(visible("videoDuckingBlock"));
    find<QCheckBox>("videoMusicDuckingEnabled")->click();
    EXPECT_TRUE(visible("videoDuckingBlock"));
    // The slider counts in tenths, and both the stored volume and the label round to whole
    // numbers: 426 is 42.6, which becomes 43.
    find<QSlider>("videoMusicDuckingVolume")->setValue(426); // 42.6
    EXPECT_EQ(defaults->integer("video.musicDuckingVolume", -1), 43);
    EXPECT_EQ(find<QLabel>("videoMusicDuckingVolume.value")->text(), "43");
    // One call came from switching ducking on and one from moving the volume. Both carry true
    // because isPlaying answers true.
    EXPECT_EQ(ducked, QList<bool>({true, true}));

    auto* seek = find<QSpinBox>("videoSeekSeconds");
    EXPECT_EQ(find<QLabel>("videoSeekSeconds.value")->text(), "10 sec");
    seek->stepDown();
    EXPECT_EQ(videoSettings::seekSeconds.get(store), 5);
    // The first step went from 10 to 5. A second one stays there, as 5 is the lowest value.
    seek->stepDown();
    EXPECT_EQ(videoSettings::seekSeconds.get(store), 5);

    find<QCheckBox>("videoShowLivePreviewWhenAvailable")->click();
    settle();
    EXPECT_EQ(refreshes, 1);
    find<QCheckBox>("videoAutohide")->click();
    EXPECT_TRUE(visible("videoAutohideCaption"));
    // The colon in the pattern keeps the two counts apart: "^brand:" does not match a name that
    // starts with "brandMark:".
    EXPECT_EQ(window->findChildren<QWidget*>(QRegularExpression("^brand:")).size(), 10);
    EXPECT_EQ(window->findChildren<QWidget*>(QRegularExpression("^brandMark:")).size(), 10);

    // The port is stored, and the launch line follows it with a profile of its own.
    EXPECT_TRUE(find<QLabel>("videoLaunchCommand")->text().contains("--remote-debugging-port=9222"));
    find<QSpinBox>("videoRemoteDebuggingPort")->setValue(9333);
    EXPECT_EQ(defaults->integer("video.remoteDebuggingPort"), 9333);
    EXPECT_TRUE(find<QLabel>("videoLaunchCommand")->text().contains("--remote-debugging-port=9333 --user-data-dir="));
    settle();
    // The autohide switch and the port were both changed since the last count, yet only one
    // refresh was added.
    EXPECT_EQ(refreshes, 2);
    tessarine::testing::saveScreenshot(*window, "video");
}

TEST_F(MediaPagesTest, RegistrationOverIsolatedInstancesGivesEveryKindItsPageAndTheRemotesHooks)
{
    platform::HttpClient http;
    settings::WidgetSettingsManager widgetSettings(*defaults, notifications);
    settings::FocusGroupManager focusGroups(*defaults, notifications);
    // Gathers the test's own instances, so that registration and the pages work on these and not
    // on the user's settings.
    const settings::WidgetServices services{*defaults, notifications, clock, http, store, widgetSettings, focusGroups};
    settings::WidgetRegistrar registrar;
    registerMediaWidgets(registrar, services);

    for (const char* id : {"music", "video", "mirror", "voicememo"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(registrar.views().value(id).makeMenuBarView);
        EXPECT_TRUE(registrar.views().value(id).makeView);
        // Asserted rather than expected, because the music page's factory is called further down
        // and an empty one could not be.
        ASSERT_TRUE(registrar.settingsPages().value(id));
    }
    EXPECT_TRUE(registrar.hooks().videoHasPageTitle);

    // A page writes the store it is handed.
    QWidget holder;
    QWidget* page = registrar.settingsPages().value("music")(services, &holder);
    ASSERT_NE(qobject_cast<MusicSettingsPage*>(page), nullptr);
    // Looked up on the page itself, since this page was not made by open() and pageRoot() has no
    // window to offer.
    page->findChild<QCheckBox*>("musicShowAlbumArt")->click();
    EXPECT_EQ(defaults->boolValue("music.showAlbumArt", true), false);
}

} // namespace
} // namespace tessarine::widgets::media::testing
