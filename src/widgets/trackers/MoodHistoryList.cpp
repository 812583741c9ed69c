/*
 * Builds the history as a column of tiles, one for each day and in the order received. A tile has
 * the date on top and below it either a dash or a sideways-scrolling row of check-in cells.
 * Everything is built in the constructor from shared helpers and the days are not stored, so
 * changed check-ins need a new list.
 */
#include "widgets/trackers/MoodHistoryList.h"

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

MoodHistoryList::MoodHistoryList(const QList<MoodDay>& days, double scale, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moodHistoryList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const MoodDay& day : days) {
        auto* dayRow = moodTile(8, 0.03, this);
        dayRow->setObjectName(QStringLiteral("moodHistoryRow"));
        auto* rowLayout = new QVBoxLayout(dayRow);
        rowLayout->setContentsMargins(8, 6, 8, 6);
        rowLayout->setSpacing(6);
        auto* title = moodText(formatDayKeyAsMediumDate(day.date), TextStyle::subheadline, Shade::secondary, dayRow,
                               QFont::Medium);
        title->setObjectName(QStringLiteral("moodHistoryTitle"));
        rowLayout->addWidget(title);
        if (day.entries.isEmpty()) {
            auto* none = moodText(kMoodNoEntry, TextStyle::subheadline, Shade::tertiary, dayRow);
            // Matches the left margin of the check-in row, so dash and cells start at the same
            // indent.
            none->setContentsMargins(8, 0, 0, 0);
            rowLayout->addWidget(none);
        } else {
            // Created without a parent, since the scroll area below becomes its owner.
            auto* cells = new QWidget;
            auto* cellsLayout = new QHBoxLayout(cells);
            cellsLayout->setContentsMargins(8, 0, 4, 0);
            cellsLayout->setSpacing(12);
            for (const MoodCheckIn& checkIn : day.entries)
                cellsLayout->addWidget(
                    moodCheckInCell(checkIn, 72, 28, QMargins(8, 10, 8, 10), 8, TextStyle::caption, 6, scale, cells), 0,
                    Qt::AlignTop);
            // Called only once the cells are added, because the scroll area fixes the row's size
            // as it is created.
            rowLayout->addWidget(moodSidewaysScroll(cells, dayRow));
        }
        layout->addWidget(dayRow);
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodHistoryList.cpp"
