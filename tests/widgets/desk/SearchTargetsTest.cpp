/*
 * Checks how submitted text becomes an address and how that address reaches a browser. The first
 * tests call the rules and address builders directly: a rule gives an address or nullopt, and a
 * builder percent-encodes the text onto a base address. The launcher tests write a desktop entry
 * whose program is a shell script that saves its arguments, so what a browser would receive can be
 * read back. Entries are looked up and started on workers, so those results are waited for, while
 * addresses meant for the default handler are collected in a list.
 */
#include "widgets/desk/SearchTargets.h"

#include "platform/workspace/ExecLine.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarine;
using namespace tessarine::widgets::desk;

namespace {

const QString kBase = QStringLiteral("https://search.example");

TEST(SearchTargetsTest, WebRuleOpensWhatLooksLikeASite)
{
    const QString long2500 = QStringLiteral("example.com/") + QString(2488, u'a');
    struct Case {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("localhost:3000/app"), QStringLiteral("http://localhost:3000/app")},
        {QStringLiteral("127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080")},
        {QStringLiteral("LocalHost"), QStringLiteral("http://LocalHost")},
        {QStringLiteral("10.0.0.5:8080"), QStringLiteral("https://10.0.0.5:8080")},
        {QStringLiteral("HTTP://Example.COM/Path"), QStringLiteral("HTTP://Example.COM/Path")},
        {QStringLiteral("3.14"), QStringLiteral("https://3.14")},
        {QStringLiteral("readme.md"), QStringLiteral("https://readme.md")},
        {QStringLiteral("readme"), std::nullopt},
        {QStringLiteral("release notes.txt"), std::nullopt},
        {QStringLiteral("note:today"), std::nullopt},
        {QStringLiteral("/etc/hosts.d"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        // Only an address that really goes to this machine is opened as plain http.
        {QStringLiteral("localhost:80@example.com"), std::nullopt},
        {QStringLiteral("localhost.example.com:80@example.com"),
         QStringLiteral("https://localhost.example.com:80@example.com")},
        {long2500, QStringLiteral("https://") + long2500.left(2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(60).toStdString());
        EXPECT_EQ(directWebURL(c.text), c.expected);
    }
}

TEST(SearchTargetsTest, MapsRuleOpensOnlyCompleteWebAddresses)
{
    // Narrower than the web rule: a bare "example.com" is declined here, and so are a host with a
    // space in it and a scheme other than a web one.
    EXPECT_EQ(directMapsURL(QStringLiteral("https://maps.example/place?id=1")),
              QStringLiteral("https://maps.example/place?id=1"));
    for (const QString& text : {QStringLiteral("localhost:3000"), QStringLiteral("example.com"),
                                QStringLiteral("https://a b.com"), QStringLiteral("ftp://example.com")})
        EXPECT_EQ(directMapsURL(text), std::nullopt) << text.toStdString();
}

TEST(SearchTargetsTest, SearchAddressesCarryTheTextAsTyped)
{
    // Characters with a meaning inside an address must be encoded: a raw & would begin another
    // parameter, # would cut the query off as a fragment, and + is often read back as a space.
    // Spaces at the ends are dropped first, so " #1 " becomes %231, and é becomes its two UTF-8
    // bytes, %C3%A9.
    struct Case {
        QString text;
        QString web;
        QString maps;
    } cases[] = {
        {QStringLiteral("c++"), kBase + QStringLiteral("/search?q=c%2B%2B"),
         kBase + QStringLiteral("/maps/search/?api=1&query=c%2B%2B")},
        {QStringLiteral("a&b=c"), kBase + QStringLiteral("/search?q=a%26b%3Dc"),
         kBase + QStringLiteral("/maps/search/?api=1&query=a%26b%3Dc")},
        {QStringLiteral(" #1 "), kBase + QStringLiteral("/search?q=%231"),
         kBase + QStringLiteral("/maps/search/?api=1&query=%231")},
        {QStringLiteral("café au lait"), kBase + QStringLiteral("/search?q=caf%C3%A9%20au%20lait"),
         kBase + QStringLiteral("/maps/search/?api=1&query=caf%C3%A9%20au%20lait")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(webSearchURL(c.text, kBase), c.web);
        EXPECT_EQ(mapsSearchURL(c.text, kBase), c.maps);
    }
    // Text that is blank after trimming gives no address at all, rather than a search for nothing.
    EXPECT_EQ(webSearchURL(QStringLiteral(" \n"), kBase), std::nullopt);
}

TEST(SearchTargetsTest, ExecLineTakesTheAddressAsOneArgument)
{
    platform::ExecFields fields;
    // The space, the semicolon and the $( ) would split or run something if the line were cut up
    // after the address was put in.
    fields.urls = {QStringLiteral("https://x.example/a b;$(rm)")};
    EXPECT_EQ(platform::parseExecLine(QStringLiteral("chrome --new-window %U"), fields),
              (QStringList{QStringLiteral("chrome"), QStringLiteral("--new-window"), fields.urls.first()}));
    // A field code inside a quoted argument is replaced in place, so the prefix and the address
    // stay one argument.
    EXPECT_EQ(platform::parseExecLine(QStringLiteral("chrome \"--app=%u\""), fields),
              (QStringList{QStringLiteral("chrome"), QStringLiteral("--app=") + fields.urls.first()}));
    // Without addresses the field code disappears instead of leaving an empty argument behind.
    EXPECT_EQ(platform::parseExecLine(QStringLiteral("chrome %u")), QStringList{QStringLiteral("chrome")});
}

// Opening in a browser: a fixture Chrome entry whose program writes down its arguments.
class BrowserLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(applications);
        QDir().mkpath(home.path() + QStringLiteral("/system"));
        recorder = home.file(QStringLiteral("bin/fake-chrome"));
        QFile script(recorder);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // One argument per line; the whole file appears at once when the program is done.
        script.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n");
        // Closing writes out the buffered text, and Linux refuses to run a program file that is
        // still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The id becomes the file name, by which the launcher can find the entry. The exec text goes
    // in as given, so the caller supplies the program path and the field code.
    void writeChromeEntry(const QString& id, const QString& exec)
    {
        QFile entry(applications + u'/' + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Chrome\nExec=%1\n").arg(exec).toUtf8());
    }

    // Returns what the script was given, without the program name. If the file does not appear the
    // open fails and the list is empty, which a test expecting arguments then reports.
    QStringList recordedArguments()
    {
        QFile args(recorder + QStringLiteral(".args"));
        // The entries are looked up on the workers, then the browser starts.
        tessarine::testing::waitUntil([&] { return args.exists(); });
        if (!args.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(args.readAll()).split(u'\n');
        // The script ends each argument with a newline, so "a\nb\n" splits into "a", "b" and an
        // empty piece that has to go.
        lines.removeLast();
        return lines;
    }

    // The order of these members matters: home supplies the paths below it, and the environment
    // must be set before entries is built. They are destroyed in reverse, so launcher goes before
    // the list its callback appends to.
    tessarine::testing::TempHome home;
    // No system folder with a real browser in it.
    tessarine::testing::EnvGuard dataDirs{"XDG_DATA_DIRS", (home.path() + QStringLiteral("/system")).toUtf8()};
    QString applications = home.dataHome() + QStringLiteral("/applications");
    QString recorder;
    QStringList defaultHandled;
    // The applications folders as the environment names them now.
    strip::EntryCache entries;
    DesktopBrowserLauncher launcher{[this](const QString& url) { defaultHandled << url; }, entries};
};

TEST_F(BrowserLauncherTest, ChromeGetsTheAddressAsOneArgumentNeverThroughAShell)
{
    writeChromeEntry(QStringLiteral("chromium"), recorder + QStringLiteral(" --new-window %U"));
    // A shell would expand $HOME, run both id commands and end the command at the semicolon, so an
    // unchanged address proves that none took part.
    const QString url = QStringLiteral("https://example.com/a$HOME;b`id`?q=1&r=$(id)");
    launcher.openInBrowser(url, WebSearchBrowser::chrome);
    EXPECT_EQ(recordedArguments(), (QStringList{QStringLiteral("--new-window"), url}));
    EXPECT_TRUE(defaultHandled.isEmpty());
}

TEST_F(BrowserLauncherTest, DefaultHandlerWithoutChromeOrForTheDefaultChoice)
{
    const QString url = QStringLiteral("https://example.com/");
    launcher.openInBrowser(url, WebSearchBrowser::chrome);
    // With no Chrome entry written yet, the launcher falls back to the default handler, but only
    // after the lookup, hence the wait.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !defaultHandled.isEmpty(); }));
    EXPECT_EQ(defaultHandled, QStringList{url});

    writeChromeEntry(QStringLiteral("google-chrome"), recorder + QStringLiteral(" %U"));
    launcher.openInBrowser(url, WebSearchBrowser::safari);
    // The default choice reaches the handler before openInBrowser returns, so nothing is waited
    // for. The first address is the earlier fallback, the second this call, although a Chrome
    // entry now exists.
    EXPECT_EQ(defaultHandled, (QStringList{url, url}));
    EXPECT_FALSE(QFile::exists(recorder + QStringLiteral(".args")));
}

TEST_F(BrowserLauncherTest, OpeningASubmittedTextChoosesTheRuleThenTheSearch)
{
    // openWebSearch and openMapsSearch take no base address, so it comes from this variable.
    tessarine::testing::EnvGuard base("TESSARINE_SEARCH_URL", kBase.toUtf8());
    openWebSearch(QStringLiteral("  example.org  "), WebSearchBrowser::safari, launcher);
    openWebSearch(QStringLiteral("c++"), WebSearchBrowser::safari, launcher);
    openMapsSearch(QStringLiteral("example.org"), WebSearchBrowser::safari, launcher);
    openMapsSearch(QStringLiteral("https://example.org/x"), WebSearchBrowser::safari, launcher);
    openWebSearch(QStringLiteral("   "), WebSearchBrowser::safari, launcher);
    // Five calls give four addresses: the blank one opens nothing. "example.org" is opened
    // directly by the web search but searched for by the maps search, which opens only the
    // complete address directly.
    EXPECT_EQ(defaultHandled,
              (QStringList{QStringLiteral("https://example.org"), kBase + QStringLiteral("/search?q=c%2B%2B"),
                           kBase + QStringLiteral("/maps/search/?api=1&query=example.org"),
                           QStringLiteral("https://example.org/x")}));
}

} // namespace
