#include "support/CaseTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tessarine::testing {
namespace {

// What the watching thread reads. It lives as long as the process, as the thread does: GoogleTest
// deletes its listeners at exit, while the thread still waits.
struct Watch {
    std::chrono::seconds limit{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::chrono::steady_clock::time_point deadline;
    bool running = false;
};
Watch* watched = nullptr;

void watch(Watch& w)
{
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (!w.running) {
            w.changed.wait(lock);
            continue;
        }
        const auto deadline = w.deadline;
        if (w.changed.wait_until(lock, deadline) == std::cv_status::timeout && w.running && w.deadline == deadline) {
            std::fprintf(stderr, "\n%s has run for %lld s, longer than any test may: the test program ends here.\n",
                         w.name.c_str(), static_cast<long long>(w.limit.count()));
            std::fflush(stderr);
            // No destructors: the hung test still holds what they would wait for.
            std::_Exit(124);
        }
    }
}

class CaseTimeLimit final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        const std::lock_guard lock(watched->mutex);
        watched->name = std::string(test.test_suite_name()) + "." + test.name();
        watched->deadline = std::chrono::steady_clock::now() + watched->limit;
        watched->running = true;
        watched->changed.notify_one();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const std::lock_guard lock(watched->mutex);
        watched->running = false;
        watched->changed.notify_one();
    }
};

} // namespace

void limitEachTestsTime()
{
    long long seconds = 600;
    if (const char* set = std::getenv("TESSARINE_TEST_CASE_LIMIT_S"); set && *set)
        seconds = std::atoll(set);
    if (seconds <= 0)
        return;
    if (watched)
        return;
    watched = new Watch;
    watched->limit = std::chrono::seconds(seconds);
    std::thread([] { watch(*watched); }).detach();
    // Owned by GoogleTest's listener list from here on.
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit);
}

} // namespace tessarine::testing
