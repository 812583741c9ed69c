#include "support/OutsidePrograms.h"

#include "support/WaitUntil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessarine::testing {

namespace {

// How long the test program's own processes get to end by themselves at its normal end (a browser's
// helpers once the browser has gone) before what is still there counts as left behind.
constexpr std::chrono::seconds kLeftBehindGrace{10};
// How long an ended process gets after SIGTERM before SIGKILL.
constexpr std::chrono::seconds kEndGrace{5};

std::string g_mark; // "NAME=token", as it appears in a marked process's environment
int g_toGuardian = -1;
// The temporary folder of this test program and of everything it starts; empty when none was made.
std::string g_temporaryFolder;

// Removes a folder whatever it holds: names that are not UTF-8 (which QDir cannot name to remove),
// folders a test made unreadable or unwritable; a link is removed, never followed.
void removeWhole(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, error);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_symlink(kind) && it->is_directory(kind))
            removeWhole(it->path());
    }
    fs::remove_all(folder, error);
}

bool readFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

struct Stat {
    pid_t parent = 0;
    char state = '?';
    unsigned long long startTime = 0;
};

// The fields of /proc/<pid>/stat this needs; none when the process is gone.
bool readStat(pid_t pid, Stat& stat)
{
    std::string text;
    if (!readFile("/proc/" + std::to_string(pid) + "/stat", text) || text.empty())
        return false;
    // The command name in parentheses may hold spaces and parentheses: the fields start after the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    const char* p = text.c_str() + close + 2;
    stat.state = *p;
    // Field 3 is the state; the parent is field 4 and the start time field 22.
    int field = 3;
    while (*p && field < 22) {
        if (*p == ' ') {
            ++field;
            if (field == 4)
                stat.parent = static_cast<pid_t>(std::strtol(p + 1, nullptr, 10));
            else if (field == 22)
                stat.startTime = std::strtoull(p + 1, nullptr, 10);
        }
        ++p;
    }
    return field == 22;
}

std::string commandLineOf(pid_t pid)
{
    std::string text;
    readFile("/proc/" + std::to_string(pid) + "/cmdline", text);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// Whether an environment block ("A=1\0B=2\0") holds `assignment` as one of its entries.
bool holdsEntry(const std::string& block, const std::string& assignment)
{
    for (size_t at = block.find(assignment); at != std::string::npos; at = block.find(assignment, at + 1)) {
        const size_t end = at + assignment.size();
        if ((at == 0 || block[at - 1] == '\0') && (end == block.size() || block[end] == '\0'))
            return true;
    }
    return false;
}

template <typename Visit>
void forEachProcess(Visit visit)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && end && *end == '\0')
            visit(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
}

// Running processes (not this one, not zombies) whose environment holds `assignment`.
std::vector<OutsideProcess> carrying(const std::string& assignment)
{
    std::vector<OutsideProcess> found;
    const pid_t self = ::getpid();
    std::string environment;
    forEachProcess([&](pid_t pid) {
        Stat stat;
        if (pid == self || !readFile("/proc/" + std::to_string(pid) + "/environ", environment)
            || !holdsEntry(environment, assignment) || !readStat(pid, stat) || stat.state == 'Z')
            return;
        found.push_back({pid, stat.startTime, commandLineOf(pid)});
    });
    return found;
}

void signalEach(const std::vector<OutsideProcess>& processes, int signal)
{
    for (const OutsideProcess& process : processes) {
        if (isRunning(process))
            ::kill(process.pid, signal);
    }
}

// Polls without an event loop: the guardian has none, and the test program may be past its own.
bool allGoneWithin(const std::vector<OutsideProcess>& processes, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (std::none_of(processes.begin(), processes.end(), isRunning))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void report(const char* heading, const std::vector<OutsideProcess>& processes)
{
    std::fprintf(stderr, "%s\n", heading);
    for (const OutsideProcess& process : processes)
        std::fprintf(stderr, "  %d %.400s\n", int(process.pid), process.commandLine.c_str());
    std::fflush(stderr);
}

[[noreturn]] void guard(int fromTestProgram, pid_t testProgram)
{
    // Out of the terminal's reach (Control-C goes to the test program, which is then watched ending) and
    // holding nothing of the test program's but its error output, where it reports.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(fromTestProgram, 3);
    ::close_range(4, ~0U, 0);
    if (null > 3)
        ::close(null);
    bool cleanedUp = false;
    for (;;) {
        char said = 0;
        const ssize_t got = ::read(3, &said, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        cleanedUp = said == 'c';
    }
    if (!cleanedUp) {
        const std::vector<OutsideProcess> left = carrying(g_mark);
        if (!left.empty()) {
            char heading[160];
            std::snprintf(
                heading, sizeof heading,
                "The test program (process %d) ended without ending these; they are ended now:", int(testProgram));
            report(heading, left);
            endProcesses(left, kEndGrace);
        }
    }
    // Once nothing of the test program's runs any more, so that nothing writes there after.
    if (!g_temporaryFolder.empty())
        removeWhole(g_temporaryFolder);
    ::_exit(0);
}

void checkAtNormalEnd()
{
    if (g_toGuardian < 0)
        return;
    std::vector<OutsideProcess> left = carrying(g_mark);
    if (!left.empty() && !allGoneWithin(left, kLeftBehindGrace)) {
        left.erase(std::remove_if(left.begin(), left.end(), [](const auto& p) { return !isRunning(p); }), left.end());
        report("FAILED: the test program left these outside programs running; they are ended now:", left);
        endProcesses(left, kEndGrace);
        [[maybe_unused]] const ssize_t told = ::write(g_toGuardian, "c", 1);
        std::fflush(nullptr);
        // Exit handlers that remain would run the sanitizers' leak checks over a half-torn-down process.
        ::_exit(EXIT_FAILURE);
    }
    [[maybe_unused]] const ssize_t told = ::write(g_toGuardian, "c", 1);
}

} // namespace

void watchOutsidePrograms()
{
    if (g_toGuardian >= 0)
        return;
    std::random_device random;
    char token[64];
    std::snprintf(token, sizeof token, "%d-%08x%08x", int(::getpid()), random(), random());
    g_mark = std::string(kProgramMark) + '=' + token;

    // Everything the test program and what it starts leave in the temporary folder goes with the
    // guardian, however the program ends: a test's own temporary folders cannot always remove
    // themselves (a name that is not UTF-8), and a program a test started may write there after its
    // test has removed what it made.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    const char* outerTemporary = std::getenv("TMPDIR");
    std::string temporaryFolder =
        std::string(outerTemporary && *outerTemporary ? outerTemporary : "/tmp") + "/tessarine-test.XXXXXX";
    if (::mkdtemp(temporaryFolder.data()))
        g_temporaryFolder = temporaryFolder;
    const pid_t testProgram = ::getpid();
    // Forked twice, so the guardian is no child of the test program: CTest ends a test that runs past
    // its time by killing the test's process tree, and the guardian must outlive that to end what the
    // tree had let go of (double-forked daemons).
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::close(pipeFds[1]);
            guard(pipeFds[0], testProgram);
        }
        ::_exit(0);
    }
    ::close(pipeFds[0]);
    if (middle < 0) {
        ::close(pipeFds[1]);
        if (!g_temporaryFolder.empty())
            ::rmdir(g_temporaryFolder.c_str());
        g_temporaryFolder.clear();
        return;
    }
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_toGuardian = pipeFds[1];
    // Set after the guardian was made, and after this process started: neither carries the mark itself.
    ::setenv(kProgramMark, token, 1);
    if (!g_temporaryFolder.empty())
        ::setenv("TMPDIR", g_temporaryFolder.c_str(), 1);
    std::atexit(checkAtNormalEnd);
}

bool isRunning(const OutsideProcess& process)
{
    Stat stat;
    return readStat(process.pid, stat) && stat.startTime == process.startTime && stat.state != 'Z';
}

std::vector<OutsideProcess> outsidePrograms()
{
    return g_mark.empty() ? std::vector<OutsideProcess>() : carrying(g_mark);
}

std::vector<OutsideProcess> descendantsOf(pid_t root)
{
    std::multimap<pid_t, OutsideProcess> children;
    forEachProcess([&](pid_t pid) {
        Stat stat;
        if (readStat(pid, stat) && stat.state != 'Z')
            children.emplace(stat.parent, OutsideProcess{pid, stat.startTime, {}});
    });
    std::vector<OutsideProcess> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            OutsideProcess child = it->second;
            child.commandLine = commandLineOf(child.pid);
            parents.push_back(child.pid);
            found.push_back(std::move(child));
        }
    }
    return found;
}

bool endProcesses(const std::vector<OutsideProcess>& processes, std::chrono::milliseconds grace)
{
    signalEach(processes, SIGTERM);
    if (allGoneWithin(processes, grace))
        return true;
    signalEach(processes, SIGKILL);
    return allGoneWithin(processes, kEndGrace);
}

bool endProgram(QProcess& process, std::chrono::milliseconds grace)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    // Taken before the program ends: once it has gone, what it started belongs to nobody's tree.
    const std::vector<OutsideProcess> started = descendantsOf(static_cast<pid_t>(process.processId()));
    process.terminate();
    if (!process.waitForFinished(int(grace.count()))) {
        process.kill();
        process.waitForFinished(kEventBoundMs);
    }
    return endProcesses(started, grace) && process.state() == QProcess::NotRunning;
}

QProcessEnvironment withTestMarks(QProcessEnvironment environment)
{
    for (const char* mark : {kProgramMark, kRunMark}) {
        if (qEnvironmentVariableIsSet(mark))
            environment.insert(QString::fromLatin1(mark), qEnvironmentVariable(mark));
    }
    return environment;
}

} // namespace tessarine::testing
