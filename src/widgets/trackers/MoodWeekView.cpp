/*
 * Builds the week view once, in the constructor, from the list of days it is given. Each day
 * becomes a fixed-width tile with weekday, date and then either its check-ins or a placeholder,
 * and the row of tiles is passed to moodSidewaysScroll, whose result fills the view. The class
 * keeps no members and connects no signals, so new data or a new scale needs a new view.
 */
#include "widgets/trackers/MoodWeekView.h"

#include "platform/symbols/SymbolMap.h"
#include "widgets/trackers/MoodDayParts.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

MoodWeekView::MoodWeekView(const QList<MoodDay>& days, double scale, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moodWeekView"));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 0, 4, 0);
    rowLayout->setSpacing(12);
    for (const MoodDay& day : days) {
        auto* column = moodTile(10, 0.04, row);
        column->setObjectName(QStringLiteral("moodWeekColumn"));
        column->setFixedWidth(80);
        column->setMinimumHeight(60);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(6, 10, 6, 10);
        layout->setSpacing(8);
        // The weekday name follows the user's locale, while the date below it uses the fixed
        // month/day pattern, such as 3/7.
        auto* weekday = moodText(QLocale().toString(day.dateObj.date(), QStringLiteral("ddd")), TextStyle::subheadline,
                                 Shade::primary, column, QFont::Medium);
        weekday->setAlignment(Qt::AlignHCenter);
        layout->addWidget(weekday);
        auto* date =
            moodText(day.dateObj.date().toString(QStringLiteral("M/d")), TextStyle::caption2, Shade::secondary, column);
        date->setAlignment(Qt::AlignHCenter);
        layout->addWidget(date);
        if (day.entries.isEmpty()) {
            auto* none = moodText(kMoodNoEntry, TextStyle::caption, Shade::tertiary, column);
            none->setAlignment(Qt::AlignCenter);
            // 52 wide fits in the column, whose side margins leave 80 - 6 - 6 = 68.
            none->setMinimumSize(64 - 12, 40);
            layout->addWidget(none);
        } else {
            for (const MoodCheckIn& checkIn : day.entries)
                layout->addWidget(
                    moodCheckInCell(checkIn, 64, 24, QMargins(4, 6, 4, 6), 6, TextStyle::caption2, 4, scale, column), 0,
                    Qt::AlignHCenter);
        }
        layout->addStretch(1);
        // Top alignment lets a day keep its own height instead of being stretched to that of the
        // longest day.
        rowLayout->addWidget(column, 0, Qt::AlignTop);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(moodSidewaysScroll(row, this));
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodWeekView.cpp"
