// Finding and opening the Slack application among a fixture's desktop entries; launches and opened
// links are recorded, never carried out.
#include "platform/workspace/DesktopWorkspace.h"
#include "support/FakeWindowSystem.h"
#include "strip/EntryCache.h"
#include "support/TempHome.h"
#include "widgets/team/SlackApplication.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

// A temporary home holds the desktop entries, and both the workspace and the entry cache read its
// applications folder. The services built on those two are what the tests hand to the functions
// under test, with launching and link opening replaced by lists. Members are initialized in
// declaration order, so home has to stay before folder, and workspace and entries before the
// services made from them.
class SlackApplicationTest : public ::testing::Test {
protected:
    SlackApplicationTest()
        : folder(home.dataHome() + QStringLiteral("/applications"))
        , workspace(windows, options())
        , entries([this] { return QStringList{folder}; }, {})
    {
        QDir().mkpath(folder);
        services =
            SlackApplicationServices::onWorkspace(workspace, entries, [this](const QUrl& url) { opened.append(url); });
        // Only the file name is kept, so tests compare without the temporary path. Returning true
        // reports the launch as done.
        services.launch = [this](const QString& file) {
            launched.append(QFileInfo(file).fileName());
            return true;
        };
    }

    // Called from the constructor's initializer list, when only the members declared before
    // workspace exist. The lambda reads folder when it is called, not here.
    platform::DesktopWorkspace::Options options()
    {
        platform::DesktopWorkspace::Options result;
        result.applicationDirs = [this] { return QStringList{folder}; };
        return result;
    }

    // An entry whose icon is a file of one colour, so a test can tell entries' icons apart.
    void install(const QString& id, QColor colour)
    {
        const QString icon = home.file(QStringLiteral("icons/") + id + QStringLiteral(".png"));
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        // A failed ASSERT leaves only this helper, and the calling test carries on without the
        // entry.
        ASSERT_TRUE(image.save(icon));
        QFile entry(folder + u'/' + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // Name and Exec are the same for each entry, so only the file name and the icon's colour
        // tell two entries apart. The file is closed, and so written out, when entry goes out of
        // scope.
        entry.write("[Desktop Entry]\nType=Application\nName=Slack\nExec=/opt/slack/slack --enable-crashpad %U\nIcon="
                    + icon.toUtf8() + "\n");
    }

    // Samples near the middle of the picture, away from edges that scaling might blend.
    QColor iconColour() const { return slackAppIcon(services).pixmap(16, 16).toImage().pixelColor(8, 8); }
    // A click's opening goes on once the workers have looked the application up.
    void openAndSettle(const std::function<void()>& open)
    {
        open();
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !entries.isBusy(); }));
    }

    tessarine::testing::TempHome home;
    QString folder;
    tessarine::testing::FakeWindowSystem windows;
    platform::DesktopWorkspace workspace;
    strip::EntryCache entries;
    SlackApplicationServices services;
    QStringList launched;
    QList<QUrl> opened;
};

TEST_F(SlackApplicationTest, WithoutSlackInstalledTheGenericLinkOpensAndNoIconStandsForTheApp)
{
    // No entry was installed, so the link is the fallback and nothing may be launched.
    openAndSettle([&] { openSlackApp(services); });
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("slack://open"))});
    EXPECT_TRUE(slackAppIcon(services).isNull());
    EXPECT_FALSE(slackApplicationFile(services).has_value());
}

TEST_F(SlackApplicationTest, TheEntriesAreTriedInOrderAndTheFoundOneLaunchesWithItsIcon)
{
    install(QStringLiteral("slack_slack"), Qt::blue);
    openAndSettle([&] { openSlackApp(services); });
    EXPECT_EQ(launched, QStringList{QStringLiteral("slack_slack.desktop")});
    // The entry's picture is read on a worker; a stand-in shows meanwhile.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return iconColour() == QColor(Qt::blue); }))
        << iconColour().name().toStdString();

    // Both are added while slack_slack is already known. Of the three, slack.desktop has to win,
    // although it was installed last.
    install(QStringLiteral("com.slack.Slack"), Qt::green);
    install(QStringLiteral("slack"), Qt::red);
    // Installed since it was looked up: found when the workers look again.
    EXPECT_TRUE(tessarine::testing::waitUntil(
        [&] { return slackApplicationFile(services).value_or(QString()).endsWith(QStringLiteral("/slack.desktop")); }));
    // Only launched is cleared. The check on opened at the end therefore covers both openings.
    launched.clear();
    openAndSettle([&] { openSlackApp(services); });
    EXPECT_EQ(launched, QStringList{QStringLiteral("slack.desktop")});
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return iconColour() == QColor(Qt::red); }))
        << iconColour().name().toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SlackApplicationTest, AChannelLinkNeedsBothIdsElseSlackItselfOpens)
{
    // With an application present, an empty launched list shows that the channel link was
    // preferred to it.
    install(QStringLiteral("com.slack.Slack"), Qt::green);
    openAndSettle([&] { openSlackChannel(services, QStringLiteral("T1"), QStringLiteral("C2")); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded), QStringLiteral("slack://channel?team=T1&id=C2"));
    EXPECT_TRUE(launched.isEmpty());

    // An empty id counts as missing just as an absent one does, on either side of the pair.
    const std::pair<std::optional<QString>, std::optional<QString>> incomplete[] = {
        {QString(), QStringLiteral("C2")},
        {std::nullopt, QStringLiteral("C2")},
        {QStringLiteral("T1"), std::nullopt},
        {QStringLiteral("T1"), QString()},
    };
    // The complete link opened above is still in opened, so both lists are cleared before each
    // round.
    for (const auto& [team, channel] : incomplete) {
        launched.clear();
        opened.clear();
        openAndSettle([&] { openSlackChannel(services, team, channel); });
        EXPECT_EQ(launched, QStringList{QStringLiteral("com.slack.Slack.desktop")});
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST(SlackDeepLink, IdsAreEncodedAsQueryValuesAndCannotAddItemsOrAFragment)
{
    // The space becomes %20, & becomes %26, = becomes %3D and # becomes %23. Left as they are,
    // "&x=y" would read as a further query item and "#2" as a fragment, cutting the id down to C.
    const auto link = slackChannelDeepLink(QStringLiteral("T 1&x=y"), QStringLiteral("C#2"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->toString(QUrl::FullyEncoded), QStringLiteral("slack://channel?team=T%201%26x%3Dy&id=C%232"));
    EXPECT_TRUE(link->fragment().isEmpty());
}

} // namespace
} // namespace tessarine::widgets::team
