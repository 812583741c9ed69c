#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <limits>

namespace tessarine::widgets::trackers {

// Minutes as seconds, held at the limits of a signed 64-bit count instead of overflowing: minute
// settings and fields are not bounded above.
constexpr qint64 saturatingMinutesToSeconds(qint64 minutes)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    if (minutes > kMax / 60)
        return kMax;
    if (minutes < kMin / 60)
        return kMin;
    return minutes * 60;
}

// "m:ss" or, with padded minutes, "mm:ss"; minutes are not capped (5400 s reads 90:00).
QString formatMinutesSeconds(qint64 seconds, bool padMinutes);

// The trackers' day key: "yyyy-MM-dd" of a local calendar day.
inline QString dayKey(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace tessarine::widgets::trackers
