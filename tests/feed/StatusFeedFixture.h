/*
 * Shared setup for tests that need a real status manager under their control. A test adjusts the
 * members, sets the server's reply with serve, builds a manager, and then runs fetch or refresh,
 * which return once the manager reports that it is done. Opened links and the cached document can
 * be inspected afterwards.
 */
#pragma once

#include "feed/AppStatusManager.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/FakeTimerQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QList>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tessarine::feed::testing {

// A status feed pointed at a loopback server, with an in-memory preferences store, a fake clock (the
// tries after a failure wait on its queue) and a recorder in place of the desktop's link opener.
class StatusFeedFixture : public ::testing::Test {
protected:
    static constexpr auto kPath = "/app-status.json";

    // The feed and website addresses are read through callbacks, so a test may change them after
    // this call. The download base and the timeout are copied here and must be set before it. The
    // callbacks capture the fixture, so the manager must not outlive it.
    std::unique_ptr<AppStatusManager> makeManager(std::optional<QString> appVersion = QStringLiteral("2.3.9"))
    {
        AppStatusManager::Options options;
        options.appVersion = std::move(appVersion);
        options.downloadBaseURL = m_downloadBase;
        options.feedURL = [this] { return m_feedUrl; };
        options.websiteURL = [this] { return m_website; };
        options.openURL = [this](const QUrl& url) { m_opened.append(url); };
        options.requestTimeout = m_timeout;
        options.retryScheduler = m_retries.scheduler();
        return std::make_unique<AppStatusManager>(*m_defaults, m_http, m_clock, std::move(options));
    }

    void serve(const QByteArray& body, int status = 200)
    {
        m_server.route("GET", kPath, tessarine::testing::ScriptedResponse::json(body, status));
    }

    // Runs one operation to its end; fails the test when it does not finish in time.
    static void await(const std::function<void(std::function<void()>)>& operation)
    {
        bool finished = false;
        operation([&finished] { finished = true; });
        // ASSERT_TRUE works only in a function returning void, and it leaves only this one: after
        // a timeout the calling test carries on with the failure recorded.
        ASSERT_TRUE(tessarine::testing::waitUntil([&finished] { return finished; }))
            << "the status operation did not finish";
    }
    static void fetch(AppStatusManager& manager)
    {
        await([&](auto done) { manager.fetchStatus(std::move(done)); });
    }
    static void refresh(AppStatusManager& manager, bool force = false)
    {
        await([&](auto done) { manager.refreshStatus(force, std::move(done)); });
    }

    // Looks in the preferences store itself, so a test sees what was stored and not what the
    // manager holds in memory.
    std::optional<QByteArray> cachedPayload() const
    {
        return m_defaults->data(QString::fromLatin1(AppStatusManager::kCachedPayloadKey));
    }

    // The order of declaration counts: the feed address below is asked from the server, and the
    // timer queue is built on the clock, so both must come after what they use.
    tessarine::testing::LoopbackHttpServer m_server;
    platform::HttpClient m_http;
    std::unique_ptr<platform::UserDefaults> m_defaults = platform::UserDefaults::inMemory();
    platform::FakeClock m_clock;
    tessarine::testing::FakeTimerQueue m_retries{m_clock};
    QString m_feedUrl = m_server.url(kPath).toString();
    QString m_website = QStringLiteral("https://www.tessarine.test");
    QString m_downloadBase = QStringLiteral("https://downloads.tessarine.test");
    std::chrono::milliseconds m_timeout = AppStatusManager::kRequestTimeout;
    QList<QUrl> m_opened;
};

} // namespace tessarine::feed::testing
