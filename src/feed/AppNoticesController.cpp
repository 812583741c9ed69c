/*
 * Hides the feed notice for the rest of a local calendar day by storing that day's text in the
 * preferences and comparing it with today's on each ask. Nothing clears the entry at midnight: the
 * stored text just stops matching.
 */
#include "feed/AppNoticesController.h"

#include "feed/AppStatusManager.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"

namespace tessarine::feed {

AppNoticesController::AppNoticesController(platform::UserDefaults& defaults, platform::Clock& clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock)
{
}

AppNoticesController& AppNoticesController::shared()
{
    static auto* instance = new AppNoticesController(platform::UserDefaults::shared(), platform::Clock::system());
    return *instance;
}

std::optional<FeedNoticeStripPresentation>
AppNoticesController::feedNoticePresentation(const AppStatusManager& status) const
{
    // The qualifier picks the free function; without it the name would find this member and
    // recurse without end.
    return feed::feedNoticePresentation(status);
}

bool AppNoticesController::shouldShowFeedNotice(const AppStatusManager& status) const
{
    if (isDismissedToday({QString::fromLatin1(kFeedDismissedDayKey), QString::fromLatin1(kLegacyDismissedDayKey)}))
        return false;
    return feedNoticePresentation(status).has_value();
}

void AppNoticesController::dismissFeedNoticeForToday()
{
    m_defaults.setString(QString::fromLatin1(kFeedDismissedDayKey), calendarDayKey(m_clock.now()));
    m_defaults.remove(QString::fromLatin1(kLegacyDismissedDayKey));
    // The day is stored before the signal, since a directly connected slot may ask again while it
    // is being emitted.
    ++m_feedRevision;
    emit feedRevisionChanged();
}

QString AppNoticesController::calendarDayKey(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // The local day counts: 23:30 UTC on the 4th is already the 5th at UTC+2.
    const QDate day = date.toLocalTime().date();
    if (!day.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

bool AppNoticesController::isDismissedToday(const QStringList& keys) const
{
    const QString today = calendarDayKey(m_clock.now());
    // An empty key would otherwise match an empty stored text and count as a dismissal.
    if (today.isEmpty())
        return false;
    for (const QString& key : keys) {
        // Only a stored text counts; a number or other kind under the key is no dismissal.
        const QVariant stored = m_defaults.object(key);
        if (stored.typeId() == QMetaType::QString && stored.toString() == today)
            return true;
    }
    return false;
}

} // namespace tessarine::feed

#include "moc_AppNoticesController.cpp"
