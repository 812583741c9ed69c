// The whole program, started as a user starts it, given what a user hands it by pasting and dropping:
// an 18 MB text pasted from a GTK program into the quick note, 300 files dragged from a GTK window onto
// the share zone, 5,000 files dragged across the strip and dropped wherever the strip takes them, and a
// quit while a large dropped file is still being copied in. Throughout, its main thread keeps answering
// (a probe on the single-instance socket, every 50 ms), and what it keeps is right: the note cut to its
// limit, the last 20 files in the order dropped, no partial copy left behind.
//
// Each case prints one "hostile-input:" line with its figures; benchmarks/app/hostile-inputs.sh runs
// this program too and shows them beside the other hostile inputs.

#include "GtkFileDrag.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "support/ProgramProbe.h"
#include "support/OutsidePrograms.h"
#include "support/ProgramUnderTest.h"
#include "support/TestFiles.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include <csignal>

using tessarine::testing::GtkHelper;
using tessarine::testing::HeldDrag;
using tessarine::testing::ProgramProbe;
using tessarine::testing::stripItemSpans;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

const QStringList kStripIds = {QStringLiteral("sharezone"), QStringLiteral("quicknote"), QStringLiteral("dropzone")};

// A throw-away home with the share zone, the quick note and the drop zone on the strip.
struct Stage {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    QProcessEnvironment environment;

    QString path(const QString& relative) const { return home + u'/' + relative; }
    QString preferencesPath() const { return path(QStringLiteral(".config/vantorel.Tessarine/preferences.json")); }
    QString inbox() const { return path(QStringLiteral(".local/share/vantorel.Tessarine/ShareZoneInbox")); }
    QString runtimeDir() const { return root.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/vantorel.Tessarine/tessarine.socket"); }
    QStringList inboxNames() const
    {
        return QDir(inbox()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

void prepare(Stage& stage, const QProcessEnvironment& base)
{
    ASSERT_TRUE(stage.root.isValid());
    for (const char* folder : {".config", ".local/share", ".cache", "Documents", "Downloads"})
        QDir().mkpath(stage.path(QString::fromLatin1(folder)));
    QDir().mkpath(stage.runtimeDir());
    QFile::setPermissions(stage.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonArray ids;
    for (const QString& id : kStripIds)
        ids.append(id);
    const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                        {QStringLiteral("name"), QStringLiteral("Work")},
                                        {QStringLiteral("widgetIds"), ids}}};
    const QVariantMap values{
        {QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact)},
        {QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work")},
    };
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).save(values));
    stage.environment = base;
    stage.environment.insert(QStringLiteral("HOME"), stage.home);
    stage.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), stage.path(QStringLiteral(".config")));
    stage.environment.insert(QStringLiteral("XDG_DATA_HOME"), stage.path(QStringLiteral(".local/share")));
    stage.environment.insert(QStringLiteral("XDG_CACHE_HOME"), stage.path(QStringLiteral(".cache")));
    stage.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), stage.runtimeDir());
    // An address where nothing listens: with none at all, libdbus would start a bus of its own for the
    // display, which outlives the test with what it started (a keyring, a notification server).
    stage.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=/nonexistent/no-session-bus"));
}

// The program on a stage, its strip found and settled, watched by a probe.
class RunningProgram {
public:
    RunningProgram(X11Session& session, Stage& stage) : m_session(session), m_stage(stage)
    {
        m_program.setProcessEnvironment(stage.environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_program, &QProcess::readyRead, [this] { m_log += m_program.readAll(); });
        m_program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)));
        if (!m_program.waitForStarted(tessarine::testing::kEventBoundMs))
            return;
        m_probe = std::make_unique<ProgramProbe>(stage.socketPath(), m_program.processId());
        xcb_window_t strip = XCB_NONE;
        X11Session::waitUntil([&] {
            strip = session.clientOfProcess(m_program.processId());
            return strip != XCB_NONE && m_probe->hasAnswered();
        });
        if (strip == XCB_NONE)
            return;
        // The start's own work done: a second in which every answer came quickly.
        for (int second = 0; second < 15; ++second) {
            m_probe->reset();
            X11Session::waitUntil([] { return false; }, 1000);
            const ProgramProbe::Figures settling = m_probe->figures();
            if (settling.answered >= 10 && settling.longestOwnStall < 100ms)
                break;
        }
        m_strip = strip;
        m_frame = session.geometry(strip).value_or(QRect());
        m_items = stripItemSpans(m_frame);
    }
    ~RunningProgram() { quit(); }

    bool stripShown() const { return m_items.size() == kStripIds.size(); }
    QString whatWasFound() const
    {
        return QStringLiteral("found %1 strip items in %2x%3\n")
                   .arg(m_items.size())
                   .arg(m_frame.width())
                   .arg(m_frame.height())
               + QString::fromLocal8Bit(m_log.right(3000));
    }
    QRect stripFrame() const { return m_frame; }
    xcb_window_t stripWindow() const { return m_strip; }
    QPoint itemCentre(const QString& id) const
    {
        const auto& [left, right] = m_items[kStripIds.indexOf(id)];
        return {(left + right) / 2, m_frame.center().y()};
    }
    ProgramProbe& probe() { return *m_probe; }
    // The program's windows on screen: the strip, and a popover once one is open.
    int windowsShown() const
    {
        // A search that finds nothing ends with a failure, which counts as none here.
        const QByteArray ids =
            m_session
                .xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(m_program.processId())})
                .value_or(QByteArray())
                .trimmed();
        return ids.isEmpty() ? 0 : int(ids.split('\n').size());
    }
    // SIGTERM, as a session ends it; true when it left within the bound.
    bool quit()
    {
        if (m_program.state() == QProcess::NotRunning)
            return m_quitInTime;
        ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        m_quitInTime = m_program.waitForFinished(tessarine::testing::kEventBoundMs);
        if (!m_quitInTime)
            tessarine::testing::endProgram(m_program);
        m_log += m_program.readAll();
        return m_quitInTime;
    }
    QVariantMap preferences() const
    {
        return tessarine::platform::FilePreferencesStorage(m_stage.preferencesPath()).load();
    }

private:
    X11Session& m_session;
    Stage& m_stage;
    QProcess m_program;
    QByteArray m_log;
    std::unique_ptr<ProgramProbe> m_probe;
    xcb_window_t m_strip = XCB_NONE;
    QRect m_frame;
    QList<std::pair<int, int>> m_items;
    bool m_quitInTime = false;
};

void printFigures(const char* name, const ProgramProbe::Figures& f)
{
    // The line benchmarks/app/hostile-inputs.sh reads; kept stable.
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line 0\n",
                name, static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB));
    std::fflush(stdout);
}

// Drags from the GTK window onto a point, in the small steps a hand makes, so both toolkits see a
// drag start, enter and move. Each step is its own xdotool run, this process serving its events between.
void dragTo(X11Session& session, const QPoint& from, const QPoint& to)
{
    const auto pause = [](int ms) { X11Session::waitUntil([] { return false; }, ms); };
    const auto move = [&](const QPoint& p) {
        session.xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    };
    move(from);
    pause(200);
    session.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= 8; ++i) {
        pause(100);
        move(from + (to - from) * i / 8);
    }
    pause(300);
    move(to + QPoint(2, 0));
    pause(300);
    session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Places found along a line, grouped into the runs where they lie side by side: one run a drop target.
QList<QPoint> runCentres(QList<QPoint> places, int step)
{
    std::sort(places.begin(), places.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    QList<QPoint> centres;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= places.size(); ++i) {
        if (i == places.size() || places[i].x() - places[i - 1].x() > step) {
            centres.append(QPoint((places[start].x() + places[i - 1].x()) / 2, places[start].y()));
            start = i;
        }
    }
    return places.isEmpty() ? QList<QPoint>() : centres;
}

// The quick notes as stored.
QJsonArray storedQuickNotes(const QVariantMap& preferences)
{
    return QJsonDocument::fromJson(preferences.value(QStringLiteral("tessarine_quicknotes")).toByteArray()).array();
}

// The share zone's entries as stored: their shown names, first to last.
QStringList storedShareZoneNames(const QVariantMap& preferences)
{
    const QJsonArray entries =
        QJsonDocument::fromJson(preferences.value(QStringLiteral("tessarine_sharezone_files")).toByteArray()).array();
    QStringList names;
    for (const QJsonValue& entry : entries)
        names.append(entry.toObject().value(QStringLiteral("displayName")).toString());
    return names;
}

class PasteAndDropProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
        prepare(stage, session->environment());
    }
    X11Session* session = nullptr;
    Stage stage;
};

TEST_F(PasteAndDropProgramTest, EighteenMegabytesPastedIntoTheQuickNoteAreCutToItsLimitWithoutAFreeze)
{
    // A text of 18 MB in lines, held on the clipboard by a GTK program, as an editor holds a copied log.
    QByteArray text;
    text.reserve(18 << 20);
    for (int line = 0; text.size() < (18 << 20); ++line)
        text += "line " + QByteArray::number(line) + " of a log the user copied whole by mistake\n";
    writeTestFile(stage.root.path() + QStringLiteral("/paste.txt"), text);
    GtkHelper owner(QStringLiteral("tests/platform/x11/GtkClipboardOwner.py"),
                    {stage.root.path() + QStringLiteral("/paste.txt")}, session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !owner.line("owning").isEmpty(); })) << owner.errors().data();

    RunningProgram program(*session, stage);
    ASSERT_TRUE(program.stripShown()) << program.whatWasFound().toStdString();
    const QPoint note = program.itemCentre(QStringLiteral("quicknote"));
    session->xdotool({QStringLiteral("mousemove"), QString::number(note.x()), QString::number(note.y()),
                      QStringLiteral("click"), QStringLiteral("1")});
    // The popover opens with its field focused.
    ASSERT_TRUE(X11Session::waitUntil([&] { return program.windowsShown() > 1; })) << "no popover opened";
    program.probe().reset();
    session->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
    // A watch of fixed length, not a wait for something: the probe looks for stalls all along the paste.
    X11Session::waitUntil([] { return false; }, 6000);
    const ProgramProbe::Figures figures = program.probe().figures();
    printFigures("an 18 MB text pasted into the quick note", figures);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        tessarine::testing::screenshotPath(QStringLiteral("paste-and-drop/QuickNotePaste")));
    session->xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(X11Session::waitUntil([&] { return storedQuickNotes(program.preferences()).size() == 1; }))
        << "the pasted note was not stored";
    ASSERT_TRUE(program.quit());

    EXPECT_LE(figures.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(figures.unanswered, 0);
    const QJsonArray notes = storedQuickNotes(program.preferences());
    ASSERT_EQ(notes.size(), 1) << "the pasted note was not added";
    EXPECT_EQ(notes.first().toObject().value(QStringLiteral("text")).toString(), QStringLiteral("line 0 of a lo"))
        << "the note keeps the paste's first 14 characters, trimmed";
}

TEST_F(PasteAndDropProgramTest, ThreeHundredFilesDraggedFromAGtkWindowKeepTheLastTwentyInTheOrderDropped)
{
    QString listing;
    for (int i = 0; i < 300; ++i) {
        const QString path = stage.path(QStringLiteral("Downloads/scan %1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        writeTestFile(path, QByteArray(64 * 1024, char('a' + i % 26)));
        listing += path + u'\n';
    }
    writeTestFile(stage.root.path() + QStringLiteral("/files.txt"), listing.toUtf8());
    // What an earlier run left behind when it was ended during a copy, under the name a copy has until
    // it is whole.
    writeTestFile(stage.inbox() + QStringLiteral("/.partial-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                  QByteArray(4096, 'x'));

    RunningProgram program(*session, stage);
    ASSERT_TRUE(program.stripShown()) << program.whatWasFound().toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return stage.inboxNames().isEmpty(); }))
        << "left in the inbox at start: " << stage.inboxNames().join(u' ').toStdString();

    GtkHelper source(QStringLiteral("tests/app/GtkFileDragSource.py"),
                     {stage.root.path() + QStringLiteral("/files.txt")}, session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !source.line("ready").isEmpty(); })) << source.errors().data();
    const QList<QByteArray> ready = source.line("ready").split(' ');
    const QPoint from(ready.value(1).toInt(), ready.value(2).toInt());

    program.probe().reset();
    dragTo(*session, from, program.itemCentre(QStringLiteral("sharezone")));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !source.line("sent").isEmpty(); }))
        << "the drop never asked the GTK window for its files";
    EXPECT_TRUE(X11Session::waitUntil([&] { return stage.inboxNames().size() == 20; }))
        << stage.inboxNames().size() << " copies in the inbox";
    // A while more, for anything late (a copy beyond the twentieth, a deletion) to show.
    X11Session::waitUntil([] { return false; }, 3000);
    const ProgramProbe::Figures figures = program.probe().figures();
    printFigures("300 files dragged from a GTK window onto the share zone", figures);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        tessarine::testing::screenshotPath(QStringLiteral("paste-and-drop/ShareZoneDrop")));
    ASSERT_TRUE(program.quit());

    EXPECT_LE(figures.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(figures.unanswered, 0);
    QStringList expected;
    for (int i = 299; i >= 280; --i)
        expected.append(QStringLiteral("scan %1.pdf").arg(i, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(storedShareZoneNames(program.preferences()), expected);
    EXPECT_EQ(stage.inboxNames().size(), 20);
}

// A select-all of 5,000 photos in a folder with a long path, dragged from a GTK window across the strip
// on the way elsewhere, then dropped on each place of the strip that takes it. The places are found by
// the sweep itself (wherever the program answers the drag), not from a list of items.
TEST_F(PasteAndDropProgramTest, FiveThousandFilesDraggedOverAndDroppedOnEveryDropTargetOfTheStripWithoutAFreeze)
{
    const QString folder =
        stage.path(QStringLiteral("Pictures/Holiday in the mountains, summer 2026 (camera and phone, not yet sorted)/"
                                  "Day 3 - the long walk along the ridge to the hut"));
    QDir().mkpath(folder);
    QString listing;
    for (int i = 0; i < 5000; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1 edited.jpg").arg(20260700 + i);
        writeTestFile(path, QByteArray());
        listing += path + u'\n';
    }
    ASSERT_GT(listing.toUtf8().size(), 600 * 1024) << "the file addresses make a few hundred KB";
    writeTestFile(stage.root.path() + QStringLiteral("/files.txt"), listing.toUtf8());

    RunningProgram program(*session, stage);
    ASSERT_TRUE(program.stripShown()) << program.whatWasFound().toStdString();
    GtkHelper source(QStringLiteral("tests/app/GtkFileDragSource.py"),
                     {stage.root.path() + QStringLiteral("/files.txt"), QStringLiteral("--with-text")},
                     session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !source.line("ready").isEmpty(); })) << source.errors().data();
    const QList<QByteArray> ready = source.line("ready").split(' ');
    const QPoint from(ready.value(1).toInt(), ready.value(2).toInt());
    const QRect strip = program.stripFrame();
    constexpr int kStep = 8;

    // The share zone copies what it took on workers and lists it when the last copy ends: until then
    // its item may still widen, though nothing on the strip moved for a while.
    QStringList lastTwenty;
    for (int i = 4999; i >= 4980; --i)
        lastTwenty.append(QStringLiteral("IMG_%1 edited.jpg").arg(20260700 + i));
    bool sharedAll = false;
    const auto shareZoneAtRest = [&] {
        const QStringList inbox = stage.inboxNames();
        return sharedAll ? inbox.size() == 20 && storedShareZoneNames(program.preferences()) == lastTwenty
                         : inbox.isEmpty();
    };
    QList<std::pair<int, int>> items;

    program.probe().reset();
    // The places that take the drag, found by sweeping a drag that passes over the whole strip and is let
    // go below it. A drop changes what an item shows, and so where the strip's items stand: each drop
    // sweeps again, once the strip stopped moving, to find where its place is now.
    const auto sweptTargets = [&](QList<QPoint>& targets) {
        targets.clear();
        ASSERT_TRUE(tessarine::testing::waitUntilStripIsStill(*session, program.stripWindow(), program.probe(),
                                                              shareZoneAtRest))
            << "the strip did not come to rest; the share zone lists "
            << storedShareZoneNames(program.preferences()).size() << " files";
        items = stripItemSpans(session->geometry(program.stripWindow()).value_or(QRect()));
        HeldDrag drag(*session, source, from);
        ASSERT_TRUE(drag.began()) << source.errors().data();
        const std::optional<QList<QPoint>> accepted = drag.sweep(strip, kStep);
        drag.letGoOver(QPoint(strip.x() + 20, strip.bottom() + 300));
        ASSERT_TRUE(accepted.has_value()) << "the sweep over the strip did not end";
        targets = runCentres(*accepted, kStep);
    };
    QList<QPoint> targets;
    sweptTargets(targets);
    EXPECT_TRUE(source.lines("sent").isEmpty()) << "a drag that only passed over was read";
    // The share zone and the drop zone take files; the walk finds them by their answers.
    EXPECT_GE(targets.size(), 2) << "the sweep found too few drop targets on the strip";
    for (const QString& id : {QStringLiteral("sharezone"), QStringLiteral("dropzone")}) {
        const QPoint centre = program.itemCentre(id);
        EXPECT_TRUE(std::any_of(targets.cbegin(), targets.cend(),
                                [&](const QPoint& t) { return std::abs(t.x() - centre.x()) < 40; }))
            << id.toStdString() << " was not found taking the drag";
    }
    const qsizetype found = targets.size();
    for (qsizetype i = 0; i < found; ++i) {
        if (i > 0) {
            const qsizetype sentBefore = source.lines("sent").size();
            sweptTargets(targets);
            EXPECT_EQ(source.lines("sent").size(), sentBefore) << "a drag that only passed over was read";
            ASSERT_EQ(targets.size(), found) << "the strip took the drag at another number of places after a drop";
        }
        const QPoint target = targets.at(i);
        SCOPED_TRACE(QStringLiteral("drop at %1,%2").arg(target.x()).arg(target.y()).toStdString());
        const qsizetype sent = source.lines("sent").size();
        HeldDrag drag(*session, source, from);
        ASSERT_TRUE(drag.began()) << source.lines("").join(' ').right(600).data() << source.errors().data();
        EXPECT_TRUE(drag.moveTo(target)) << "the place found taking the drag refused it: "
                                         << source.lines("").join(' ').right(600).data();
        drag.release();
        if (items.size() == kStripIds.size()) {
            const auto& [left, right] = items.at(kStripIds.indexOf(QStringLiteral("sharezone")));
            sharedAll = sharedAll || (left <= target.x() && target.x() <= right);
        }
        EXPECT_TRUE(X11Session::waitUntil([&] { return source.lines("sent").size() > sent; }))
            << "the drop never asked the GTK window for its files";
    }
    // A while more, for what the drops started (bookmarks, copies, the items' icons) to show.
    X11Session::waitUntil([] { return false; }, 3000);
    const ProgramProbe::Figures figures = program.probe().figures();
    printFigures("5,000 files (600 KB of addresses) dragged over the strip and dropped on each drop target", figures);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        tessarine::testing::screenshotPath(QStringLiteral("paste-and-drop/DragOverEveryTarget")));
    EXPECT_TRUE(program.quit()) << "SIGTERM did not end the program";

    EXPECT_LE(figures.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(figures.unanswered, 0);
    EXPECT_EQ(stage.inboxNames().size(), 20) << "the share zone keeps the last 20 files dropped";
}

TEST_F(PasteAndDropProgramTest, QuittingDuringALargeCopyLeavesNoPartialFileInTheInbox)
{
    // A disk image of 3 GB, sparse so the test costs no disk: it reads and copies as a real one.
    const QString image = stage.path(QStringLiteral("Downloads/installer.iso"));
    writeTestFile(image, "ISO", 3LL << 30);
    writeTestFile(stage.root.path() + QStringLiteral("/files.txt"), image.toUtf8() + '\n');

    RunningProgram program(*session, stage);
    ASSERT_TRUE(program.stripShown()) << program.whatWasFound().toStdString();
    GtkHelper source(QStringLiteral("tests/app/GtkFileDragSource.py"),
                     {stage.root.path() + QStringLiteral("/files.txt")}, session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !source.line("ready").isEmpty(); })) << source.errors().data();
    const QList<QByteArray> ready = source.line("ready").split(' ');
    dragTo(*session, QPoint(ready.value(1).toInt(), ready.value(2).toInt()),
           program.itemCentre(QStringLiteral("sharezone")));
    const auto partialSize = [&] {
        const QStringList names = stage.inboxNames();
        return names.isEmpty() ? qint64(-1) : QFileInfo(stage.inbox() + u'/' + names.first()).size();
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return partialSize() > 0; })) << "the copy never started";
    ASSERT_LT(partialSize(), 3LL << 30) << "the copy ended before the quit; the case needs a larger file";

    EXPECT_TRUE(program.quit()) << "SIGTERM did not end the program";
    EXPECT_TRUE(stage.inboxNames().isEmpty()) << "left in the inbox: " << stage.inboxNames().join(u' ').toStdString();
    EXPECT_TRUE(storedShareZoneNames(program.preferences()).isEmpty());
    EXPECT_EQ(QFileInfo(image).size(), 3LL << 30) << "the user's file is left alone";
}

} // namespace
