/*
 * Checks how a presentation, together with the status manager, is turned into what the notice
 * shows: headline, detail, button title and link. The manager supplies the download address and
 * the website, so the table varies the website and builds a new manager for each row. The symbol's
 * name and size come from static functions and are tested without a manager.
 */
#include "StatusFeedFixture.h"

#include "feed/FeedNoticeContent.h"

using tessarine::feed::AppStatusManager;
using tessarine::feed::FeedNoticeContent;
using tessarine::feed::FeedNoticeStripPresentation;
using tessarine::feed::testing::StatusFeedFixture;

namespace {
using Update = FeedNoticeStripPresentation::UpdateAvailable;
using News = FeedNoticeStripPresentation::News;
} // namespace

TEST_F(StatusFeedFixture, NoticeContentForEachPresentation)
{
    struct Case {
        const char* label;
        std::optional<FeedNoticeStripPresentation> presentation;
        QString website;
        FeedNoticeContent expected;
    };
    const QString site = "https://www.tessarine.test";
    // An update tries the download archive first, then the website, then no link. "2.4.0" gives an
    // archive address, while "2.4 beta" falls back to the website; with that empty too, the button
    // title stays and only the link is missing. News differs: without a usable web link it has no
    // button either, and the detail line for a missing or empty message depends on whether there
    // is a link to open.
    const Case cases[] = {
        {"nothing", std::nullopt, site, {"Updates & news", "Nothing to show right now.", std::nullopt, std::nullopt}},
        {"update",
         FeedNoticeStripPresentation{Update{"2.4.0"}},
         site,
         {"New Update Available", "Update to Version 2.4.0", QString("Update"),
          QUrl("https://downloads.tessarine.test/Download/Tessarine-v2.4.0.tar.gz")}},
        {"update without download link",
         FeedNoticeStripPresentation{Update{"2.4 beta"}},
         site,
         {"New Update Available", "Update to Version 2.4 beta", QString("Update"), QUrl(site)}},
        {"update with neither link",
         FeedNoticeStripPresentation{Update{"2.4 beta"}},
         "",
         {"New Update Available", "Update to Version 2.4 beta", QString("Update"), std::nullopt}},
        {"news with message and link",
         FeedNoticeStripPresentation{News{"T", QString("M"), QString("https://a.test/n")}},
         site,
         {"T", "M", QString("Learn more"), QUrl("https://a.test/n")}},
        {"news with link only",
         FeedNoticeStripPresentation{News{"T", std::nullopt, QString("https://a.test/n")}},
         site,
         {"T", "Open the link for more information.", QString("Learn more"), QUrl("https://a.test/n")}},
        {"news with empty message",
         FeedNoticeStripPresentation{News{"T", QString(""), std::nullopt}},
         site,
         {"T", "See the Tessarine website for the latest.", std::nullopt, std::nullopt}},
        {"news link that does not parse",
         FeedNoticeStripPresentation{News{"T", std::nullopt, QString("ht tp://x")}},
         site,
         {"T", "See the Tessarine website for the latest.", std::nullopt, std::nullopt}},
        {"news link to a local file",
         FeedNoticeStripPresentation{News{"T", std::nullopt, QString("file:///etc")}},
         site,
         {"T", "See the Tessarine website for the latest.", std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture's website callback reads this member when it is called, so the row's value
        // has to be in place before the content is made.
        m_website = c.website;
        const auto status = makeManager();
        const FeedNoticeContent content = FeedNoticeContent::make(c.presentation, *status);
        // The fields are compared one by one so that a failure names the field that differs.
        EXPECT_EQ(content.headline, c.expected.headline);
        EXPECT_EQ(content.detail, c.expected.detail);
        EXPECT_EQ(content.primaryTitle, c.expected.primaryTitle);
        EXPECT_EQ(content.link, c.expected.link);
    }
}

TEST(FeedNoticeSymbol, NamedByPresentationAndScaledOnTheStrip)
{
    EXPECT_EQ(FeedNoticeContent::symbolName(std::nullopt), "bell.badge");
    EXPECT_EQ(FeedNoticeContent::symbolName(FeedNoticeStripPresentation{News{"T", {}, {}}}), "megaphone");
    EXPECT_EQ(FeedNoticeContent::symbolName(FeedNoticeStripPresentation{Update{"2"}}), "arrow.down.circle");
    // The flag switches scaling off: at scale 2.0 the size is 34 without it and 17, half of that,
    // with it.
    EXPECT_DOUBLE_EQ(FeedNoticeContent::symbolPointSize(2.0, false), 34.0);
    EXPECT_DOUBLE_EQ(FeedNoticeContent::symbolPointSize(2.0, true), 17.0);
}
