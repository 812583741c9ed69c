// The whole program, started as a user starts it with every widget on its strip, handed an 18 MB text
// held by a GTK program on the clipboard and in the primary selection. A walk over the accessibility
// tree (tests/app/text_field_walk.py) finds every text field of one area of the program (the strip, the
// popovers its items open and the windows their buttons open over them; the palette and the forms the configure window's toolbar opens; every
// page of the configure window) and pastes into each by Control-V and by a middle click, and into the
// first field of each window by the context menu's Paste. Nothing names a field: a new one is walked
// too. Throughout, the main thread answers (a probe on the single-instance socket, every 50 ms), and no
// field holds more than the most a field of its kind may hold. Each area starts the program once, so
// the areas run side by side.
//
// Beside it, the configure window's to-dos page with 2,000 of the user's tasks: opened, then read again
// with nothing new and with one task renamed.
//
// Each measured step prints one "hostile-input:" line; benchmarks/app/hostile-inputs.sh shows them.

#include "WalkedProgram.h"
#include "strip/BoundedTextInput.h"
#include "support/SourceCatalogue.h"
#include "support/StepScript.h"
#include "support/UnlockedKeyring.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

using tessarine::testing::ProgramProbe;
using tessarine::testing::RunningProgram;
using tessarine::testing::StepScript;
using tessarine::testing::UnlockedKeyring;
using tessarine::testing::walkScript;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

struct Stage : tessarine::testing::WalkedStage {
    QString tasksFile() const { return path(QStringLiteral(".local/share/evolution/tasks/system/tasks.ics")); }
};

// A home with `ids` on the strip and `values` among the preferences, and a repository for the git item,
// so its popovers have what to show.
void prepare(Stage& stage, const QStringList& ids, QVariantMap values)
{
    ASSERT_TRUE(stage.root.isValid());
    const QString repository = stage.path(QStringLiteral("project"));
    QDir().mkpath(repository);
    QProcess git;
    git.setWorkingDirectory(repository);
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(git.waitForFinished(tessarine::testing::kEventBoundMs) && git.exitCode() == 0);
    writeTestFile(repository + QStringLiteral("/README"), "hello\n");
    values.insert(QStringLiteral("git.selectedRepoPath"), repository);
    tessarine::testing::prepareWalkedStage(stage, ids, std::move(values));
    // The feedback form is offered only with a service to send to; nothing is sent here.
    stage.environment.insert(QStringLiteral("TESSARINE_FEEDBACK_URL"), QStringLiteral("http://127.0.0.1:9"));
}

[[maybe_unused]] const auto* const unlockedKeyring = ::testing::AddGlobalTestEnvironment(new UnlockedKeyring);

struct Pasted {
    QString route;
    QString where;
    bool multiLine = false;
    qint64 characters = -1;
    ProgramProbe::Figures figures;
};

// One area of the program a walk covers, with its own program start, so the areas run side by side.
struct WalkedArea {
    const char* area;
    // The fewest fields a walk of the area meets: one that found fewer went wrong.
    int fewestFields;
    // Places the walk must have pasted into, by the start of what it says of them.
    std::vector<const char*> mustReach;
};

void PrintTo(const WalkedArea& walked, std::ostream* out)
{
    *out << walked.area;
}

class TextFieldsWalkTest : public ::testing::TestWithParam<WalkedArea> {};

TEST_P(TextFieldsWalkTest, EveryTextFieldTakesAtMostItsLimitByEveryRouteWithoutAFreeze)
{
    const WalkedArea& area = GetParam();
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    Stage stage;
    QStringList ids;
    for (const auto& row : tessarine::testing::sourceCatalogueRows()) {
        if (row.id != QLatin1String("feednotices"))
            ids.append(row.id);
    }
    prepare(stage, ids, {});
    if (HasFatalFailure())
        return;

    // 18 MB of a log in lines, as an editor holds it after the user selected all of it and copied it.
    QByteArray text;
    text.reserve(18 << 20);
    for (int line = 0; text.size() < (18 << 20); ++line)
        text += "line " + QByteArray::number(line) + " of a log the user copied whole by mistake\n";
    writeTestFile(stage.root.path() + QStringLiteral("/paste.txt"), text);
    StepScript owner({walkScript("GtkSelectionsOwner.py"), stage.root.path() + QStringLiteral("/paste.txt")},
                     session->environment());
    const std::optional<QByteArray> owning = owner.nextLine(60000);
    ASSERT_TRUE(owning && *owning == "owning") << owner.errors().data();
    ASSERT_TRUE(UnlockedKeyring::running()) << "no secret service";

    RunningProgram program(*session, stage);
    ASSERT_TRUE(program.answers()) << program.logTail();
    StepScript walk({walkScript("text_field_walk.py"), QString::number(program.pid()),
                     tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), QStringLiteral("walk"),
                     QString::fromLatin1(area.area)},
                    stage.environment);

    std::vector<Pasted> pasted;
    QStringList notes;
    ProgramProbe::Figures between; // the walk's own steps: opening popovers, pages, the palette
    int fields = -1;
    program.probe().reset();
    const auto foldBetween = [&] {
        const ProgramProbe::Figures f = program.probe().figures();
        between.longestOwnStall = std::max(between.longestOwnStall, f.longestOwnStall);
        between.longestRoundTrip = std::max(between.longestRoundTrip, f.longestRoundTrip);
        between.unanswered += f.unanswered;
        between.highWaterRssKiB = std::max(between.highWaterRssKiB, f.highWaterRssKiB);
    };
    // Each step of the walk answers within this; a walk that stopped is a fault, not a wait.
    constexpr int kStepTimeoutMs = 120000;
    // The step of the walk that raised the longest stall since the last paste (closing what was open,
    // opening a view, reading its fields) is named by the line that ended it, so the worst step of a
    // walk is known, not only its figure. Nothing resets the probe between steps: a stall that spans
    // a step's end counts whole. "at" is the monotonic clock's seconds, to line a step up with a
    // profile of the program.
    std::chrono::milliseconds stepWorst{0};
    const auto nameStep = [&](const QByteArray& line) {
        const ProgramProbe::Figures f = program.probe().figures();
        if (f.longestOwnStall <= stepWorst)
            return;
        stepWorst = f.longestOwnStall;
        std::printf("walk step: own-stall-ms %lld | longest-stall-ms %lld | at %.3f | before %s\n",
                    static_cast<long long>(f.longestOwnStall.count()),
                    static_cast<long long>(f.longestRoundTrip.count()),
                    std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                    line.left(120).data());
    };
    while (const std::optional<QByteArray> line = walk.nextLine(kStepTimeoutMs)) {
        nameStep(*line);
        if (line->startsWith("paste ")) {
            const QList<QByteArray> parts = line->mid(6).split('|');
            foldBetween();
            Pasted step;
            step.route = QString::fromUtf8(parts.value(0).trimmed());
            step.where = QString::fromUtf8(parts.value(1).trimmed());
            step.multiLine = parts.value(2).trimmed() == "1";
            program.probe().reset();
            walk.write("go");
            const std::optional<QByteArray> result = walk.nextLine(kStepTimeoutMs);
            ASSERT_TRUE(result && result->startsWith("pasted ")) << "the walk stopped at " << line->data() << "\n"
                                                                 << walk.errors().data() << program.logTail();
            step.characters = result->mid(7).trimmed().toLongLong();
            step.figures = program.probe().figures();
            tessarine::testing::printHostileInputFigures(
                QStringLiteral("18 MB by %1 into %2").arg(step.route, step.where), step.figures);
            std::printf("field: %s | %s | multi-line %d | holds %lld\n", qPrintable(step.route), qPrintable(step.where),
                        int(step.multiLine), static_cast<long long>(step.characters));
            pasted.push_back(step);
            program.probe().reset();
            stepWorst = {};
        } else if (line->startsWith("note ")) {
            notes.append(QString::fromUtf8(line->mid(5)));
        } else if (line->startsWith("done ")) {
            fields = line->mid(5).toInt();
            break;
        }
    }
    nameStep("the end");
    foldBetween();
    tessarine::testing::printHostileInputFigures(QStringLiteral("walking the %1").arg(QString::fromLatin1(area.area)),
                                                 between);
    for (const QString& note : notes)
        std::printf("walk: %s\n", qPrintable(note));
    ASSERT_GE(fields, 0) << "the walk did not finish:\n" << walk.errors().data() << program.logTail();

    std::map<QString, int> byRoute;
    std::map<QString, int> filled;
    for (const Pasted& step : pasted) {
        SCOPED_TRACE((step.route + QStringLiteral(" into ") + step.where).toStdString());
        ++byRoute[step.route];
        // One character is the menu's mnemonic typed into the field: the menu did not open.
        filled[step.route] += step.characters > 1;
        const qint64 limit = step.multiLine ? tessarine::strip::kTextFieldLimit : tessarine::strip::kLineFieldLimit;
        EXPECT_LE(step.characters, limit) << "the field holds more than any field of its kind may";
        EXPECT_LE(step.figures.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
        EXPECT_EQ(step.figures.unanswered, 0);
    }
    EXPECT_GE(fields, area.fewestFields) << "the walk found few text fields";
    for (const char* route : {"control-v", "middle-click", "context-menu"}) {
        const QString name = QString::fromLatin1(route);
        EXPECT_GE(byRoute[name], 1) << route;
        EXPECT_GE(filled[name], (byRoute[name] + 1) / 2) << route << ": most fields should have taken the paste in";
    }
    for (const char* place : area.mustReach) {
        const bool reached = std::any_of(pasted.begin(), pasted.end(), [&](const Pasted& step) {
            return step.route == QLatin1String("control-v") && step.where.startsWith(QString::fromUtf8(place))
                   && step.characters > 1;
        });
        EXPECT_TRUE(reached) << "no paste reached a field of " << place;
    }
    EXPECT_LE(between.longestOwnStall, ProgramProbe::kFreezeBound) << "opening a popover or a page froze";
    EXPECT_EQ(between.unanswered, 0);
}

INSTANTIATE_TEST_SUITE_P(Areas, TextFieldsWalkTest,
                         ::testing::Values(WalkedArea{"popovers",
                                                      6,
                                                      {"popover Notes", "popover Maps", "popover Web Search",
                                                       "popover Emoji"}},
                                           WalkedArea{"palette", 2, {"palette", "configure Beta Feedback"}},
                                           WalkedArea{"configure", 15, {"configure Notes / Add a quick note"}}),
                         [](const ::testing::TestParamInfo<WalkedArea>& info) { return std::string(info.param.area); });

// The user's task list with `count` open tasks, the one at `renamed` (when any) under another title.
QByteArray taskList(int count, int renamed = -1)
{
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessarine tests//Tasks//EN\r\n";
    for (int i = 0; i < count; ++i) {
        ics += "BEGIN:VTODO\r\nUID:task-" + QByteArray::number(i) + "@example.invalid\r\n";
        ics += "DTSTAMP:20260110T090000Z\r\nCREATED:20260110T090000Z\r\n";
        ics +=
            "SUMMARY:" + (i == renamed ? QByteArray("Renamed elsewhere") : "Open task number " + QByteArray::number(i))
            + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n";
    }
    return ics + "END:VCALENDAR\r\n";
}

TEST(TextFieldsProgramTest, TodosPageWithTwoThousandTasksOpensAndRereadsWithoutAFreeze)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    constexpr int kTasks = 2000;
    Stage stage;
    prepare(stage, {QStringLiteral("todos")}, {{QStringLiteral("todos.useReminders"), true}});
    if (HasFatalFailure())
        return;
    writeTestFile(stage.tasksFile(), taskList(kTasks));

    RunningProgram program(*session, stage);
    ASSERT_TRUE(program.answers()) << program.logTail();
    StepScript walk({walkScript("text_field_walk.py"), QString::number(program.pid()),
                     tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)),
                     QStringLiteral("open-page"), QStringLiteral("Todos")},
                    stage.environment);
    const std::optional<QByteArray> ready = walk.nextLine(120000);
    ASSERT_TRUE(ready && *ready == "ready") << (ready ? ready->data() : "") << walk.errors().data();

    program.probe().reset();
    walk.write("go");
    ASSERT_TRUE(walk.nextLine(60000)) << walk.errors().data();
    // The page shows and reads the user's tasks as it opens.
    X11Session::waitUntil([] { return false; }, 6000);
    const ProgramProbe::Figures opening = program.probe().figures();
    tessarine::testing::printHostileInputFigures(QStringLiteral("to-dos page with %1 tasks, opened").arg(kTasks),
                                                 opening);

    // The minute's poll with nothing new (the file written again as it was), then with one task renamed:
    // each watch spans a whole poll.
    const int pollWatchMs = 65000;
    program.probe().reset();
    writeTestFile(stage.tasksFile(), taskList(kTasks));
    X11Session::waitUntil([] { return false; }, pollWatchMs);
    const ProgramProbe::Figures unchanged = program.probe().figures();
    tessarine::testing::printHostileInputFigures(
        QStringLiteral("to-dos page with %1 tasks, polled with nothing new").arg(kTasks), unchanged);
    program.probe().reset();
    writeTestFile(stage.tasksFile(), taskList(kTasks, 1234));
    X11Session::waitUntil([] { return false; }, pollWatchMs);
    const ProgramProbe::Figures oneChange = program.probe().figures();
    tessarine::testing::printHostileInputFigures(
        QStringLiteral("to-dos page with %1 tasks, polled with one renamed").arg(kTasks), oneChange);

    for (const auto& [what, f] :
         {std::pair{"opening", opening}, std::pair{"nothing new", unchanged}, std::pair{"one renamed", oneChange}}) {
        EXPECT_LE(f.longestOwnStall, ProgramProbe::kFreezeBound) << what << ": the main thread stopped answering";
        EXPECT_EQ(f.unanswered, 0) << what;
        EXPECT_GT(f.answered, 20) << what;
    }
}

} // namespace
