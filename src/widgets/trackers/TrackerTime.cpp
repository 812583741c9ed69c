/*
 * Writes seconds as minutes and two-digit seconds: 65 reads 1:05, or 01:05 with padded minutes.
 */
#include "widgets/trackers/TrackerTime.h"

namespace tessarine::widgets::trackers {

QString formatMinutesSeconds(qint64 seconds, bool padMinutes)
{
    // Expects zero or more; both operations cut toward zero, so -5 would read 0:-5.
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return padMinutes
               ? QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest))
               : QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
}

} // namespace tessarine::widgets::trackers
