// The strip's view of the real stores: what the settings, focus groups, palette overrides, media
// controllers and the message manager say reaches the strip, and every change is heard.
#include "app/SharedStripDataSource.h"
#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "palette/QuickCommandsTempOverridesStore.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetModule.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripView.h"
#include "strip/TessarineNotificationManager.h"
#include "support/TempHome.h"
#include "widgets/media/MediaStripState.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/VideoBrowserController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessarine;
using settings::TessarineBarPosition;

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the order here
// matters: the defaults, notifications, secrets and clock come before the stores that are handed
// them, and the source comes last because it takes seven of the others. A member moved above
// something its initialiser uses would receive an object that is not built yet.
struct Program {
    tessarine::testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    settings::WidgetSettingsStore store{*defaults, notifications, secrets, [] { return QSizeF(1440, 900); }};
    settings::WidgetSettingsManager widgetSettings{*defaults, notifications};
    settings::FocusGroupManager focusGroups{*defaults, notifications};
    palette::QuickCommandsTempOverridesStore overrides;
    widgets::media::VideoBrowserController video;
    widgets::media::MusicController music;
    // The media module provides the strip's view of the two controllers when it loads.
    widgets::media::MediaStripState media{music, video};
    // The bool's value is not used. The comma expression makes the setProgram call run during
    // member initialisation, after media exists and before the source is built.
    bool mediaProvided = (strip::StripMediaState::setProgram(&media), true);
    feed::AppNoticesController notices{*defaults, clock};
    platform::HttpClient http;
    feed::AppStatusManager status{*defaults, http, clock, feed::AppStatusManager::Options{}};
    strip::TessarineNotificationManager messages;
    app::SharedStripDataSource source{
        app::SharedStripDataSource::Sources{store, widgetSettings, focusGroups, overrides, notices, status, messages}};
};

} // namespace

// The media module (which says whether music or video items hide) is loaded only when one of them shows
// by the strip's own rule, not for a focus group that is not shown.
TEST(SharedStripDataSource, TheMediaModuleIsAskedForOnlyWhenMusicOrVideoShows)
{
    Program p;
    // Building Program has just provided a media state. Taking it away again puts the test in the
    // position before the media module has loaded, where the loader has to be asked.
    strip::StripMediaState::setProgram(nullptr);
    QStringList asked;
    // This loader only records the ids and loads nothing. It holds a reference to the local list,
    // so it must be replaced before the test returns.
    settings::setWidgetModuleLoader({[&asked](const QString& id) { asked << id; }, {}, {}});
    p.store.setUseFocusGroups(true);
    const QString active = p.focusGroups.activeFocusGroupId();
    QString other;
    for (const settings::FocusGroup& group : p.focusGroups.focusGroups()) {
        if (group.id != active)
            other = group.id;
    }
    // The first half needs a group that is not shown; with a single group there would be nowhere
    // to hide music and video.
    ASSERT_FALSE(other.isEmpty());
    p.focusGroups.setWidgetIds({QStringLiteral("calendar")}, active);
    p.focusGroups.setWidgetIds({QStringLiteral("music"), QStringLiteral("video")}, other);
    p.source.contentsInputs();
    EXPECT_TRUE(asked.isEmpty()) << "music and video sit in a group that is not shown";
    // Without focus groups the strip shows the first group's widgets only.
    p.store.setUseFocusGroups(false);
    const QString first = p.focusGroups.focusGroups().first().id;
    p.focusGroups.setWidgetIds({QStringLiteral("calendar")}, first);
    // Every group but the first gets music, so looking at any wrong group would ask the loader.
    // The first group may be the one called other, whose earlier list is then replaced by calendar
    // alone.
    for (const settings::FocusGroup& group : p.focusGroups.focusGroups()) {
        if (group.id != first)
            p.focusGroups.setWidgetIds({QStringLiteral("music")}, group.id);
    }
    p.source.contentsInputs();
    EXPECT_TRUE(asked.isEmpty()) << "without focus groups only the first group shows";
    p.store.setUseFocusGroups(true);
    // The step before overwrote this group's list, so the hidden group is given both media widgets
    // again.
    p.focusGroups.setWidgetIds({QStringLiteral("music"), QStringLiteral("video")}, other);

    p.focusGroups.setWidgetIds({QStringLiteral("calendar"), QStringLiteral("video")}, active);
    p.source.contentsInputs();
    // The list was empty until now, so one entry means one request, made under the id music
    // although only video shows.
    EXPECT_EQ(asked, QStringList{QStringLiteral("music")}) << "the media module serves video too";
    settings::setWidgetModuleLoader({});
}

TEST(SharedStripDataSource, SettingsAndStateReachTheStripAndEveryChangeIsHeard)
{
    Program p;
    QSignalSpy changed(&p.source, &strip::StripDataSource::changed);

    p.store.setTessarineBarPosition(TessarineBarPosition::bottom);
    p.store.setTessarineMenuBarScale(2);
    p.widgetSettings.setSeparatorsEnabled(true);
    // Three setters ran, so at least three signals are due; a setter may cause more than one.
    EXPECT_GE(changed.count(), 3);
    strip::StripSettings s = p.source.settings();
    EXPECT_EQ(s.barPosition, TessarineBarPosition::bottom);
    EXPECT_DOUBLE_EQ(s.menuBarScale, 2);
    EXPECT_TRUE(s.separatorsEnabled);

    const QString active = p.focusGroups.activeFocusGroupId();
    p.focusGroups.setWidgetIds({QStringLiteral("calendar"), QStringLiteral("music")}, active);
    p.store.setUseFocusGroups(true);
    // The group setup above signals too; clearing here leaves only the next two actions in the
    // exact counts.
    changed.clear();
    p.overrides.showTemporarily(QStringLiteral("git"), active);
    EXPECT_EQ(changed.count(), 1);
    p.music.setIsPlaying(true);
    // The spy is not cleared in between: one signal from the override plus two from the music
    // controller make three.
    EXPECT_EQ(changed.count(), 3) << "playing and having content both changed";
    const strip::StripGroups groups = strip::stripGroups(p.source.contentsInputs());
    EXPECT_EQ(groups.groupIds, (QStringList{"calendar", "music"}));
    // The override stays apart from the group's own widgets: git is listed as temporary and does
    // not join groupIds.
    EXPECT_EQ(groups.temporaryIds, QStringList{"git"});

    changed.clear();
    p.messages.show(QStringLiteral("Issue moved"), QStringLiteral("jira"), 2.4);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(p.source.message(), QStringLiteral("Issue moved"));

    QWidget parent;
    EXPECT_NE(p.source.makeStripItemView(QStringLiteral("calendar"), &parent), nullptr);
    EXPECT_EQ(p.source.makeStripItemView(QStringLiteral("no-such-widget"), &parent), nullptr);

    p.source.startMusicPolling();
    EXPECT_TRUE(p.music.isPolling());
    p.source.startMusicPolling();
    EXPECT_TRUE(p.music.isPolling()) << "a restart replaces the loop";
    // The second start left the loop running, so the test ends it itself.
    p.music.stopPollLoop();
}

TEST(SharedStripDataSource, TheStripViewShowsTheActiveGroupOfTheRealStores)
{
    Program p;
    const QString active = p.focusGroups.activeFocusGroupId();
    p.focusGroups.setWidgetIds({QStringLiteral("calendar"), QStringLiteral("weather")}, active);
    // Declared after p, the view is destroyed first, while the source and notifications it was
    // given still exist.
    strip::StripView view(p.source, p.notifications);
    // With this attribute show() goes through Qt's normal showing steps without a window appearing
    // on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1440, 30);
    view.show();
    view.refreshNow();
    EXPECT_EQ(view.items().size(), 2);
    // No group is named here, yet the widget must land in the active group, taking the view from
    // two items to three.
    p.focusGroups.addWidget(QStringLiteral("git"));
    // refreshNow is not called this time: the view has to pick up the change by itself once the
    // event loop turns.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.items().size(), 3);
    EXPECT_NE(view.itemForWidgetId(QStringLiteral("git")), nullptr);
}
