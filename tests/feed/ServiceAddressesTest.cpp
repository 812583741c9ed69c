/*
 * Checks where the service addresses come from: the current environment variable, then the legacy
 * one, then a built-in default. Each address is paired with its two variable names and run through
 * the same cases, with guards holding the variables for the length of one case. Defaults that
 * depend on the web host are worked out from it at run time, so the table holds for builds with
 * and without one.
 */
#include "feed/ServiceAddresses.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

using tessarine::testing::EnvGuard;
namespace feed = tessarine::feed;

namespace {

struct Address {
    const char* name;
    std::function<QString()> read;
    const char* current;
    const char* legacy;
    QString fallback;
};

std::vector<Address> addresses()
{
    // Without a host the status default must be empty, not a bare "/app-status.json". The feedback
    // default is a path and does not depend on the host.
    const QString base = feed::makerWebBaseURL();
    return {
        {"status", feed::appStatusFeedURL, "TESSARINE_APP_STATUS_URL", "QUORIN_APP_STATUS_URL",
         base.isEmpty() ? QString() : base + "/app-status.json"},
        {"website", feed::websiteURL, "TESSARINE_WEBSITE_URL", "QUORIN_WEBSITE_URL", base},
        {"feedback", feed::feedbackEndpointPath, "TESSARINE_FEEDBACK_BETA_PATH", "QUORIN_FEEDBACK_BETA_PATH",
         "api/feedback/beta"},
    };
}

} // namespace

TEST(ServiceAddresses, CurrentVariableThenLegacyThenDefault)
{
    struct Case {
        const char* label;
        // nullopt means that the variable is not set, which differs from set but empty: an empty
        // value still wins over whatever comes after it.
        std::optional<QByteArray> current;
        std::optional<QByteArray> legacy;
        // nullopt: the address's default.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"neither set", std::nullopt, std::nullopt, std::nullopt},
        {"legacy only", std::nullopt, "http://127.0.0.1:9/legacy", "http://127.0.0.1:9/legacy"},
        {"both set", "http://127.0.0.1:9/current", "http://127.0.0.1:9/legacy", "http://127.0.0.1:9/current"},
        {"current empty wins", "", "http://127.0.0.1:9/legacy", ""},
        {"legacy empty wins over default", std::nullopt, "", ""},
        {"returned untrimmed and unchecked", "  not an address ", std::nullopt, "  not an address "},
    };
    for (const Address& address : addresses()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(address.name) + ": " + c.label);
            // A guard is made even for a variable the case leaves out, so a value from the
            // surrounding environment does not decide the result.
            EnvGuard current = c.current ? EnvGuard(address.current, *c.current) : EnvGuard(address.current);
            EnvGuard legacy = c.legacy ? EnvGuard(address.legacy, *c.legacy) : EnvGuard(address.legacy);
            // An expected empty string is still a value, so value_or keeps it and only nullopt
            // turns into the default.
            EXPECT_EQ(address.read(), c.expected.value_or(address.fallback));
        }
    }
}

TEST(ServiceAddresses, EnvironmentIsReadOnEveryCall)
{
    EnvGuard legacy("QUORIN_WEBSITE_URL");
    {
        // The inner scope ends this guard before the next is made. A value remembered from the
        // first call would show up in the second check.
        EnvGuard current("TESSARINE_WEBSITE_URL", "http://127.0.0.1:9/first");
        EXPECT_EQ(feed::websiteURL(), "http://127.0.0.1:9/first");
    }
    EnvGuard current("TESSARINE_WEBSITE_URL", "http://127.0.0.1:9/second");
    EXPECT_EQ(feed::websiteURL(), "http://127.0.0.1:9/second");
}

TEST(ServiceAddresses, NoHostConfiguredMeansNoUsableDefault)
{
    if (!feed::makerWebBaseURL().isEmpty())
        GTEST_SKIP() << "this build names a web host";
    EnvGuard a("TESSARINE_APP_STATUS_URL"), b("QUORIN_APP_STATUS_URL");
    EnvGuard c("TESSARINE_WEBSITE_URL"), d("QUORIN_WEBSITE_URL");
    EXPECT_TRUE(feed::appStatusFeedURL().isEmpty());
    EXPECT_TRUE(feed::websiteURL().isEmpty());
    EXPECT_TRUE(feed::downloadBaseURL().isEmpty());
}
