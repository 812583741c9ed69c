#pragma once

#include <QString>

namespace tessarine::testing {

// The tessarine program a test starts: `built`, the one this build made, unless
// TESSARINE_PROGRAM_UNDER_TEST names another. scripts/test runs the program tests once more against the
// optimised program of its package build, so a fault only the optimiser shows fails there too. Either
// program finds its askpass program beside it and its widget modules and libraries from where it is.
inline QString programUnderTest(const QString& built)
{
    const QString chosen = qEnvironmentVariable("TESSARINE_PROGRAM_UNDER_TEST");
    return chosen.isEmpty() ? built : chosen;
}

} // namespace tessarine::testing
