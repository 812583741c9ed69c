// Opening Google pages against a real headless Chromium started with a debugging port: a fixture page
// on a mapped host stands in for an open Gmail tab.
#include "platform/browser/BrowserTabs.h"
#include "platform/net/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"
#include "widgets/team/GooglePageOpener.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;

const QString kGmailHost = QStringLiteral("mail.google.test");

QString chromiumPath()
{
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// A headless browser with one tab on the fixture page, answering on a debugging port of its own.
class HeadlessBrowser {
public:
    HeadlessBrowser(const QString& program, const QUrl& firstPage, quint16 fixturePort)
    {
        m_process.setProgram(program);
        m_process.setArguments(
            {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--no-first-run"), QStringLiteral("--remote-debugging-port=0"),
             QStringLiteral("--user-data-dir=") + m_profile.path(),
             QStringLiteral("--host-resolver-rules=MAP %1 127.0.0.1:%2, MAP calendar.google.test 127.0.0.1:%2, "
                            "MAP tasks.google.test 127.0.0.1:%2")
                 .arg(kGmailHost)
                 .arg(fixturePort),
             firstPage.toString()});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // The browser creates the file and then writes it: a file that exists may still be empty, so
        // what is waited for is its first line, whole.
        const QString portFile = m_profile.filePath(QStringLiteral("DevToolsActivePort"));
        (void)tessarine::testing::waitUntil([&] {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray line = file.readLine();
                if (line.endsWith('\n'))
                    m_port = static_cast<quint16>(line.trimmed().toUInt());
            }
            return m_port != 0 || m_process.state() == QProcess::NotRunning;
        });
    }
    ~HeadlessBrowser() { tessarine::testing::endProgram(m_process); }
    std::optional<quint16> port() const { return m_port ? std::optional(m_port) : std::nullopt; }

    // The browser's page tabs, as its list reports them.
    QStringList pageUrls(platform::HttpClient& http) const
    {
        platform::HttpRequest request(platform::HttpMethod::Get,
                                      QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(m_port)));
        const auto result = http.sendAndWait(request);
        QStringList urls;
        if (!result)
            return urls;
        for (const QJsonValue& tab : QJsonDocument::fromJson(result->body).array()) {
            if (tab.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("page"))
                urls.append(tab.toObject().value(QStringLiteral("url")).toString());
        }
        return urls;
    }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    quint16 m_port = 0;
};

TEST(GoogleBrowserTabs, WithoutAPortTheDefaultBrowserOpensThePage)
{
    platform::HttpClient http;
    platform::BrowserTabs tabs(http, [] { return std::nullopt; });
    QList<QUrl> opened;
    GooglePageOpener opener(GoogleEndpoints{}, &tabs, [&](const QUrl& url) { opened.append(url); });
    opener.openGmailInbox();
    opener.openGmailMessage(QStringLiteral("abc"));
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://mail.google.com/mail/u/0/#inbox")),
                                   QUrl(QStringLiteral("https://mail.google.com/mail/u/0/#inbox/abc"))}));
}

TEST(GoogleBrowserTabs, ReusesAMatchingTabOrOpensANewOne)
{
    const QString chromium = chromiumPath();
    if (chromium.isEmpty())
        GTEST_SKIP() << "no Chromium installed";
    LoopbackHttpServer fixture;
    fixture.route([](const tessarine::testing::RecordedRequest&) { return true; },
                  [](const tessarine::testing::RecordedRequest&) {
                      return ScriptedResponse::text("<html><title>Inbox</title><body>Inbox</body></html>")
                          .header("Content-Type", "text/html");
                  });
    const QUrl inbox(QStringLiteral("http://%1/mail/u/0/").arg(kGmailHost));
    HeadlessBrowser browser(chromium, inbox, fixture.port());
    ASSERT_TRUE(browser.port()) << "the browser did not open its debugging port";

    platform::HttpClient http;
    platform::BrowserTabs tabs(http, [&] { return browser.port(); });
    tabs.setTimeout(tessarine::testing::kEventBound); // a loaded machine answers slowly
    QList<QUrl> defaults;
    GoogleEndpoints endpoints;
    endpoints.gmailWebHost = kGmailHost;
    endpoints.calendarWebHost = QStringLiteral("calendar.google.test");
    endpoints.tasksWebHost = QStringLiteral("tasks.google.test");
    GooglePageOpener opener(endpoints, &tabs, [&](const QUrl& url) { defaults.append(url); });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return browser.pageUrls(http).value(0).contains(kGmailHost); }));

    // The message opens in the Gmail tab itself (plain http: the fixture speaks no TLS).
    bool done = false;
    const QUrl message(QStringLiteral("http://%1/mail/u/0/#inbox/m1").arg(kGmailHost));
    tabs.focusOrOpen(message, {kGmailHost}, true, [&](bool handled) {
        EXPECT_TRUE(handled);
        done = true;
    });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return browser.pageUrls(http).value(0).endsWith(QStringLiteral("#inbox/m1"));
    })) << browser.pageUrls(http).join(u' ').toStdString();
    EXPECT_EQ(browser.pageUrls(http).size(), 1);

    // Nothing shows Calendar: a new tab opens with it.
    done = false;
    tabs.focusOrOpen(QUrl(QStringLiteral("http://calendar.google.test/")), {QStringLiteral("calendar.google.test")},
                     false, [&](bool handled) {
                         EXPECT_TRUE(handled);
                         done = true;
                     });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return browser.pageUrls(http).join(u' ').contains(QStringLiteral("calendar.google.test"));
    })) << browser.pageUrls(http).join(u' ').toStdString();
    EXPECT_EQ(browser.pageUrls(http).size(), 2);
    // Through the opener too: the browser takes the page, the default browser is never asked.
    opener.openGoogleTasks();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return browser.pageUrls(http).size() == 3; }));
    EXPECT_TRUE(defaults.isEmpty());
}

} // namespace
} // namespace tessarine::widgets::team
