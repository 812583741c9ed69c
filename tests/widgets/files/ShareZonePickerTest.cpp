// Sharing: the coordinator's attempt and its guards against stale reports, the menu's delayed show,
// and the desktop targets (e-mail through a stub xdg-email, the clipboard, opening with an application).
#include "ShareZoneFixture.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/share/ShareTargets.h"
#include "support/WaitUntil.h"
#include "widgets/files/SharePickerAnchor.h"
#include "widgets/files/ShareZoneSharePicker.h"

#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTextStream>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;
using tessarine::platform::ShareReport;
using tessarine::platform::ShareTarget;
using tessarine::testing::waitUntil;

namespace {

// Runs share attempts through to their outcome and checks what each leaves behind. The first
// fixture opens an attempt with request(), ends it with a report or a failure, then reads the
// visible files, the remembered paths and the open accesses; its targets are fakes that record
// calls. The second fixture shares real files, writes stub scripts into a bin folder under home,
// points PATH there and reads back the arguments they received. Much of the work ends on a later
// event loop turn or another thread, so checks follow settle(), waitUntil() or a signal spy.
class SharePickerTest : public ShareZoneTest {
protected:
    void SetUp() override
    {
        // Three files make the counts telling for an attempt of two: 1 visible means the whole
        // attempt was hidden, 2 that only the reported file was, 3 that nothing was.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            shareZone().addFile(QUrl::fromLocalFile(makeFile(QString::fromLatin1(name))));
        coordinator = std::make_unique<ShareZoneSharePickerCoordinator>(shareZone(), shareZoneSettings(), targets);
    }
    // Takes the first files in zone order without a bounds check, so count must not exceed the
    // three added in SetUp. Repeated calls give equal URLs, which lets tests compare against a
    // fresh call.
    QList<QUrl> urlsOf(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls << shareZone().shareURL(shareZone().files()[i]);
        return urls;
    }
    // What a requester does: the counter moves, hidden files show, then the attempt is prepared.
    void request(const QList<QUrl>& urls)
    {
        // The counter must move before the attempt is prepared, because preparing records its
        // current value. In the opposite order the attempt would be out of date from the start and
        // its report would be ignored.
        shareZone().beginShareRequest();
        coordinator->prepareShareSession(urls);
    }

    // Declared before the coordinator that is built on it, so it is destroyed after the
    // coordinator.
    FakeShareTargets targets;
    std::unique_ptr<ShareZoneSharePickerCoordinator> coordinator;
};

// A provider that loads its file URL on another thread, when the test releases it.
SharedItemProvider threadedProvider(const QUrl& url)
{
    // The URL and the callback are captured by value, since the thread can outlive this call. The
    // thread starts as soon as the load is requested, and done runs on that thread, so the
    // receiver gets its result off the main thread.
    return {true, [url](std::function<void(const QVariant&, bool)> done) {
                QThread* thread = QThread::create([url, done] { done(QVariant(url), false); });
                // The thread object has no parent, so it deletes itself when finished. Connecting
                // before start() means a very short run cannot finish unnoticed.
                QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
                thread->start();
            }};
}

TEST_F(SharePickerTest, AReportedShareHidesEveryFileOfTheAttemptOnlyWhileNothingChanged)
{
    const QList<QUrl> two = urlsOf(2);
    // Each row changes one thing between request and report. In the drop row the request has
    // already made hidden files visible, so the purge finds none to remove and all 3 remain; only
    // the report is out of date.
    const struct {
        const char* name;
        // Empty when nothing happens in between, so it has to be tested before the call.
        std::function<void()> between; // what happens between the request and the report
        QVariantList reported;
        bool hides;
        // Tells two kinds of "nothing hidden" apart: a report that was handled but matched
        // nothing, or may not hide, clears the paths, while an out-of-date report leaves them as
        // they were.
        bool pathsCleared;
    } cases[] = {
        {"one of two reported hides both", {}, {QVariant(two[0])}, true, true},
        {"a path as text counts", {}, {QVariant(two[1].toLocalFile())}, true, true},
        {"nested lists count", {}, {QVariant(QVariantList{QVariantList{QVariant(two[0].toString())}})}, true, true},
        {"hide after sharing off",
         [this] { defaults->setBool(ShareZoneSettingsStore::hideAfterSharingKey, false); },
         {QVariant(two[0])},
         false,
         true},
        {"another request meanwhile", [this] { shareZone().beginShareRequest(); }, {QVariant(two[0])}, false, false},
        {"a drop meanwhile", [this] { shareZone().purgeHiddenFiles(true); }, {QVariant(two[0])}, false, false},
        {"none of the attempt's files", {}, {QVariant(QStringLiteral("/elsewhere/x.txt")), QVariant(42)}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the default, which is to hide. If the row that turns hiding off leaked into the
        // rows after it, they would hide nothing for the wrong reason and still pass.
        defaults->remove(ShareZoneSettingsStore::hideAfterSharingKey);
        request(two);
        if (c.between)
            c.between();
        coordinator->didShareItems(c.reported);
        // Hiding may be finished on a later turn of the event loop, so the counts are read only
        // after it has settled.
        settle();
        // Only one URL is reported, yet both files of the attempt go: 3 - 2 = 1.
        EXPECT_EQ(shareZone().visibleFiles().size(), c.hides ? 1 : 3);
        EXPECT_EQ(coordinator->lastShareSessionStandardizedPaths().isEmpty(), c.pathsCleared);
        EXPECT_TRUE(coordinator->securityScopedAccessURLs().isEmpty()) << "accesses end with the report";
        shareZone().beginShareRequest();
    }
    // Checked once after all rows, so an access left open by an ignored or unmatched report shows
    // up here as well.
    EXPECT_TRUE(counting.balanced());
}

TEST_F(SharePickerTest, AFailureHidesNothingAndStartsANewAttempt)
{
    request(urlsOf(3));
    EXPECT_EQ(coordinator->securityScopedAccessURLs().size(), 3);
    // The recorded counter value is what a later report is compared with; a difference marks the
    // report as out of date.
    EXPECT_EQ(coordinator->shareOutcomeEpochAtPrepare(), shareZone().shareOutcomeEpoch());
    // Kept now because the failure replaces the identifier, which is how anything still running
    // for the old attempt is recognised.
    const QUuid before = coordinator->shareSessionID();
    coordinator->didFailToShareItems();
    settle();
    EXPECT_NE(coordinator->shareSessionID(), before);
    EXPECT_TRUE(coordinator->lastShareSessionStandardizedPaths().isEmpty());
    EXPECT_EQ(shareZone().visibleFiles().size(), 3);
    EXPECT_TRUE(counting.balanced());

    // A start that fails is not stopped later.
    counting.startSucceeds = false;
    // The count is cumulative and already includes the three accesses of the attempt above, so
    // only the difference from here matters.
    const int stops = counting.stops;
    request(urlsOf(1));
    // A URL whose access did not start is never put on the list, so ending the attempt has nothing
    // to stop for it.
    EXPECT_TRUE(coordinator->securityScopedAccessURLs().isEmpty());
    coordinator->didFailToShareItems();
    EXPECT_EQ(counting.stops, stops);
}

TEST_F(SharePickerTest, ReportedProvidersHideOnlyAfterTheirLoadsAndOnlyForTheSameAttempt)
{
    const QList<QUrl> two = urlsOf(2);
    const QUrl other = QUrl::fromLocalFile(home.file(QStringLiteral("other.txt")));
    // Wraps the providers the way a report carries them, as a custom type inside a QVariant, next
    // to plain URLs and text.
    auto extension = [](QList<SharedItemProvider> attachments) {
        return QVariant::fromValue(SharedExtensionItem{std::move(attachments)});
    };
    // Answers at once, on the caller's thread, with no value and the error flag set.
    const SharedItemProvider failing{true, [](std::function<void(const QVariant&, bool)> done) { done({}, true); }};
    // Delivers bytes rather than a URL, ending in a line break that has to be dropped before the
    // text can match a path of the attempt.
    const SharedItemProvider text{true, [two](std::function<void(const QVariant&, bool)> done) {
                                      done(QVariant((two[1].toString() + QStringLiteral("\n")).toUtf8()), false);
                                  }};

    // Loads on other threads; the file of the attempt is found among others.
    request(two);
    // One failed load and one unrelated file come before the match, so neither may end the
    // evaluation early.
    coordinator->didShareItems({extension({failing, threadedProvider(other), threadedProvider(two[0])})});
    ASSERT_TRUE(waitUntil([&] { return shareZone().visibleFiles().size() == 1; }));
    EXPECT_TRUE(coordinator->lastShareSessionStandardizedPaths().isEmpty());

    // UTF-8 text of a "file:" URL with a line break names the file too.
    request(two);
    // Here the provider stands in the report directly, without an extension item around it. The
    // request just before made the files visible again; otherwise the wait below would succeed at
    // once on the previous result.
    coordinator->didShareItems({QVariant::fromValue(text)});
    ASSERT_TRUE(waitUntil([&] { return shareZone().visibleFiles().size() == 1; }));

    // A new attempt through the same anchor, or a request elsewhere, while a load runs: the late load
    // hides nothing.
    for (const bool newAttempt : {true, false}) {
        // The loader stores its callback here by reference, so this must outlive the load. A fresh
        // variable per round also keeps the assertion below from passing on the previous round's
        // callback.
        std::function<void(const QVariant&, bool)> pending;
        const SharedItemProvider held{
            true, [&pending](std::function<void(const QVariant&, bool)> done) { pending = std::move(done); }};
        request(two);
        coordinator->didShareItems({QVariant::fromValue(held)});
        settle();
        // Calling an empty std::function throws, so the test stops here if the load was never
        // requested.
        ASSERT_TRUE(pending) << "the evaluation is waiting for the load";
        // Each branch trips one guard by itself: preparing again replaces the attempt without a
        // new request, while a new request moves the counter and leaves the attempt alone. The new
        // attempt contains two[0] too, so matching by path alone would wrongly hide it.
        if (newAttempt)
            coordinator->prepareShareSession(urlsOf(1));
        else
            shareZone().beginShareRequest();
        pending(QVariant(two[0]), false);
        settle();
        EXPECT_EQ(shareZone().visibleFiles().size(), 3) << newAttempt;
    }

    // Providers that name none of the attempt's files clear its paths without hiding.
    shareZone().beginShareRequest();
    request(two);
    coordinator->didShareItems({extension({threadedProvider(other)})});
    // Nothing visible changes in this case, so the cleared paths are the only sign that the
    // evaluation has finished. Checking the file count earlier would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return coordinator->lastShareSessionStandardizedPaths().isEmpty(); }));
    EXPECT_EQ(shareZone().visibleFiles().size(), 3);
}

TEST_F(SharePickerTest, TheMenuShowsAtTheAnchorAMomentLaterUnlessTheAnchorWentAway)
{
    QWidget window;
    window.resize(200, 100);
    // The anchor has a coordinator of its own, separate from the fixture's, but both use the same
    // fake targets.
    auto* anchor = new SharePickerAnchor(shareZone(), shareZoneSettings(), targets, &window);
    window.show();
    // Connected before anything is presented, so that no signal can be missed.
    QSignalSpy shown(anchor->coordinator(), &ShareZoneSharePickerCoordinator::pickerShown);

    // No files: nothing happens and the flag stays raised.
    bool flag = true;
    // The callback lowers the flag once a request has been taken up. An empty list is not taken
    // up, so the callback must not run.
    anchor->update(flag, {}, [&] { flag = false; });
    settle();
    EXPECT_TRUE(flag);
    EXPECT_FALSE(anchor->coordinator()->retainingPicker());

    anchor->update(flag, urlsOf(2), [&] { flag = false; });
    // The callback is deferred rather than run inside update(), so the caller's state does not
    // change while it is still updating.
    EXPECT_TRUE(flag) << "presented on the next turn";
    settle();
    EXPECT_FALSE(flag);
    EXPECT_EQ(anchor->coordinator()->securityScopedAccessURLs().size(), 2) << "prepared at once";
    EXPECT_EQ(shown.count(), 0) << "shown only after the delay";
    ASSERT_TRUE(shown.wait(tessarine::testing::kEventBoundMs));
    auto* menu = shown.first().first().value<QMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Copy"));
    // Triggering the action stands in for a click. The fake records the target, the items and the
    // completion callback, which is used again further down.
    menu->actions().first()->trigger();
    ASSERT_EQ(targets.calls.size(), 1);
    EXPECT_EQ(targets.calls.first().target, QStringLiteral("copy"));
    EXPECT_EQ(targets.calls.first().items, urlsOf(2));
    menu->close();

    // The anchor gone within the delay: prepared, never shown.
    auto* gone = new QWidget(&window);
    // This part uses the fixture's coordinator, so the spy counts none of the signals from the
    // anchor's menu above.
    QSignalSpy goneShown(coordinator.get(), &ShareZoneSharePickerCoordinator::pickerShown);
    coordinator->presentSharePicker(urlsOf(1), gone);
    // Deleted in the same turn, before the delay can run out, so the pending show has to notice
    // that its widget no longer exists.
    delete gone;
    // wait() returns false only when its time is up, so this always lasts twice the delay, long
    // enough for a wrongly kept show to appear.
    EXPECT_FALSE(goneShown.wait(ShareZoneSharePickerCoordinator::kShowDelayMs * 2));
    // Losing the anchor cancels only the menu. The attempt stays prepared, with its path
    // remembered and its access open.
    EXPECT_EQ(coordinator->lastShareSessionStandardizedPaths().size(), 1);
    EXPECT_EQ(coordinator->securityScopedAccessURLs().size(), 1);

    // A report arriving after the coordinator is gone does nothing.
    targets.calls.first().done({true, {QVariant(urlsOf(1).first())}});
    // The callback is held in targets.calls and so survives the anchor. It is called once before
    // and once after this deletion; the second call must find the coordinator gone and return. No
    // expectation follows, since the failure would be a crash.
    delete anchor;
    targets.calls.first().done({true, {QVariant(urlsOf(1).first())}});
    settle();
}

TEST(ShareZoneSharedPaths, ReportedItemsNameStandardizedPaths)
{
    // Seven items give five paths. A QUrl counts by its path whatever its scheme, dot segments are
    // resolved, "file:" text is percent-decoded so "%20" becomes a space, and string lists are
    // searched. The relative path and the number 7 name nothing.
    const QVariantList items{QVariant(QUrl(QStringLiteral("file:///a/./b.txt"))),
                             QVariant(QUrl(QStringLiteral("https://example.org/x/../y"))),
                             QVariant(QStringLiteral("/c/d/../e")),
                             QVariant(QStringLiteral("file:///f%20g")),
                             QVariant(QStringLiteral("relative/path")),
                             QVariant(QStringList{QStringLiteral("/h")}),
                             QVariant(7)};
    EXPECT_EQ(ShareZoneSharePickerCoordinator::sharedFilePaths(items),
              (QSet<QString>{QStringLiteral("/a/b.txt"), QStringLiteral("/y"), QStringLiteral("/c/e"),
                             QStringLiteral("/f g"), QStringLiteral("/h")}));
}

// Tests the desktop targets with real files and child processes, while the clipboard is replaced
// by one in memory.
class DesktopShareTargetsTest : public ShareZoneTest {
protected:
    // A program in a folder of its own on PATH that writes its arguments, one a line, to a file.
    QString stub(const QString& name, int exitCode = 0)
    {
        const QString bin = home.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString path = bin + QLatin1Char('/') + name;
        QFile script(path);
        // Opening for writing truncates, so calling stub() again with the same name replaces the
        // script; the e-mail test uses this to change the exit code.
        script.open(QIODevice::WriteOnly);
        // Quoting "$@" keeps an argument with spaces whole, and printf with a fixed format prints
        // one that starts with dashes unchanged. The temporary stream flushes at the end of the
        // statement, before the file is closed.
        QTextStream(&script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record(name)
                             << "\"\nexit " << exitCode << "\n";
        script.close();
        // Without the execute permission the lookup on PATH would not find the stub.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString record(const QString& name) const
    {
        return home.path() + QStringLiteral("/") + name + QStringLiteral(".args");
    }
    // Gives an empty list while the program has not written yet, so it can be polled. Empty
    // arguments are dropped, and one containing a line break would count as two.
    QStringList recorded(const QString& name) const
    {
        QFile file(record(name));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Turns the callback into a return value. The result is empty if no report came within the
    // wait, so callers assert on it before reading it.
    std::optional<ShareReport> shareAndWait(tessarine::platform::ShareTargets& targets, const QString& id,
                                            const QList<QUrl>& items)
    {
        std::optional<ShareReport> report;
        targets.share(id, items, [&](ShareReport r) { report = std::move(r); });
        waitUntil([&] { return report.has_value(); });
        return report;
    }
    QStringList ids(const QList<ShareTarget>& list) const
    {
        QStringList out;
        for (const ShareTarget& target : list)
            out << target.id;
        return out;
    }

    // Lives in the fixture and therefore outlasts the targets that each test creates on its stack.
    tessarine::platform::MemoryPasteboard pasteboard;
};

TEST_F(DesktopShareTargetsTest, EmailAttachesEachFileAsOneArgumentAndReportsItsExitStatus)
{
    // The names are awkward on purpose: a space would split an argument passed through a shell,
    // and leading dashes could be read as an option.
    const QString a = makeFile(QStringLiteral("with space.txt"));
    const QString b = makeFile(QStringLiteral("--not-an-option.txt"));
    const QList<QUrl> items{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};
    tessarine::testing::EnvGuard path("PATH", QByteArray("/nonexistent"));
    // With an empty lookup function, programs are found through PATH. The empty folder list keeps
    // "open with" entries out of the expected targets.
    tessarine::platform::DesktopShareTargets targets(pasteboard, {}, [] { return QStringList(); });
    EXPECT_EQ(ids(targets.targets(items)), QStringList{QStringLiteral("copy")}) << "no e-mail without xdg-email";

    stub(QStringLiteral("xdg-email"));
    // The guards nest: this one is destroyed before the earlier one, so PATH is put back in steps.
    tessarine::testing::EnvGuard withStub("PATH", QFile::encodeName(home.path() + QStringLiteral("/bin")));
    // The same targets object now offers e-mail, so the earlier failed lookup must not have been
    // remembered.
    EXPECT_EQ(ids(targets.targets(items)), (QStringList{QStringLiteral("email"), QStringLiteral("copy")}));
    const std::optional<ShareReport> report = shareAndWait(targets, QStringLiteral("email"), items);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->shared);
    EXPECT_EQ(report->items, (QVariantList{QVariant(items[0]), QVariant(items[1])}));
    // Each file gets its own "--attach", and its path arrives as one unchanged argument: two files
    // make four arguments.
    EXPECT_EQ(recorded(QStringLiteral("xdg-email")),
              (QStringList{QStringLiteral("--attach"), a, QStringLiteral("--attach"), b}));

    // The program runs as before but exits with 3, and any claim of success must come from the
    // exit status, not from having started it.
    stub(QStringLiteral("xdg-email"), 3);
    const std::optional<ShareReport> failed = shareAndWait(targets, QStringLiteral("email"), items);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->shared);
}

TEST_F(DesktopShareTargetsTest, CopyPutsTheFilesOnTheClipboardAsUrisAndPaths)
{
    const QString a = makeFile(QStringLiteral("a.txt"));
    // In a URL a bare "#" would start a fragment, so it has to be encoded there, while the text
    // form keeps the plain path.
    const QString b = makeFile(QStringLiteral("b #1.txt"));
    tessarine::platform::DesktopShareTargets targets(
        pasteboard, [](const QString&) { return QString(); }, [] { return QStringList(); });
    const std::optional<ShareReport> report =
        shareAndWait(targets, QStringLiteral("copy"), {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    ASSERT_TRUE(report && report->shared);
    ASSERT_TRUE(pasteboard.contents());
    EXPECT_EQ(pasteboard.contents()->urls(), (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    EXPECT_TRUE(pasteboard.contents()->hasFormat(QStringLiteral("text/uri-list")));
    // One path per line with no line break after the last.
    EXPECT_EQ(pasteboard.contents()->text(), a + QLatin1Char('\n') + b);

    // A web address has no local file to put on the clipboard, so the report comes back as not
    // shared.
    const std::optional<ShareReport> nothing =
        shareAndWait(targets, QStringLiteral("copy"), {QUrl(QStringLiteral("https://x.org/a"))});
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->shared);
}

TEST_F(DesktopShareTargetsTest, OpenWithOffersApplicationsForTheFilesTypeAndStartsThemWithoutAShell)
{
    const QString viewer = stub(QStringLiteral("viewer"));
    const QString apps = home.dataHome() + QStringLiteral("/applications");
    QDir().mkpath(apps);
    // The file is closed, and its contents flushed, when the local QFile goes out of scope, so the
    // entry is complete on return.
    auto entry = [&](const QString& id, const QString& body) {
        QFile file(apps + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        file.open(QIODevice::WriteOnly);
        file.write(body.toUtf8());
    };
    // arg() fills in only the numbered marker; "%f" has no digit after the percent sign and stays
    // in the entry as its file placeholder.
    entry(QStringLiteral("text-viewer"),
          QStringLiteral("[Desktop Entry]\nType=Application\nName=Text Viewer\nExec=%1 --view %f\n"
                         "MimeType=text/plain;\n")
              .arg(viewer));
    entry(QStringLiteral("image-viewer"),
          QStringLiteral("[Desktop Entry]\nType=Application\nName=Pictures\nExec=%1 %U\n"
                         "MimeType=image/png;\n")
              .arg(viewer));
    // Matches the file's type, so only the terminal setting can keep it out of the offer.
    entry(QStringLiteral("in-terminal"), QStringLiteral("[Desktop Entry]\nType=Application\nName=Term\nExec=%1 %F\n"
                                                        "Terminal=true\nMimeType=text/plain;\n")
                                             .arg(viewer));
    tessarine::testing::EnvGuard path("PATH", QFile::encodeName(home.path() + QStringLiteral("/bin")));
    tessarine::platform::DesktopShareTargets targets(pasteboard, {}, [apps] { return QStringList{apps}; });

    // A shell would run the part in "$( )" and split the name at its spaces; the comparison of
    // recorded arguments below would then fail.
    const QString file = makeFile(QStringLiteral("notes $(touch pwned).txt"), 0, "plain text");
    const QList<ShareTarget> offered = targets.targets({QUrl::fromLocalFile(file)});
    // The identifier is "open-with:" followed by the entry's file name without its extension.
    EXPECT_EQ(ids(offered), (QStringList{QStringLiteral("copy"), QStringLiteral("open-with:text-viewer")}))
        << "only applications for the file's type, and none that needs a terminal";
    EXPECT_EQ(offered.last().title, QStringLiteral("Open with Text Viewer"));

    const std::optional<ShareReport> report =
        shareAndWait(targets, QStringLiteral("open-with:text-viewer"), {QUrl::fromLocalFile(file)});
    ASSERT_TRUE(report && report->shared);
    // The report can arrive before the started program has written its arguments, so the test
    // waits for both lines to be there.
    ASSERT_TRUE(waitUntil([&] { return recorded(QStringLiteral("viewer")).size() == 2; }));
    EXPECT_EQ(recorded(QStringLiteral("viewer")), (QStringList{QStringLiteral("--view"), file}));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/pwned")));
}

// A desktop with 1,500 installed applications, 300 of which open text. The share menu never reads them
// on the main thread (the folders are asked for, and the programs looked up, on a worker only); it
// lists the 300 by name in a submenu that stays within the screen; an application installed meanwhile
// is in the next menu.
TEST_F(DesktopShareTargetsTest, FifteenHundredApplicationsAreReadOffTheMainThreadOnceSortedAndKeptWithinTheScreen)
{
    const QString viewer = stub(QStringLiteral("viewer"));
    const QString apps = home.dataHome() + QStringLiteral("/applications");
    QDir().mkpath(apps);
    // The three-value form of arg() replaces all markers in one pass, and "%f" is again left
    // alone.
    const auto install = [&](const QString& id, const QString& name, const QString& type) {
        QFile file(apps + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\nMimeType=%3;\n")
                       .arg(name, viewer, type)
                       .toUtf8());
    };
    QStringList textNames;
    // 7919 shares no factor with 1500, so the 1,500 names are all different. For i = 0, 5, 10, 15
    // they are App 0000, App 0595, App 1190 and App 0285, so file order cannot pass for name
    // order.
    for (int i = 0; i < 1500; ++i) {
        // Names in no order of their files: a scrambled number.
        const QString name = QStringLiteral("App %1").arg((i * 7919) % 1500, 4, 10, QLatin1Char('0'));
        // Every fifth entry opens text: 1500 / 5 = 300.
        const bool text = i % 5 == 0;
        install(QStringLiteral("app%1").arg(i), name,
                text ? QStringLiteral("text/plain") : QStringLiteral("image/png"));
        if (text)
            textNames << name;
    }
    // The numbers are padded to four digits, so sorting as text also sorts them by number.
    textNames.sort();
    tessarine::testing::EnvGuard path("PATH", QFile::encodeName(home.path() + QStringLiteral("/bin")));

    QThread* const gui = QThread::currentThread();
    // Atomic because the functions below are called from a worker while the test reads the counts
    // here.
    std::atomic<int> folderAsksOnGui{0};
    std::atomic<int> lookupsOnGui{0};
    std::atomic<int> folderAsks{0};
    // Both functions are supplied by the test so that they can note the calling thread; they still
    // do the real lookup and return the real folder.
    tessarine::platform::DesktopShareTargets targets(
        pasteboard,
        [&](const QString& name) {
            lookupsOnGui += QThread::currentThread() == gui ? 1 : 0;
            return QStandardPaths::findExecutable(name);
        },
        [&] {
            ++folderAsks;
            folderAsksOnGui += QThread::currentThread() == gui ? 1 : 0;
            return QStringList{apps};
        });
    // Declared after the targets and counters it reaches, so it is destroyed before them.
    ShareZoneSharePickerCoordinator picker(shareZone(), shareZoneSettings(), targets);
    QWidget window;
    window.resize(200, 40);
    window.show();
    const QUrl file = QUrl::fromLocalFile(makeFile(QStringLiteral("notes.txt"), 0, "plain text"));

    // A new spy for each call ensures that the returned menu belongs to this presentation. A null
    // result means no menu appeared in time, so callers assert on it.
    const auto present = [&]() -> QMenu* {
        QSignalSpy shown(&picker, &ShareZoneSharePickerCoordinator::pickerShown);
        picker.presentSharePicker({file}, &window);
        if (!shown.wait(tessarine::testing::kEventBoundMs))
            return nullptr;
        return shown.first().first().value<QMenu*>();
    };
    QMenu* menu = present();
    ASSERT_TRUE(menu);
    auto* more = menu->findChild<QMenu*>(QStringLiteral("openWithMenu"));
    ASSERT_TRUE(more) << "300 applications do not go into the menu itself";
    QStringList listed;
    for (QAction* action : more->actions())
        listed << action->text();
    // Comparing whole lists checks order, number and the absence of image applications at once.
    EXPECT_EQ(listed, textNames) << "every application for text, by name";
    more->popup(QPoint(0, 0));
    // The height is compared only once the menu is really on screen, where it has been laid out
    // for that screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(more, tessarine::testing::kEventBoundMs));
    const QRect screen = more->screen()->availableGeometry();
    EXPECT_LE(more->height(), screen.height()) << "scrolls within the screen";
    saveScreenshot(more, QStringLiteral("sharezone-open-with-menu"));
    more->close();
    menu->close();
    EXPECT_EQ(folderAsksOnGui.load(), 0) << "the applications were read on the main thread";
    EXPECT_EQ(lookupsOnGui.load(), 0) << "programs were looked up on the main thread";

    // Installed meanwhile: the next menu has it, first by name.
    install(QStringLiteral("aardvark"), QStringLiteral("Aardvark Notes"), QStringLiteral("text/plain"));
    menu = present();
    ASSERT_TRUE(menu);
    // Has to be looked up again, because the earlier pointer belongs to the previous menu.
    more = menu->findChild<QMenu*>(QStringLiteral("openWithMenu"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->actions().value(0)->text(), QStringLiteral("Aardvark Notes"));
    // The 300 from before plus the new one. "Aardvark" sorts before "App", which puts it first.
    EXPECT_EQ(more->actions().size(), 301);
    // The counters are never reset, so this covers both presentations, including the reading that
    // found the new entry.
    EXPECT_EQ(folderAsksOnGui.load(), 0);
    EXPECT_EQ(lookupsOnGui.load(), 0);
    menu->close();
}

} // namespace
