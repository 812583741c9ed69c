#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// A test that never ends, for the check that the test kit names it and ends its program.
TEST(HangingTest, NeverEnds)
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
