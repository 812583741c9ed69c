/*
 * Lays out a month title, a row of weekday initials and one cell per day, all in the constructor
 * from the statistics passed in. The statistics object is not kept, so the grid shows that one
 * moment and has to be built again to show newer check-ins.
 */
#include "widgets/trackers/MoodMonthGridView.h"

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

MoodMonthGridView::MoodMonthGridView(const MoodStatistics& statistics, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moodMonthGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = moodText(monthTitle(statistics.now().date()), TextStyle::subheadline, Shade::secondary, this);
    title->setObjectName(QStringLiteral("moodMonthTitle"));
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    for (int column = 0; column < 7; ++column) {
        auto* initial = moodText(weekdayInitials().at(column), TextStyle::caption2, Shade::tertiary, this);
        initial->setAlignment(Qt::AlignHCenter);
        grid->addWidget(initial, 0, column);
        grid->setColumnStretch(column, 1);
    }
    const QList<MoodGridDay> places = statistics.monthDays();
    // The index counts the leading blanks too, and skipping a blank leaves its place in the grid
    // empty. In a month that starts on a Wednesday, the 1st has i = 3 and lands in row 1, column
    // 3; the 5th has i = 7 and opens row 2. Row 0 holds the initials.
    for (int i = 0; i < places.size(); ++i) {
        const MoodGridDay& place = places.at(i);
        if (!place.day)
            continue;
        grid->addWidget(new MoodMonthCell(*place.day, place.mood, place.isToday, this), 1 + i / 7, i % 7);
    }
    layout->addLayout(grid);
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodMonthGridView.cpp"
