#pragma once

#include "support/SecretServiceDaemon.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::testing {

// A keyring the user unlocked at login, for every program a test program starts on its private session
// bus: a secret the program reads or stores (a token, a client secret) is answered without a prompt.
// Left to the bus, the first program's ask would start the desktop's keyring, whose prompt for a new
// keyring takes the keyboard and the pointer from the steps that follow, and whose silence holds the
// program's reads until they time out. A test program registers it once with
// ::testing::AddGlobalTestEnvironment(new UnlockedKeyring).
class UnlockedKeyring : public ::testing::Environment {
public:
    void SetUp() override { daemon() = std::make_unique<SecretServiceDaemon>(); }
    void TearDown() override { daemon().reset(); }
    static bool running() { return daemon() && daemon()->isRunning(); }

private:
    static std::unique_ptr<SecretServiceDaemon>& daemon()
    {
        static std::unique_ptr<SecretServiceDaemon> started;
        return started;
    }
};

} // namespace tessarine::testing
