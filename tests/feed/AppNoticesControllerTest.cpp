/*
 * Decides which feed notice is shown and how long a dismissal hides it. Each feed test stores a
 * document in the defaults, builds a status manager that picks it up, and asks the notices
 * controller about that manager. The dismissal is kept in the same defaults as the text of a local
 * calendar day, so moving the shared clock past midnight ends it. The last tests check the form of
 * that day text and the time zone it is taken in.
 */
#include "StatusFeedFixture.h"

#include "feed/AppNoticesController.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <ctime>

using tessarine::feed::AppNoticesController;
using tessarine::feed::AppStatusManager;
using tessarine::feed::FeedNoticeStripPresentation;
using tessarine::feed::testing::StatusFeedFixture;

namespace {

class FeedNotices : public StatusFeedFixture {
protected:
    // A status feed whose state comes from the cached document, so no request is needed.
    std::unique_ptr<tessarine::feed::AppStatusManager> statusWith(const QByteArray& document)
    {
        // The document must be stored before the manager is made, because the manager applies its
        // cache while it is being built.
        m_defaults->setData(AppStatusManager::kCachedPayloadKey, document);
        return makeManager();
    }

    // This initialiser dereferences m_defaults, so the base fixture has to fill it in its
    // constructor; SetUp() would be too late.
    AppNoticesController m_notices{*m_defaults, m_clock};
};

constexpr auto kUpdateAndNews = R"({"release":{"latestVersion":"2.4.0"},"news":{"title":"Hello"}})";

TEST_F(FeedNotices, UpdateGoesBeforeNews)
{
    struct Case {
        const char* document;
        std::optional<FeedNoticeStripPresentation> expected;
    };
    // The rows depend on the fixture's default running version: 2.4.0 counts as newer than it,
    // 2.3.9 and 1.0 do not. So the second row falls through to its news and the third has nothing
    // to show.
    const Case cases[] = {
        {kUpdateAndNews, FeedNoticeStripPresentation{FeedNoticeStripPresentation::UpdateAvailable{"2.4.0"}}},
        {R"({"release":{"latestVersion":"2.3.9"},"news":{"title":"Hello","url":"https://a.test"}})",
         FeedNoticeStripPresentation{
             FeedNoticeStripPresentation::News{"Hello", std::nullopt, QString("https://a.test")}}},
        {R"({"release":{"latestVersion":"1.0"}})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const auto status = statusWith(c.document);
        EXPECT_EQ(m_notices.feedNoticePresentation(*status), c.expected);
        // With no dismissal stored, a notice is shown exactly when there is one to present.
        EXPECT_EQ(m_notices.shouldShowFeedNotice(*status), c.expected.has_value());
    }
}

TEST_F(FeedNotices, DismissalLastsUntilLocalMidnight)
{
    // Thirty seconds before midnight, so the steps of 29 s and 1 s below land on 23:59:59 and then
    // on 00:00:00.
    m_clock.set(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 30)));
    const auto status = statusWith(kUpdateAndNews);
    QSignalSpy revision(&m_notices, &AppNoticesController::feedRevisionChanged);
    ASSERT_TRUE(m_notices.shouldShowFeedNotice(*status));

    m_notices.dismissFeedNoticeForToday();
    EXPECT_EQ(m_notices.feedRevision(), 1);
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(m_defaults->string(AppNoticesController::kFeedDismissedDayKey), "2026-03-04");
    EXPECT_FALSE(m_notices.shouldShowFeedNotice(*status));
    EXPECT_TRUE(m_notices.feedNoticePresentation(*status)) << "the dismissal hides, it does not erase";

    // A new item arriving the same day stays hidden too.
    const auto newer = statusWith(R"({"release":{"latestVersion":"3.0"}})");
    m_clock.advanceSeconds(29);
    EXPECT_FALSE(m_notices.shouldShowFeedNotice(*newer));

    m_clock.advanceSeconds(1);
    ASSERT_EQ(m_clock.now().time(), QTime(0, 0));
    // The day key is now 2026-03-05, which no longer equals the stored 2026-03-04.
    EXPECT_TRUE(m_notices.shouldShowFeedNotice(*newer));

    // Dismissing again counts again, even on a day already dismissed.
    m_notices.dismissFeedNoticeForToday();
    m_notices.dismissFeedNoticeForToday();
    EXPECT_EQ(m_notices.feedRevision(), 3);
    EXPECT_EQ(m_defaults->string(AppNoticesController::kFeedDismissedDayKey), "2026-03-05");
}

TEST_F(FeedNotices, StoredDaysDecideTheDismissal)
{
    m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const auto status = statusWith(kUpdateAndNews);
    struct Case {
        const char* label;
        QVariant feedKey;
        QVariant legacyKey;
        bool shown;
    };
    // Either key hides the notice when its text equals today's key exactly. "2026-3-5" names the
    // same day but is different text, and a number is not read as a day, so both leave the notice
    // showing.
    const Case cases[] = {
        {"nothing stored", {}, {}, true},
        {"dismissed yesterday", "2026-03-04", {}, true},
        {"dismissed today", "2026-03-05", {}, false},
        {"legacy key today", {}, "2026-03-05", false},
        {"legacy key yesterday", "2026-03-04", "2026-03-04", true},
        {"another form of today", "2026-3-5", {}, true},
        {"not a text", qint64(20260305), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both keys are written in every round, so no row inherits a value from the row before it.
        m_defaults->setObject(AppNoticesController::kFeedDismissedDayKey, c.feedKey);
        m_defaults->setObject(AppNoticesController::kLegacyDismissedDayKey, c.legacyKey);
        EXPECT_EQ(m_notices.shouldShowFeedNotice(*status), c.shown);
    }

    m_defaults->setString(AppNoticesController::kLegacyDismissedDayKey, "2026-03-05");
    m_notices.dismissFeedNoticeForToday();
    // Dismissing removes the legacy key; the notice stays hidden because the day is now stored
    // under the current key.
    EXPECT_FALSE(m_defaults->contains(AppNoticesController::kLegacyDismissedDayKey));
    EXPECT_FALSE(m_notices.shouldShowFeedNotice(*status));
}

TEST(CalendarDayKey, ZeroPaddedLocalDay)
{
    EXPECT_EQ(AppNoticesController::calendarDayKey(QDateTime(QDate(2025, 3, 5), QTime(8, 0))), "2025-03-05");
    // The year is padded to four digits as well, so 987 becomes 0987.
    EXPECT_EQ(AppNoticesController::calendarDayKey(QDateTime(QDate(987, 12, 31), QTime(23, 59))), "0987-12-31");
    EXPECT_EQ(AppNoticesController::calendarDayKey(QDateTime()), "");
}

TEST(CalendarDayKey, UsesTheLocalTimeZone)
{
    // Thirteen hours east of UTC: half past eleven UTC is already the next day there.
    struct Zone {
        // Members are destroyed in reverse order, so this one must be declared before `env`. The
        // other way round, tzset() would read TST-13 once more and later tests would keep that
        // zone.
        struct Reload {
            ~Reload() { tzset(); } // runs after `env` has put the earlier zone back
        } reload;
        // POSIX zone strings give the hours to add to local time to reach UTC, so -13 means 13
        // hours ahead of UTC.
        tessarine::testing::EnvGuard env{"TZ", "TST-13"};
    } zone;
    tzset();
    const QDateTime instant(QDate(2026, 3, 4), QTime(11, 30), QTimeZone::utc());
    // 11:30 UTC plus 13 hours is 00:30 on 5 March, so the key comes from the converted local time
    // and not from the date held in `instant`.
    EXPECT_EQ(AppNoticesController::calendarDayKey(instant), "2026-03-05");
}

} // namespace
