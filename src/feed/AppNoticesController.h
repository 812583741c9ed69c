#pragma once

#include "feed/FeedNoticeStripPresentation.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::feed {

class AppStatusManager;

// Decides whether the strip carries the automatic "feednotices" item and remembers that the user closed
// it for the rest of the (local) calendar day.
class AppNoticesController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int feedRevision READ feedRevision NOTIFY feedRevisionChanged)

public:
    static constexpr auto kFeedDismissedDayKey = "appNotices.feed.dismissedCalendarDay";
    // Written by earlier versions; still hides the notice on its day.
    static constexpr auto kLegacyDismissedDayKey = "appNotices.dismissedCalendarDay";

    AppNoticesController(platform::UserDefaults& defaults, platform::Clock& clock, QObject* parent = nullptr);

    static AppNoticesController& shared();

    // Raised by one on every dismissal, so that whoever asked shouldShowFeedNotice asks again.
    int feedRevision() const { return m_feedRevision; }

    std::optional<FeedNoticeStripPresentation> feedNoticePresentation(const AppStatusManager& status) const;
    bool shouldShowFeedNotice(const AppStatusManager& status) const;
    void dismissFeedNoticeForToday();
    void dismissFeedForToday() { dismissFeedNoticeForToday(); }

    // "%04d-%02d-%02d" of the date's local calendar day; empty for an invalid date.
    static QString calendarDayKey(const QDateTime& date);
    bool isDismissedToday(const QStringList& keys) const;

signals:
    void feedRevisionChanged();

private:
    platform::UserDefaults& m_defaults;
    platform::Clock& m_clock;
    int m_feedRevision = 0;
};

} // namespace tessarine::feed
