#pragma once

#include "platform/browser/BrowserAutomation.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/FakeTimerQueue.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoPageScripts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::media::testing {

using platform::BrowserTabRef;
using platform::VideoBrowserKind;

// The probe answer for a payload.
inline QString encodedPayload(const VideoProbePayload& payload)
{
    // Base64 is plain ASCII, so Latin-1 conversion loses nothing, whatever characters the title
    // holds.
    return QString::fromLatin1(payload.toJson().toBase64());
}

// A payload marked as playing, at c seconds into a video of fixed length 3600 seconds; tests that
// care about the length overwrite d.
inline VideoProbePayload playing(const QString& title, int c = 0)
{
    VideoProbePayload p;
    p.p = true;
    p.t = title;
    p.c = c;
    p.d = 3600;
    return p;
}

struct FakeTab {
    BrowserTabRef ref;
    // The probe's answer ("none" when unset); commands answer `command`.
    std::optional<QString> probe;
    // Clearing this to nullopt makes a command come back without any text, which is a different
    // answer from an empty string.
    std::optional<QString> command = QStringLiteral("missing value");
    // A closed tab stays in the list but answers "error" to every script and is not reported as
    // the front tab.
    bool closed = false;
};

struct FakeBrowser {
    bool running = false;
    QList<FakeTab> tabs; // in scan order
    QString frontId;     // the tab in front

    // The pointer leads into the tabs list, so replacing or resizing the list leaves it dangling.
    // An unknown id, such as an unset frontId when no tab has an empty id, gives null.
    FakeTab* tab(const QString& id)
    {
        for (auto& t : tabs)
            if (t.ref.targetId == id)
                return &t;
        return nullptr;
    }
};

// A browser layer that answers from its tables and writes every call to `log`, one line each:
// "running chrome", "front chrome probe", "tab chrome t2 command", "locate chrome", "scan chrome",
// "key chrome t2".
class FakeAutomation final : public platform::BrowserAutomation {
public:
    FakeBrowser safari;
    FakeBrowser chrome;
    QList<VideoBrowserKind> order{VideoBrowserKind::safari, VideoBrowserKind::chrome};
    QStringList log;
    QStringList scripts; // every script text sent
    QList<std::pair<QString, BrowserTabRef>> keys;

    // Anything other than safari falls to chrome, here and in name().
    FakeBrowser& browser(VideoBrowserKind kind) { return kind == VideoBrowserKind::safari ? safari : chrome; }
    static QString name(VideoBrowserKind kind) { return kind == VideoBrowserKind::safari ? "safari" : "chrome"; }
    // Tells the two sorts of script apart by a marker in the probe's text. Both the log word and
    // the choice of answer rest on it, so a probe without the marker would be answered as a
    // command.
    static QString kindOf(const QString& script) { return script.contains("__ts_streamSvc") ? "probe" : "command"; }

    // The prefix goes into a regular expression anchored at the line start, so "tab chrome" finds
    // each logged script run in a Chrome tab, and special characters in it act as pattern syntax.
    QStringList calls(const QString& prefix) const { return log.filter(QRegularExpression("^" + prefix)); }

    // The script is recorded before the tab is looked at, so attempts on a missing or closed tab
    // also appear in scripts. The closed check comes ahead of the kind check, so such a tab gives
    // "error" even when it has a probe answer set.
    std::optional<QString> answer(FakeTab* tab, const QString& script)
    {
        scripts.append(script);
        if (!tab || tab->closed)
            return QStringLiteral("error");
        if (kindOf(script) == "probe")
            return tab->probe.value_or(QStringLiteral("none"));
        return tab->command;
    }

    QList<VideoBrowserKind> browserProbeOrder() const override { return order; }
    void isAppRunning(VideoBrowserKind kind, std::function<void(bool)> done) override
    {
        log.append("running " + name(kind));
        done(browser(kind).running);
    }
    // The running flag is not consulted here: a browser with a front tab answers even when it is
    // marked as not running.
    void runInFrontDocument(VideoBrowserKind kind, const QString& script, TextCallback done) override
    {
        log.append("front " + name(kind) + " " + kindOf(script));
        auto& b = browser(kind);
        done(answer(b.tab(b.frontId), script));
    }
    void runInBrowserTab(VideoBrowserKind kind, const QString& script, const BrowserTabRef& ref,
                         TextCallback done) override
    {
        log.append("tab " + name(kind) + " " + ref.targetId + " " + kindOf(script));
        done(answer(browser(kind).tab(ref.targetId), script));
    }
    void locateFrontTab(VideoBrowserKind kind, std::function<void(std::optional<BrowserTabRef>)> done) override
    {
        log.append("locate " + name(kind));
        auto& b = browser(kind);
        FakeTab* front = b.tab(b.frontId);
        done(front && !front->closed ? std::optional(front->ref) : std::nullopt);
    }
    // Tabs are tried in list order up to the first accepted answer; later tabs are not asked. With
    // three tabs and a payload in the second, scripts grows by two while log gets a single scan
    // line.
    void scanTabsForVideo(VideoBrowserKind kind, const QString& script, std::function<bool(const QString&)> isPayload,
                          std::function<void(std::optional<platform::BrowserScanHit>)> done) override
    {
        log.append("scan " + name(kind));
        for (auto& t : browser(kind).tabs) {
            const auto result = answer(&t, script);
            if (result && isPayload(*result)) {
                done(platform::BrowserScanHit{*result, t.ref});
                return;
            }
        }
        done(std::nullopt);
    }
    // Success mirrors the running flag and does not depend on the tab existing. The key press is
    // recorded either way, so check the callback's result, not keys, to tell whether it worked.
    void sendNextEpisodeKeystroke(VideoBrowserKind kind, const BrowserTabRef& ref,
                                  std::function<void(bool)> done) override
    {
        log.append("key " + name(kind) + " " + ref.targetId);
        keys.append({name(kind), ref});
        done(browser(kind).running);
    }
};

// The music player's volume as the ducking sees it.
class FakeMusic final : public MusicController {
public:
    bool running = true;
    std::optional<int> volume = 70;
    QList<std::pair<int, bool>> sent; // volume, waited

    bool isMusicAppRunning() const override { return running; }
    std::optional<int> readMusicVolume() const override { return volume; }
    bool setMusicVolume(int value, bool waitForReply) override
    {
        sent.append({value, waitForReply});
        // Writing the value back makes the next read return it, so lowering and restoring the
        // volume can be followed as on a real player.
        volume = value;
        return true;
    }
};

// The controller gets bare pointers to the fixture's members, so it must be destroyed before the
// fixture; a controller held in a local of the test body is.
class VideoTest : public ::testing::Test {
protected:
    std::unique_ptr<VideoBrowserController> makeController()
    {
        VideoBrowserController::Services services;
        services.automation = &automation;
        services.store = &store;
        services.music = &music;
        services.clock = &clock;
        services.schedule = timers.scheduler();
        return std::make_unique<VideoBrowserController>(std::move(services));
    }

    static FakeTab tab(int window, const QString& id, std::optional<QString> probe = std::nullopt)
    {
        return FakeTab{BrowserTabRef{window, id}, std::move(probe)};
    }

    void advance(int ms) { timers.advance(std::chrono::milliseconds(ms)); }

    // Declaration order matters from here on: store is built from defaults, center and secrets,
    // and timers from clock, so each must be declared after what it uses.
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    // A fixed start keeps results independent of the machine's own time.
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(20, 0))};
    tessarine::testing::FakeTimerQueue timers{clock};
    FakeAutomation automation;
    FakeMusic music;
};

} // namespace tessarine::widgets::media::testing
