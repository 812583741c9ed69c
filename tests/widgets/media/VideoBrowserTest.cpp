/*
 * Runs the probe and command scripts inside a real Chromium and checks both what they answer and
 * what they did to the page. The server hands out small pages whose stubbed videos have made-up
 * state, and the scripts go in through DevToolsAutomation. What happened is read back through the
 * browser session itself, so the layer under test does not report on its own work. SetUp starts
 * the browser, then the route, then the automation, and waits for a first answer before a test
 * body runs. A test opens a page, runs a script and compares the answer, the page's log or both.
 */
#include "ChromiumSession.h"

#include "platform/browser/DevToolsAutomation.h"
#include "platform/net/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/media/VideoPageScripts.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace tessarine::widgets::media::testing {
namespace {

using platform::BrowserTabRef;
using platform::VideoBrowserKind;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;

// Media state cannot be had from a headless browser without media files, so each fixture video gets
// its state from the page: the properties the scripts read, play/pause and the Picture in Picture
// calls, all written down in window.__log together with every key press the page receives.
const char* const kStubs = R"JS(
window.__log=[];
document.addEventListener('keydown',function(e){__log.push('key:'+e.key+':'+e.shiftKey+':'+e.isTrusted);},true);
window.__pip=null;
Object.defineProperty(document,'pictureInPictureElement',{configurable:true,get:function(){return window.__pip;}});
document.exitPictureInPicture=function(){window.__pip=null;__log.push('exitpip');return Promise.resolve();};
function stub(v,o){['readyState','paused','ended','videoWidth','videoHeight','currentTime','duration'].forEach(function(k){
 Object.defineProperty(v,k,{configurable:true,get:function(){return o[k];},set:function(x){o[k]=x;}});});
 v.play=function(){o.paused=false;__log.push('play:'+v.id);return Promise.resolve();};
 v.pause=function(){o.paused=true;__log.push('pause:'+v.id);};
 v.requestPictureInPicture=function(){window.__pip=v;__log.push('pip:'+v.id);return Promise.resolve();};}
function addVideo(id,o,parent){var v=document.createElement('video');v.id=id;(parent||document.body).appendChild(v);
 stub(v,Object.assign({readyState:4,paused:false,ended:false,videoWidth:1280,videoHeight:720,currentTime:0,duration:60},o));return v;}
)JS";

// Builds a whole test page. The charset tag is needed because titles are passed as raw UTF-8
// bytes, and one test checks that such a title survives the round trip.
QByteArray page(const QByteArray& title, const QByteArray& body, const QByteArray& script = {})
{
    // The script element comes after the body, so document.body and the body's elements exist when
    // it runs. The stubs come first inside it, so the test's own script can call addVideo and
    // write to __log.
    return "<!doctype html><html><head><meta charset=utf-8><title>" + title + "</title></head><body>" + body
           + "<script>" + kStubs + script + "</script></body></html>";
}

class VideoBrowserTest : public ::testing::Test {
protected:
    // Both a skip and a failed ASSERT here keep the test body from running, so a body can rely on
    // a started browser and a ready automation object.
    void SetUp() override
    {
        if (!ChromiumSession::available())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(browser.start()) << browser.error().toStdString();
        server.route([](const auto&) { return true; },
                     [this](const tessarine::testing::RecordedRequest& request) {
                         // The page is looked up when the request arrives, so pages added after
                         // this route was set are served too. A path that was not added gets an
                         // empty body.
                         return ScriptedResponse::text(pages.value(request.path()))
                             .header("Content-Type", "text/html; charset=utf-8");
                     });
        // The port is read after start() and copied into the lambda, which then answers with that
        // fixed number each time it is asked.
        const int port = browser.port();
        platform::DevToolsAutomation::Options options{[port] { return port; }, {}};
        // These tests are about what the scripts do, not how fast a loaded machine answers.
        options.runningCheckTimeoutMs = tessarine::testing::kEventBoundMs;
        options.callTimeoutMs = tessarine::testing::kEventBoundMs;
        automation = std::make_unique<platform::DevToolsAutomation>(http, options);
        // The answer comes through a callback, so the optional tells "not answered yet" from
        // false. The first wait fails when no answer came, the check after it when the answer was
        // no.
        std::optional<bool> running;
        automation->isAppRunning(VideoBrowserKind::chrome, [&](bool r) { running = r; });
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return running.has_value(); }));
        ASSERT_TRUE(*running);
    }

    QString serve(const QByteArray& path, const QByteArray& html)
    {
        // The page is stored before its address is handed out, so it is there when the browser
        // asks. Serving the same path again replaces the earlier page, which is why loops number
        // their paths.
        pages.insert(path, html);
        return server.url(path).toString();
    }

    // The tab's target id; a page that did not load fails the test, and the empty id then answers
    // nothing.
    QString open(const QByteArray& path, const QByteArray& html, bool newWindow = true)
    {
        const QString tab = browser.openTab(serve(path, html), newWindow);
        EXPECT_FALSE(tab.isEmpty()) << "the page " << path.constData() << " did not load";
        return tab;
    }

    // Runs a script through the program's own browser layer.
    QString run(const QString& targetId, const QString& script)
    {
        // The outer optional says whether the callback ran, the inner one whether it brought any
        // text. Window 0 is passed because callers know only the target id, and that is enough to
        // find the tab.
        std::optional<std::optional<QString>> answer;
        automation->runInBrowserTab(VideoBrowserKind::chrome, script, {0, targetId},
                                    [&](std::optional<QString> a) { answer = a; });
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return answer.has_value(); }));
        // No answer and an empty answer both come back as an empty string. A call that timed out
        // has already failed the expectation above, so a test expecting an empty string still
        // notices it.
        return answer && *answer ? **answer : QString();
    }

    // An answer that does not decode gives nullopt, so callers assert on the result before they
    // read its fields.
    std::optional<VideoProbePayload> probe(const QString& targetId, bool thumbnail = true, bool preferLive = true)
    {
        return decodeVideoProbeResult(run(targetId, buildVideoProbeScript(thumbnail, preferLive)));
    }

    // Reads the page's log in the order it was written. It goes through the session and not
    // through run(), so a fault in the automation layer cannot hide or invent an entry.
    QStringList log(const QString& targetId)
    {
        QStringList out;
        for (const auto& value : browser.evaluate(targetId, "window.__log").toArray())
            out.append(value.toString());
        return out;
    }

    // Members are destroyed in reverse order, so the automation goes first, while the HTTP client
    // it was built with and the browser it talks to still exist. Keep it last.
    ChromiumSession browser;
    LoopbackHttpServer server;
    platform::HttpClient http;
    QHash<QByteArray, QByteArray> pages;
    std::unique_ptr<platform::DevToolsAutomation> automation;
};

TEST_F(VideoBrowserTest, ProbeChoosesTheVideoAndReportsItsState)
{
    // Each row pins one rule of the choice. In the first, a is 1280x720 and b is 640x360; b comes
    // later, but a is larger, so c is 1. With equal sizes the later one wins. A video that is
    // ready beats a playing one that is not, and open shadow roots are searched as well. In the
    // last row 12.9 seconds is cut down to 12 and an endless duration is reported as 0.
    const struct {
        const char* name;
        const char* setup;
        int expectedC; // each candidate's currentTime tells which one was chosen
        int expectedD;
        bool playing;
    } cases[] = {
        {"larger of two playing",
         "addVideo('a',{currentTime:1});addVideo('b',{currentTime:2,videoWidth:640,videoHeight:360});", 1, 60, true},
        {"equal size: the later", "addVideo('a',{currentTime:1});addVideo('b',{currentTime:2});", 2, 60, true},
        {"ready paused over unready playing",
         "addVideo('a',{currentTime:3,paused:true});addVideo('b',{currentTime:4,readyState:1});", 3, 60, false},
        {"inside an open shadow root",
         "var h=document.createElement('div');document.body.appendChild(h);var r=h.attachShadow({mode:'open'});"
         "addVideo('s',{currentTime:5},r);",
         5, 60, true},
        {"live stream, fractional time", "addVideo('a',{currentTime:12.9,duration:Infinity});", 12, 0, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString tab =
            open("/probe" + QByteArray::number(n++), page("Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac", "", c.setup));
        const auto payload = probe(tab);
        ASSERT_TRUE(payload) << c.name;
        EXPECT_EQ(payload->c, c.expectedC) << c.name;
        EXPECT_EQ(payload->d, c.expectedD) << c.name;
        EXPECT_EQ(payload->p, c.playing) << c.name;
        EXPECT_EQ(payload->t, QStringLiteral("Café 東京")) << c.name;
        // The service must be present and empty. A missing one would not compare equal, so this
        // also pins that the probe fills the field for a host it does not know.
        EXPECT_EQ(payload->svc, QString()) << c.name;
        browser.closeTab(tab);
    }
}

TEST_F(VideoBrowserTest, ThumbnailSizeAndWhenOneIsDrawn)
{
    // The frame is fitted to 160x90. 1920x1080 shrinks by 12 to exactly that; a width of 100 is
    // kept, since it is already below the limit; a side reported as 0 takes the full 160 or 90
    // instead of giving an empty canvas.
    const struct {
        int w, h;
        QSize expected;
    } sizes[] = {{1920, 1080, {160, 90}}, {100, 0, {100, 90}}, {0, 0, {160, 90}}};
    for (const auto& s : sizes) {
        const QString tab = open("/thumb" + QByteArray::number(s.w) + "x" + QByteArray::number(s.h),
                                 page("T", "",
                                      "addVideo('a',{videoWidth:" + QByteArray::number(s.w)
                                          + ",videoHeight:" + QByteArray::number(s.h) + "});"));
        const auto payload = probe(tab);
        ASSERT_TRUE(payload && payload->th);
        ASSERT_TRUE(payload->th->startsWith("data:image/jpeg;base64,"));
        // Everything up to and including the comma is the data URL's header; the rest is base64
        // and is decoded into a real image, so the drawn size is measured and not taken from the
        // page.
        const QByteArray bytes = QByteArray::fromBase64(payload->th->mid(payload->th->indexOf(',') + 1).toLatin1());
        EXPECT_EQ(QImage::fromData(bytes).size(), s.expected) << s.w << "x" << s.h;
        // With thumbnails off the field is still there but empty, which is a different answer from
        // a missing field.
        const auto withoutThumbnail = probe(tab, false);
        ASSERT_TRUE(withoutThumbnail && withoutThumbnail->th);
        EXPECT_TRUE(withoutThumbnail->th->isEmpty());
        browser.closeTab(tab);
    }
}

TEST_F(VideoBrowserTest, StreamingHostsAreRecognisedAndProtectedOnesGetNoFrame)
{
    const QString tab = open("/hosts", page("Service", "<p>no video</p>"));
    // This text is placed after a return below, so it must be an expression and must not begin
    // with a line break: JavaScript would end the return there and answer undefined.
    const QString probeText = buildVideoProbeScript(true, true);
    // The probe reads location.hostname; here it reads a stand-in of the same name.
    auto svcFor = [&](const QString& host) -> QString {
        // The local variable named location hides the page's real one from the probe text. That
        // works as long as the probe reads plain location and not window.location.
        const QString answer =
            run(tab, "(function(){var location={hostname:'" + host + "'};return " + probeText + ";})()");
        // The page has no video, so "none" is the answer for a host that is not a known service. A
        // known host still gets a payload that names the service, even without a video.
        if (answer == QLatin1String("none"))
            return QStringLiteral("none");
        const auto payload = decodeVideoProbeResult(answer);
        // The question mark matches no expected value, so an answer that does not decode or names
        // no service shows up as a failure with its host.
        return payload ? payload->svc.value_or("?") : QStringLiteral("?");
    };
    // Near misses stand beside the matches. Case does not matter; youtu.be counts only as the
    // whole host; notyoutube.com is refused though it ends in the same letters; disneyplus matches
    // anywhere in the name; and apple.com needs its tv prefix.
    const struct {
        const char* host;
        const char* svc;
    } hosts[] = {
        {"www.youtube.com", "youtube"},
        {"YOUTUBE.COM", "youtube"},
        {"youtu.be", "youtube"},
        {"m.youtu.be", "none"},
        {"notyoutube.com", "none"},
        {"www.netflix.com", "netflix"},
        {"apps.disneyplus.com", "disney"},
        {"mydisneyplusfan.org", "disney"},
        {"play.max.com", "max"},
        {"play.hbomax.com", "max"},
        {"www.hulu.com", "hulu"},
        {"www.primevideo.com", "prime"},
        {"tv.apple.com", "apple"},
        {"apple.com", "none"},
        {"www.paramountplus.com", "paramount"},
        {"www.peacocktv.com", "peacock"},
        {"beta.crunchyroll.com", "crunchyroll"},
        {"example.org", "none"},
        {"", "none"},
    };
    for (const auto& h : hosts)
        EXPECT_EQ(svcFor(QString::fromLatin1(h.host)), QString::fromLatin1(h.svc)) << h.host;

    // A protected service never gets a frame; YouTube only with the live preview; others always.
    browser.evaluate(tab, "addVideo('a',{})");
    // An empty frame counts as no frame, since the probe answers with an empty field when it draws
    // nothing.
    auto frameFor = [&](const QString& host, bool preferLive) {
        const QString answer = run(tab, "(function(){var location={hostname:'" + host + "'};return "
                                            + buildVideoProbeScript(true, preferLive) + ";})()");
        const auto payload = decodeVideoProbeResult(answer);
        return payload && payload->th && !payload->th->isEmpty();
    };
    EXPECT_FALSE(frameFor("www.netflix.com", true));
    EXPECT_TRUE(frameFor("www.youtube.com", true));
    EXPECT_FALSE(frameFor("www.youtube.com", false));
    EXPECT_TRUE(frameFor("example.org", false));
}

TEST_F(VideoBrowserTest, CommandsActOnTheChosenVideo)
{
    // The video starts paused, so the first toggle must play it. The stub's play() then clears
    // paused, which is what makes the second toggle pause.
    const QString tab = open("/commands", page("C", "", "addVideo('a',{currentTime:4,paused:true});"));
    EXPECT_NE(run(tab, videoToggleScript()), QStringLiteral("error"));
    EXPECT_EQ(log(tab), QStringList({"play:a"}));
    run(tab, videoToggleScript());
    EXPECT_EQ(log(tab), QStringList({"play:a", "pause:a"}));

    // From 4 seconds, going back 10 would give -6, and the script stops at 0. Going forward 30
    // from there gives 30, well inside the stub's 60 second duration.
    run(tab, buildSeekScript(-10));
    EXPECT_EQ(browser.evaluate(tab, "document.getElementById('a').currentTime").toDouble(), 0.0);
    run(tab, buildSeekScript(30));
    EXPECT_EQ(browser.evaluate(tab, "document.getElementById('a').currentTime").toDouble(), 30.0);

    EXPECT_NE(run(tab, videoEnterPictureInPictureScript()), QStringLiteral("error"));
    EXPECT_EQ(log(tab), QStringList({"play:a", "pause:a", "pip:a"}));
    // The stub hands the video out as document.pictureInPictureElement after the request, so the
    // probe reports the state the page itself shows.
    const auto inPictureInPicture = probe(tab);
    ASSERT_TRUE(inPictureInPicture);
    EXPECT_TRUE(inPictureInPicture->pip);
    EXPECT_EQ(run(tab, videoEnterPictureInPictureScript()), QString()); // already open: nothing to do
    run(tab, videoExitPictureInPictureScript());
    EXPECT_EQ(log(tab), QStringList({"play:a", "pause:a", "pip:a", "exitpip"}));
    const auto back = probe(tab);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->pip);

    const QString empty = open("/empty", page("E", "<p>nothing</p>"));
    // No video is not an error: a command answers with an empty string and the probe with "none".
    // "error" is kept for calls that failed.
    EXPECT_EQ(run(empty, videoToggleScript()), QString());
    EXPECT_EQ(run(empty, buildVideoProbeScript(true, true)), QStringLiteral("none"));
}

TEST_F(VideoBrowserTest, NextEpisodeClicksOnlyVisibleControls)
{
    // Logs clicks on the controls in the page and cancels the default action, so a link with
    // href='#' does not navigate. querySelectorAll does not look into shadow roots, so the shadow
    // root case adds a listener of its own.
    const QByteArray record =
        "document.querySelectorAll('button,a,[role=button]').forEach(function(b){"
        "b.addEventListener('click',function(e){e.preventDefault();__log.push('click:'+b.id);});});";
    // The first row hides its buttons in five ways: display, visibility, opacity, disabled and a
    // size of 1x1. All carry the right text, so only the visibility check can rule them out. A
    // null in the last field means that no click at all may be logged.
    const struct {
        const char* name;
        const char* body;
        const char* extra;
        const char* answer;
        const char* clicked;
    } cases[] = {
        {"hidden controls only",
         "<button id=h style='display:none'>Next episode</button><button id=i style='visibility:hidden'>Next episode</button>"
         "<button id=o style='opacity:0'>Next episode</button><button id=d disabled>Next episode</button>"
         "<button id=t style='width:1px;height:1px;padding:0;border:0;overflow:hidden'>Next episode</button>",
         "", "no", nullptr},
        {"selector", "<button id=s data-uia=next-episode>Go</button>", "", "clicked", "click:s"},
        {"aria label, any case", "<a id=l href='#' aria-label='NEXT EPISODE: Pilot'>&gt;</a>", "", "clicked",
         "click:l"},
        {"text", "<button id=x>Other</button><a id=n href='#'>Play next episode</a>", "", "clicked", "click:n"},
        {"deep in a shadow root", "<div id=host></div>",
         "var r=document.getElementById('host').attachShadow({mode:'open'});"
         "r.innerHTML='<button id=w aria-label=\"Watch next\">&gt;</button>';"
         "r.getElementById('w').addEventListener('click',function(){__log.push('click:w');});",
         "clicked", "click:w"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString tab = open("/next" + QByteArray::number(n++), page("N", c.body, record + QByteArray(c.extra)));
        EXPECT_EQ(platform::unquoteScriptResult(run(tab, videoNextEpisodeScript())), QString::fromLatin1(c.answer))
            << c.name;
        // The answer alone is not enough, because a script could say "clicked" without reaching a
        // control. The log shows which element got the click.
        if (c.clicked)
            EXPECT_TRUE(log(tab).contains(QString::fromLatin1(c.clicked))) << c.name;
        else
            EXPECT_TRUE(log(tab).filter("click:").isEmpty()) << c.name;
        browser.closeTab(tab);
    }
}

TEST_F(VideoBrowserTest, FrontTabScanOrderClosedTabAndTrustedKeystroke)
{
    // Window A holds two tabs, the video in the second; window B holds one tab with a video.
    const QString a1 = open("/a1", page("A1", "<p>text</p>"));
    // Passing false for newWindow puts this tab beside a1. The two assertions on windowOf below
    // check that layout first, since the scan order being tested depends on it.
    const QString a2 = browser.openTab(serve("/a2", page("A2 video", "", "addVideo('v',{currentTime:7});")), false);
    const QString b1 = open("/b1", page("B1 video", "", "addVideo('v',{currentTime:9});"));
    ASSERT_EQ(browser.windowOf(a1), browser.windowOf(a2));
    ASSERT_NE(browser.windowOf(a1), browser.windowOf(b1));

    // The tab brought to the front has no video, so a front tab lookup that went by video or by
    // the last opened tab would give a different id.
    browser.activate(a1);
    std::optional<BrowserTabRef> front;
    // A separate flag is needed because nullopt is a possible answer; waiting on the optional
    // alone would take "no tab" for "no answer yet".
    bool located = false;
    automation->locateFrontTab(VideoBrowserKind::chrome, [&](std::optional<BrowserTabRef> tab) {
        front = tab;
        located = true;
    });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return located; }));
    ASSERT_TRUE(front);
    EXPECT_EQ(front->targetId, a1);
    EXPECT_EQ(front->windowId, browser.windowOf(a1));

    // The scan tries the single-tab window first, though the other window is in front.
    std::optional<platform::BrowserScanHit> hit;
    bool scanned = false;
    // The scan stops at a tab whose answer the given function accepts, here one that decodes as a
    // payload. Both a2 and b1 would pass, so the hit shows the order: 9 is b1's position and 7
    // would be a2's.
    automation->scanTabsForVideo(
        VideoBrowserKind::chrome, buildVideoProbeScript(false, true),
        [](const QString& answer) { return decodeVideoProbeResult(answer).has_value(); },
        [&](std::optional<platform::BrowserScanHit> h) {
            hit = h;
            scanned = true;
        });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return scanned; }));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->tab.targetId, b1);
    const auto found = decodeVideoProbeResult(hit->result);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->c, 9);

    // Shift-N reaches the video's tab as a trusted key, and not the tab in front.
    bool sent = false;
    bool done = false;
    automation->sendNextEpisodeKeystroke(VideoBrowserKind::chrome, {browser.windowOf(a2), a2}, [&](bool ok) {
        sent = ok;
        done = true;
    });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_TRUE(sent);
    // The entry reads key N, shift held, trusted. An event made by a page script has isTrusted
    // false, so this proves real browser input. The page may log the key after the callback has
    // run, hence the wait.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return log(a2).contains("key:N:true:true"); }));
    EXPECT_TRUE(log(a1).filter("key:").isEmpty());

    // A closed tab answers "error".
    browser.closeTab(b1);
    EXPECT_EQ(run(b1, buildVideoProbeScript(false, true)), QStringLiteral("error"));
}

// A tab closed while a script runs in it never answers the call: the call ends with the tab, well
// before the layer's own time out (the event bound here).
TEST_F(VideoBrowserTest, ACallTheTabNeverAnswersEndsAsAnErrorWhenTheTabCloses)
{
    const QString tab = open("/busy", page("Busy", "<p>busy</p>"));
    // Shows that the tab answers normally first, so the error at the end comes from closing it and
    // not from a tab that never worked.
    ASSERT_EQ(run(tab, QStringLiteral("'ready'")), QStringLiteral("ready"));
    std::optional<std::optional<QString>> answer;
    // The synchronous request tells the server that the script has begun; the endless loop then
    // keeps the call from finishing.
    automation->runInBrowserTab(
        VideoBrowserKind::chrome,
        QStringLiteral("var x=new XMLHttpRequest();x.open('GET','/entered',false);x.send();for(;;){}"), {0, tab},
        [&](std::optional<QString> a) { answer = a; });
    // The tab may be closed only once the script is known to be running. Closed earlier, this
    // would just test a call to a tab that is already gone.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !server.requestsTo("/entered").isEmpty(); }));
    browser.closeTab(tab);
    // The layer's own limit is the full event bound, so an answer within half of it cannot come
    // from the time out.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return answer.has_value(); }, tessarine::testing::kEventBoundMs / 2))
        << "the call waited for its time out";
    EXPECT_EQ(*answer, QStringLiteral("error"));
}

TEST_F(VideoBrowserTest, HostilePageAnswerTooLargeIsRefusedAndTheLayerRecovers)
{
    // The page replaces btoa, which the probe uses for its answer, with one that returns 5 MiB of
    // text. The layer must answer "error" rather than pass that on.
    const QString tab =
        open("/hostile", page("H", "", "addVideo('v',{});window.btoa=function(){return 'A'.repeat(5*1024*1024);};"));
    EXPECT_EQ(run(tab, buildVideoProbeScript(false, true)), QStringLiteral("error"));
    // After the refusal, a running check and a probe of another tab must both work, so one bad
    // page does not leave the layer stuck.
    const QString fine = open("/fine", page("F", "", "addVideo('v',{currentTime:3});"));
    std::optional<bool> running;
    automation->isAppRunning(VideoBrowserKind::chrome, [&](bool r) { running = r; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return running.has_value(); }));
    const auto payload = probe(fine, false);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->c, 3);
}

} // namespace
} // namespace tessarine::widgets::media::testing
