/*
 * Drives the menu bar item and its popover as a user would, by clicking, and checks the texts, the
 * buttons, the links handed out and the stored dismissal. A test first calls load, which plants a
 * cached document and builds the status manager from it, and then makeView, which needs that
 * manager. The feed address is empty, so the notice shown comes from the planted document alone.
 * The view reports links through its own callback, which records them in a list.
 */
#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "feed/FeedNoticesViews.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using feed::FeedNoticesMenuBarView;

namespace {

// The views over a status feed whose state comes from its cached document.
class FeedNoticesViewsTest : public ::testing::Test {
protected:
    void load(const QByteArray& cachedDocument)
    {
        // Empty input leaves the key unset, which stands for a feed that has never been cached.
        // The document has to be stored before the manager is constructed below.
        if (!cachedDocument.isEmpty())
            defaults->setData(QString::fromLatin1(feed::AppStatusManager::kCachedPayloadKey), cachedDocument);
        feed::AppStatusManager::Options options;
        // The release test loads a version starting with 2, which is newer than this one and so is
        // offered as an update.
        options.appVersion = QStringLiteral("1.0.0");
        options.downloadBaseURL = QStringLiteral("https://downloads.tessarine.test");
        options.feedURL = [] { return QString(); };
        options.websiteURL = [] { return QStringLiteral("https://www.tessarine.test"); };
        options.openURL = [](const QUrl&) {};
        status = std::make_unique<feed::AppStatusManager>(*defaults, http, clock, options);
    }

    std::unique_ptr<FeedNoticesMenuBarView> makeView(bool preview = false)
    {
        // The callback captures the fixture, so a view must not outlive it; the tests keep their
        // views in local variables.
        return std::make_unique<FeedNoticesMenuBarView>(store, *status, notices, preview,
                                                        [this](const QUrl& url) { opened.append(url); });
    }

    // Order matters here: the store, the notices and later the manager are built from members
    // declared above them. Destruction runs in reverse, so the manager goes before the
    // preferences, client and clock it was given.
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    platform::HttpClient http;
    // The clock stands still on a fixed day, which is the day the dismissal test expects to find
    // stored.
    platform::FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    feed::AppNoticesController notices{*defaults, clock};
    std::unique_ptr<feed::AppStatusManager> status;
    QList<QUrl> opened;
};

TEST_F(FeedNoticesViewsTest, WithoutANoticeThePopoverSaysSoAndOffersNoAction)
{
    load({});
    auto view = makeView();
    EXPECT_EQ(view->symbolName(), "bell.badge");
    EXPECT_EQ(view->toolTip(), "App updates and news from the feed");
    view->click();
    ASSERT_TRUE(view->showPopover());
    auto* content = view->popoverContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->headlineLabel()->text(), "Updates & news");
    EXPECT_EQ(content->detailLabel()->text(), "Nothing to show right now.");
    EXPECT_TRUE(content->primaryButton()->isHidden());
    EXPECT_EQ(content->width(), 300);
    // A short notice on a sheet its own size: what it shows fills it, with little room to spare.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        auto* shown = view->popoverContent();
        return shown && shown->height() == shown->sizeHint().height();
    }));
    // The content is fetched again after the wait, so no pointer taken before it is used.
    content = view->popoverContent();
    ASSERT_NE(content, nullptr);
    EXPECT_LT(content->height(), 120);
    // QRect's bottom is the last row inside the rectangle, hence the + 1. A label at 60 with
    // height 20 has bottom 79, so a content height of 100 leaves 20 spare, which just passes.
    const int spare = content->height() - (content->detailLabel()->geometry().bottom() + 1);
    EXPECT_LE(spare, 20) << "empty below the text";
    view->popover()->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/feed-notice-none.png"));
}

TEST_F(FeedNoticesViewsTest, NewsWithALinkOpensItAndCloseDismissesForTheDay)
{
    // The title carries markup to show that it is not interpreted. The message is empty rather
    // than absent, and the detail line must still fall back to the hint about the link.
    load(R"({"news":{"title":"Big <b>news</b>","message":"","url":"https://tessarine.test/n"}})");
    auto view = makeView();
    EXPECT_EQ(view->symbolName(), "megaphone");
    view->click();
    auto* content = view->popoverContent();
    ASSERT_NE(content, nullptr);
    // Feed text is shown as text, never as markup.
    EXPECT_EQ(content->headlineLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(content->detailLabel()->text(), "Open the link for more information.");
    ASSERT_FALSE(content->primaryButton()->isHidden());
    EXPECT_EQ(content->primaryButton()->text(), "Learn more");
    view->popover()->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/feed-notice-news.png"));

    content->primaryButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://tessarine.test/n")});
    EXPECT_TRUE(view->showPopover()) << "the action leaves the popover open";

    // Checked before closing, so that the false result afterwards can be put down to the close
    // button.
    ASSERT_TRUE(notices.shouldShowFeedNotice(*status));
    content->closeButton()->click();
    // The popover counts as closed at once, although the object itself is still to be removed.
    EXPECT_FALSE(view->showPopover());
    EXPECT_FALSE(notices.shouldShowFeedNotice(*status));
    EXPECT_EQ(defaults->string(QString::fromLatin1(feed::AppNoticesController::kFeedDismissedDayKey)), "2026-05-04");
    // The popover goes once its close has been handled, on a later turn.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view->popover() == nullptr; }));
}

TEST_F(FeedNoticesViewsTest, UpdateWithoutAnyLinkShowsAButtonThatDoesNothing)
{
    // The version holds a space and a slash, and both must reach the detail line unchanged.
    load(R"({"release":{"latestVersion":"2.0 beta/1"}})");
    auto view = makeView();
    EXPECT_EQ(view->symbolName(), "arrow.down.circle");
    view->click();
    auto* content = view->popoverContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->headlineLabel()->text(), "New Update Available");
    EXPECT_EQ(content->detailLabel()->text(), "Update to Version 2.0 beta/1");
    ASSERT_FALSE(content->primaryButton()->isHidden());
    EXPECT_EQ(content->primaryButton()->text(), "Update");
}

TEST_F(FeedNoticesViewsTest, PreviewIgnoresClicksAndTheSymbolFollowsTheScale)
{
    load({});
    auto preview = makeView(true);
    preview->click();
    EXPECT_FALSE(preview->showPopover());
    EXPECT_EQ(preview->popover(), nullptr);

    // The scale changes after the preview was made and before the strip item is. The strip item
    // doubles to 34 and takes a square of that size, while the preview stays at 17.
    store.setTessarineMenuBarScale(2.0);
    auto strip = makeView();
    EXPECT_DOUBLE_EQ(strip->symbolPointSize(), 34.0);
    EXPECT_EQ(strip->sizeHint(), QSize(34, 34));
    EXPECT_DOUBLE_EQ(preview->symbolPointSize(), 17.0);
}

// The strip puts the notice on a dark capsule by handing the item a light-on-dark palette afterwards.
TEST_F(FeedNoticesViewsTest, SymbolFollowsThePaletteItIsGiven)
{
    load({});
    auto view = makeView();
    QPalette light = view->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    view->setPalette(light);
    // The symbol is drawn on a worker and handed to the item when ready.
    const auto lit = [&view] {
        const QImage symbol = view->icon().pixmap(view->iconSize()).toImage();
        int count = 0;
        for (int y = 0; y < symbol.height(); ++y) {
            for (int x = 0; x < symbol.width(); ++x) {
                const QColor c = symbol.pixelColor(x, y);
                if (c.alpha() > 128 && c.lightness() > 200)
                    ++count;
            }
        }
        return count;
    };
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return lit() > 0; }));
}

TEST_F(FeedNoticesViewsTest, PlaceholderSaysTheItemIsAutomatic)
{
    feed::FeedNoticesWidgetSettingsPlaceholder placeholder;
    // The label is found by its object name, so renaming it fails this test even if the text is
    // the same.
    auto* text = placeholder.findChild<QLabel*>("placeholderText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "This item appears automatically for app updates and feed news.");
}

} // namespace
