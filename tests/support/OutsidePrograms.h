#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessarine::testing {

// Outside programs end with the test program that started them, however it ends.
//
// Every process a test program starts, directly or through the code under test, and everything those
// start in turn (double-forked daemons and a browser's helpers included) inherits a mark in its
// environment that names this test program. A guardian process, out of the test program's process
// tree so that nothing that kills the tree takes it too, waits for the test program to end. When it
// ends without saying it has cleaned up (an abort, a crash, SIGKILL), the guardian names and ends every
// process that carries the mark. At a normal end the test program looks itself: a program a test left
// running fails the test program, named, and is ended.
//
// scripts/test sets a second mark for the whole run (kRunMark), which it looks for after its test
// phases, so what a launcher (run-x11, run-dbus) or a bus it started leaves behind is found as well.

inline constexpr char kProgramMark[] = "TESSARINE_STARTED_BY_TEST";
inline constexpr char kRunMark[] = "TESSARINE_STARTED_BY_RUN";

struct OutsideProcess {
    pid_t pid = 0;
    // Start time in clock ticks after boot, so that a reused process id is never taken for the process.
    unsigned long long startTime = 0;
    std::string commandLine;
};

// Sets the mark and starts the guardian. The test main calls it first, before any thread or child
// process exists; later calls do nothing. It also gives the test program a temporary folder of its own
// ($TMPDIR, inherited by what it starts), which the guardian removes with everything in it once the
// program and what it started have ended.
void watchOutsidePrograms();

// The processes running now (zombies left out) that carry this test program's mark.
std::vector<OutsideProcess> outsidePrograms();

// Whether the process still runs (not a zombie, and its id not taken by another since).
bool isRunning(const OutsideProcess& process);

// Every process running now that descends from `pid`, by parent links (children first found first).
std::vector<OutsideProcess> descendantsOf(pid_t pid);

// Ends a program a test started, with everything it started that is still its descendant: SIGTERM,
// then SIGKILL to all of it that is still there after `grace`, and waits for each to be gone. A program
// that handles SIGTERM by ending its own children (a browser, dbus-run-session's bus) gets to do so.
// True when nothing of it is left.
bool endProgram(QProcess& process, std::chrono::milliseconds grace = std::chrono::seconds(5));

// Ends the given processes the same way (those already gone are skipped); true when all are gone.
bool endProcesses(const std::vector<OutsideProcess>& processes, std::chrono::milliseconds grace);

// `environment` with this run's marks added: for a program started with an environment built from
// nothing, which would otherwise escape the watch. An environment taken from systemEnvironment()
// already has them.
QProcessEnvironment withTestMarks(QProcessEnvironment environment);

} // namespace tessarine::testing
