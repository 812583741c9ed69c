// The whole program, started as a user starts it with every widget on its strip, under a drag from a
// GTK window of a select-all of 5,000 photos in a folder with a long path (several hundred KB of file
// addresses). A walk over the accessibility tree (tests/app/text_field_walk.py, in its drag mode) opens
// every view of one area of the program (the strip and every popover its items open; every page of the
// configure window) and hands the test the centre of everything the view shows; the drag passes over
// each, and wherever the program took it, a drag is dropped there. Nothing names a drop target: one
// added to any view is met too. Throughout, the main thread answers (a probe on the single-instance
// socket, every 50 ms), a drag that only passes over is never read, and the program is alive after.
//
// Each area prints one "hostile-input:" line; benchmarks/app/hostile-inputs.sh shows it.

#include "GtkFileDrag.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "support/ProgramProbe.h"
#include "support/ProgramUnderTest.h"
#include "support/SourceCatalogue.h"
#include "support/StepScript.h"
#include "support/TestFiles.h"
#include "support/UnlockedKeyring.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include <csignal>

using tessarine::testing::GtkHelper;
using tessarine::testing::HeldDrag;
using tessarine::testing::ProgramProbe;
using tessarine::testing::StepScript;
using tessarine::testing::UnlockedKeyring;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

constexpr int kStartTimeoutMs = 60000;
// Each step of the walk answers within this; a walk that stopped is a fault, not a wait.
constexpr int kStepTimeoutMs = 120000;

struct Stage {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    QProcessEnvironment environment;

    QString path(const QString& relative) const { return home + u'/' + relative; }
    QString preferencesPath() const { return path(QStringLiteral(".config/vantorel.Tessarine/preferences.json")); }
    QString runtimeDir() const { return root.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/vantorel.Tessarine/tessarine.socket"); }
};

// A home with every widget on the strip. What a press or a drop may set off stays inside it: no desktop
// entries to launch, a handler for links that opens nothing, every service on a closed port.
void prepare(Stage& stage)
{
    ASSERT_TRUE(stage.root.isValid());
    for (const char* folder : {".config", ".local/share", ".cache", "Documents", "Downloads", "bin", "empty"})
        QDir().mkpath(stage.path(QString::fromLatin1(folder)));
    QDir().mkpath(stage.runtimeDir());
    QFile::setPermissions(stage.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* opener : {"xdg-open", "gio", "sensible-browser", "x-www-browser"}) {
        const QString file = stage.path(QStringLiteral("bin/") + QString::fromLatin1(opener));
        writeTestFile(file, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QJsonArray strip;
    for (const auto& row : tessarine::testing::sourceCatalogueRows()) {
        if (row.id != QLatin1String("feednotices"))
            strip.append(row.id);
    }
    const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                        {QStringLiteral("name"), QStringLiteral("Work")},
                                        {QStringLiteral("widgetIds"), strip}}};
    const QVariantMap values{
        {QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact)},
        {QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work")},
    };
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).save(values));

    stage.environment = X11Session::current()->environment();
    QProcessEnvironment& env = stage.environment;
    env.insert(QStringLiteral("HOME"), stage.home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stage.path(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), stage.path(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), stage.path(QStringLiteral("empty")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), stage.path(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), stage.runtimeDir());
    env.insert(QStringLiteral("PATH"), stage.path(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
    for (const char* service :
         {"TESSARINE_OPEN_METEO_URL", "TESSARINE_STOOQ_URL", "TESSARINE_CHART_URL", "TESSARINE_COINGECKO_URL",
          "TESSARINE_MUSIC_SEARCH_URL", "TESSARINE_FX_RATES_URL", "TESSARINE_APP_STATUS_URL"})
        env.insert(QString::fromLatin1(service), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
}

[[maybe_unused]] const auto* const unlockedKeyring = ::testing::AddGlobalTestEnvironment(new UnlockedKeyring);

// The program on a stage, watched by a probe from its first answer.
class RunningProgram {
public:
    RunningProgram(X11Session& session, Stage& stage)
    {
        m_program.setProcessEnvironment(stage.environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_program, &QProcess::readyRead, [this] { m_log += m_program.readAll(); });
        m_program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)));
        if (!m_program.waitForStarted(tessarine::testing::kEventBoundMs))
            return;
        m_probe = std::make_unique<ProgramProbe>(stage.socketPath(), m_program.processId());
        X11Session::waitUntil(
            [&] { return session.clientOfProcess(m_program.processId()) != XCB_NONE && m_probe->hasAnswered(); },
            kStartTimeoutMs);
        // The start's own work done: a second in which every answer came quickly.
        for (int second = 0; second < 15; ++second) {
            m_probe->reset();
            X11Session::waitUntil([] { return false; }, 1000);
            const ProgramProbe::Figures settling = m_probe->figures();
            if (settling.answered >= 10 && settling.longestOwnStall < 100ms)
                break;
        }
    }
    ~RunningProgram()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        if (!m_program.waitForFinished(tessarine::testing::kEventBoundMs)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
    bool answers() const { return m_probe && m_probe->hasAnswered(); }
    bool running() const { return m_program.state() == QProcess::Running; }
    qint64 pid() const { return m_program.processId(); }
    ProgramProbe& probe() { return *m_probe; }
    std::string logTail() const { return m_log.right(3000).toStdString(); }

private:
    QProcess m_program;
    QByteArray m_log;
    std::unique_ptr<ProgramProbe> m_probe;
};

void printFigures(const QString& name, const ProgramProbe::Figures& f)
{
    // The line benchmarks/app/hostile-inputs.sh reads; kept stable.
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line 0\n",
                qPrintable(name), static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB));
    std::fflush(stdout);
}

QString walkScript(const char* name)
{
    return QStringLiteral(TESSARINE_SOURCE_DIR "/../tests/app/") + QString::fromLatin1(name);
}

// "drag WHERE | X,Y X,Y ...": the view's name and its places.
std::pair<QString, QList<QPoint>> viewOf(const QByteArray& line)
{
    const qsizetype bar = line.indexOf('|');
    QList<QPoint> places;
    for (const QByteArray& word : line.mid(bar + 1).simplified().split(' ')) {
        const QList<QByteArray> xy = word.split(',');
        if (xy.size() == 2)
            places.append({xy[0].toInt(), xy[1].toInt()});
    }
    return {QString::fromUtf8(line.mid(5, bar - 5).trimmed()), places};
}

// One area of the program the walk covers, with its own program start, so the areas run side by side.
struct DraggedArea {
    const char* area;
    // The fewest views the walk opens there: one that opened fewer went wrong.
    int fewestViews;
    // Views (by the start of their names) where the walk must find a place that takes files.
    std::vector<const char*> mustTake;
};

void PrintTo(const DraggedArea& dragged, std::ostream* out)
{
    *out << dragged.area;
}

class DragWalkTest : public ::testing::TestWithParam<DraggedArea> {};

TEST_P(DragWalkTest, EveryPlaceThatTakesADragOfFiveThousandFilesIsFoundAndDroppedOnWithoutAFreeze)
{
    const DraggedArea& area = GetParam();
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    Stage stage;
    prepare(stage);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(UnlockedKeyring::running()) << "no secret service";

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
    ASSERT_TRUE(program.answers()) << program.logTail();
    GtkHelper source(
        QStringLiteral("tests/app/GtkFileDragSource.py"),
        {stage.root.path() + QStringLiteral("/files.txt"), QStringLiteral("--with-text"), QStringLiteral("--corner")},
        session->environment());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !source.line("ready").isEmpty(); })) << source.errors().data();
    const QList<QByteArray> ready = source.line("ready").split(' ');
    const QPoint from(ready.value(1).toInt(), ready.value(2).toInt());
    // Where a drag is let go of with no drop: the bare desktop in the screen's bottom left corner, away
    // from the strip, the configure window and the GTK window in the other corner.
    const QList<QByteArray> screen =
        session->xdotoolOutput({QStringLiteral("getdisplaygeometry")}).value_or("1280 800").simplified().split(' ');
    const QPoint nowhere(2, screen.value(1).toInt() - 2);

    StepScript walk({walkScript("text_field_walk.py"), QString::number(program.pid()),
                     tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)),
                     QStringLiteral("drag-walk"), QString::fromLatin1(area.area)},
                    stage.environment);

    ProgramProbe::Figures worst;
    QString worstView;
    const auto fold = [&](const QString& where) {
        const ProgramProbe::Figures f = program.probe().figures();
        if (f.longestOwnStall > worst.longestOwnStall)
            worstView = where;
        worst.longestOwnStall = std::max(worst.longestOwnStall, f.longestOwnStall);
        worst.longestRoundTrip = std::max(worst.longestRoundTrip, f.longestRoundTrip);
        worst.unanswered += f.unanswered;
        worst.answered += f.answered;
        worst.peakRssKiB = std::max(worst.peakRssKiB, f.peakRssKiB);
        worst.highWaterRssKiB = std::max(worst.highWaterRssKiB, f.highWaterRssKiB);
        if (worst.rssAtResetKiB == 0)
            worst.rssAtResetKiB = f.rssAtResetKiB;
        program.probe().reset();
    };
    // Lets go of a drag where nothing takes it and waits for the GTK window to end it.
    const auto letGo = [&](std::unique_ptr<HeldDrag>& held) {
        if (held)
            held->letGoOver(nowhere);
        held.reset();
    };
    // Drops a new drag at `place`; true when it was taken there and read once, from the drop.
    const auto dropAt = [&](std::unique_ptr<HeldDrag>& held, const QPoint& place) {
        const qsizetype sent = source.lines("sent").size();
        if (!held)
            held = std::make_unique<HeldDrag>(*session, source, from);
        const bool taken = held->began() && held->moveTo(place);
        held->release();
        held.reset();
        return taken && X11Session::waitUntil([&] { return source.lines("sent").size() > sent; });
    };

    std::unique_ptr<HeldDrag> held;
    bool heldBeforeOpening = false;
    std::map<QString, QList<QPoint>> taking; // each view's places that took the drag, as first found
    std::map<QString, int> droppedOn;
    QStringList notes;
    int views = -1;
    int opened = 0;
    program.probe().reset();
    while (const std::optional<QByteArray> line = walk.nextLine(kStepTimeoutMs)) {
        if (line->startsWith("opening ")) {
            letGo(held);
            held = std::make_unique<HeldDrag>(*session, source, from);
            EXPECT_TRUE(held->began()) << "no drag began before " << line->data() << source.errors().data();
            heldBeforeOpening = true;
            walk.write("go");
        } else if (line->startsWith("drag ")) {
            const auto [where, places] = viewOf(*line);
            SCOPED_TRACE(where.toStdString());
            ++opened;
            if (!held)
                held = std::make_unique<HeldDrag>(*session, source, from);
            ASSERT_TRUE(held->began()) << source.errors().data();
            const qsizetype sent = source.lines("sent").size();
            const std::optional<QList<QPoint>> accepted = held->visit(places);
            ASSERT_TRUE(accepted.has_value())
                << "the drag over " << places.size() << " places did not end, or a place went unanswered";
            EXPECT_EQ(source.lines("sent").size(), sent) << "a drag that only passed over was read";
            if (!taking.contains(where))
                taking[where] = *accepted;
            // What a drop brought may change the view (a field's search shows its results): each opening
            // drops where this pass found the drag taken.
            const QList<QPoint>& targets = *accepted;
            QByteArray answer = "go";
            if (heldBeforeOpening) {
                // A popover shows under a drag begun before it opened: one drop per opening, and the
                // walk opens it again for the next place.
                const int next = droppedOn[where]++;
                if (next < targets.size()) {
                    EXPECT_TRUE(dropAt(held, targets.at(next)))
                        << "no drop at " << targets.at(next).x() << "," << targets.at(next).y();
                    if (next + 1 < taking[where].size())
                        answer = "again";
                }
                letGo(held);
            } else {
                letGo(held);
                for (const QPoint& target : targets)
                    EXPECT_TRUE(dropAt(held, target)) << "no drop at " << target.x() << "," << target.y();
            }
            heldBeforeOpening = false;
            std::printf("drag walk: %s | %lld places | %lld take files | own-stall-ms %lld\n", qPrintable(where),
                        static_cast<long long>(places.size()), static_cast<long long>(targets.size()),
                        static_cast<long long>(program.probe().figures().longestOwnStall.count()));
            std::fflush(stdout);
            fold(where);
            walk.write(answer);
        } else if (line->startsWith("note ")) {
            // What opened nothing leaves the drag begun for it.
            letGo(held);
            heldBeforeOpening = false;
            notes.append(QString::fromUtf8(line->mid(5)));
        } else if (line->startsWith("done ")) {
            views = line->mid(5).toInt();
            break;
        }
    }
    letGo(held);
    fold(QStringLiteral("the end of the walk"));
    printFigures(QStringLiteral("5,000 files (600 KB of addresses) dragged over and dropped on every drop target of "
                                "the %1")
                     .arg(QString::fromLatin1(area.area)),
                 worst);
    std::printf("drag walk: worst view %s\n", qPrintable(worstView));
    for (const QString& note : notes)
        std::printf("walk: %s\n", qPrintable(note));
    ASSERT_GE(views, 0) << "the walk did not finish:\n" << walk.errors().data() << program.logTail();

    EXPECT_GE(opened, area.fewestViews) << "the walk opened few views";
    for (const char* view : area.mustTake) {
        const QString start = QString::fromLatin1(view);
        EXPECT_TRUE(
            std::any_of(taking.cbegin(), taking.cend(),
                        [&](const auto& found) { return found.first.startsWith(start) && !found.second.isEmpty(); }))
            << view << ": no place there took the files";
    }
    EXPECT_LE(worst.longestOwnStall, ProgramProbe::kFreezeBound)
        << "the main thread stopped answering at " << worstView.toStdString();
    EXPECT_EQ(worst.unanswered, 0);
    program.probe().reset();
    X11Session::waitUntil([] { return false; }, 1000);
    EXPECT_TRUE(program.running() && program.probe().figures().answered > 0)
        << "the program did not live through the walk";
}

const auto areaName = [](const ::testing::TestParamInfo<DraggedArea>& info) { return std::string(info.param.area); };

INSTANTIATE_TEST_SUITE_P(Areas, DragWalkTest,
                         ::testing::Values(DraggedArea{"popovers", 10, {"strip"}}, DraggedArea{"configure", 10, {}}),
                         areaName);

} // namespace
