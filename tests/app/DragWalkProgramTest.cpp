// The whole program, started as a user starts it with every widget on its strip (and a repository with
// changes in a watched folder, so the git item offers its repository picker and its stage and commit
// popovers), under a drag from a GTK window of a select-all of 5,000 photos in a folder with a long path
// (several hundred KB of file addresses). A walk over the accessibility tree (tests/app/text_field_walk.py,
// in its drag mode) opens every view of one area of the program (the strip and every popover its items
// open, also from a button inside any item, and every window a button inside a popover opens over it;
// every page of the configure window) and hands the test the centre of everything the view shows; the
// drag passes over each, and wherever the program took it, a drag is dropped there. Nothing names a drop
// target or a button that opens a popover: one added to any view is met too. A press that acted on the
// desktop (minimised the GTK window) or started a program is undone by the walk before the next drag.
// Throughout, the main thread answers (a probe on the single-instance socket, every 50 ms), a drag that
// only passes over is never read, and the program is alive after.
//
// Each area prints one "hostile-input:" line; benchmarks/app/hostile-inputs.sh shows it.

#include "GtkFileDrag.h"
#include "WalkedProgram.h"
#include "platform/bookmarks/Bookmarks.h"
#include "support/GitRepo.h"
#include "support/SourceCatalogue.h"
#include "support/StepScript.h"
#include "support/UnlockedKeyring.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

using tessarine::testing::GtkHelper;
using tessarine::testing::HeldDrag;
using tessarine::testing::ProgramProbe;
using tessarine::testing::RunningProgram;
using tessarine::testing::StepScript;
using tessarine::testing::UnlockedKeyring;
using tessarine::testing::WalkedStage;
using tessarine::testing::walkScript;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

// Each step of the walk answers within this; a walk that stopped is a fault, not a wait.
constexpr int kStepTimeoutMs = 120000;

// A repository in a watched folder, with a change to stage and a file git does not know yet, so the git
// item shows what it offers for a repository (its stage and commit popovers) and not its empty state.
QVariantMap watchedRepository(const WalkedStage& stage)
{
    const QString folder = stage.path(QStringLiteral("Code"));
    const QString repository = folder + QStringLiteral("/site");
    const auto git = [&](const QString& where, const QStringList& arguments) {
        const tessarine::testing::GitOutcome outcome = tessarine::testing::GitRepo::run(where, arguments);
        EXPECT_TRUE(outcome.ok()) << "git " << arguments.join(u' ').toStdString() << ": "
                                  << outcome.standardError.toStdString();
        return outcome.ok();
    };
    QDir().mkpath(repository);
    writeTestFile(repository + QStringLiteral("/index.html"), "<p>hello</p>\n");
    if (!git(repository, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")})
        || !git(repository, {QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("index.html")})
        || !git(repository,
                {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("first")}))
        return {};
    writeTestFile(repository + QStringLiteral("/index.html"), "<p>hello, world</p>\n");
    writeTestFile(repository + QStringLiteral("/notes.md"), "to do\n");
    const auto bookmark = tessarine::platform::Bookmarks::createFromPath(folder);
    EXPECT_TRUE(bookmark.has_value());
    if (!bookmark)
        return {};
    return {{QStringLiteral("git.watchedFolderBookmarks"),
             QJsonDocument(QJsonArray{QString::fromLatin1(bookmark->toBase64())}).toJson(QJsonDocument::Compact)},
            {QStringLiteral("git.selectedRepoPath"), repository}};
}

// A home with every widget on the strip.
void prepare(WalkedStage& stage)
{
    QStringList ids;
    for (const auto& row : tessarine::testing::sourceCatalogueRows()) {
        if (row.id != QLatin1String("feednotices"))
            ids.append(row.id);
    }
    const QVariantMap repository = watchedRepository(stage);
    ASSERT_FALSE(repository.isEmpty()) << "no repository for the git item";
    tessarine::testing::prepareWalkedStage(stage, ids, repository);
}

[[maybe_unused]] const auto* const unlockedKeyring = ::testing::AddGlobalTestEnvironment(new UnlockedKeyring);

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
    // Views it must open, whether or not anything there takes files.
    std::vector<const char*> mustOpen = {};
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
    WalkedStage stage;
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
    // The strip as it stood before any popover opened; the first window of the program.
    const xcb_window_t strip = session->clientOfProcess(program.pid());
    ASSERT_NE(strip, XCB_NONE) << "no strip on screen";
    // Drops a new drag at `place`; true when it was taken there and read once, from the drop. Returns
    // once the strip stopped moving, so that the places found next (or kept from before) are where
    // the items now stand.
    const auto dropAt = [&](std::unique_ptr<HeldDrag>& held, const QPoint& place) {
        const qsizetype sent = source.lines("sent").size();
        if (!held)
            held = std::make_unique<HeldDrag>(*session, source, from);
        const bool taken = held->began() && held->moveTo(place);
        held->release();
        held.reset();
        const bool read = taken && X11Session::waitUntil([&] { return source.lines("sent").size() > sent; });
        EXPECT_TRUE(tessarine::testing::waitUntilStripIsStill(*session, strip, program.probe()))
            << "the strip's items kept moving after a drop";
        return read;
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
                QList<QPoint> current = targets;
                for (qsizetype i = 0; i < current.size(); ++i) {
                    if (dropAt(held, current.at(i)))
                        continue;
                    // A drop before may have changed the view's layout (a count on the strip widens its
                    // item and moves the others): the places that take files are found again, once.
                    held = std::make_unique<HeldDrag>(*session, source, from);
                    const std::optional<QList<QPoint>> again =
                        held->began() ? held->visit(places) : std::optional<QList<QPoint>>();
                    letGo(held);
                    if (again && i < again->size() && dropAt(held, again->at(i))) {
                        current = *again;
                        continue;
                    }
                    ADD_FAILURE() << "no drop at " << current.at(i).x() << "," << current.at(i).y();
                }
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
    tessarine::testing::printHostileInputFigures(
        QStringLiteral("5,000 files (600 KB of addresses) dragged over and dropped on every drop target of "
                       "the %1")
            .arg(QString::fromLatin1(area.area)),
        worst);
    std::printf("drag walk: worst view %s\n", qPrintable(worstView));
    for (const QString& note : notes)
        std::printf("walk: %s\n", qPrintable(note));
    ASSERT_GE(views, 0) << "the walk did not finish:\n" << walk.errors().data() << program.logTail();

    EXPECT_GE(opened, area.fewestViews) << "the walk opened few views";
    for (const char* view : area.mustOpen) {
        const QString start = QString::fromLatin1(view);
        EXPECT_TRUE(std::any_of(taking.cbegin(), taking.cend(),
                                [&](const auto& found) { return found.first.startsWith(start); }))
            << view << ": the walk did not open it";
    }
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
                         ::testing::Values(DraggedArea{"popovers",
                                                       10,
                                                       {"strip", "popover Git Commit"},
                                                       {"popover Git Stage All", "popover Git Repository"}},
                                           DraggedArea{"configure", 10, {}}),
                         areaName);

} // namespace
