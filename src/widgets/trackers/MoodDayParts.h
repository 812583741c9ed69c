#pragma once

#include "widgets/trackers/MoodStatistics.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QFont>
#include <QMargins>
#include <QString>
#include <QStringList>

class QDate;
class QDateTime;
class QLabel;
class QScrollArea;
class QWidget;

// What the mood dashboard's cards and day views (month grid, week, history) draw with.
namespace tessarine::widgets::trackers {

// Shown for a day without check-ins.
inline const QString kMoodNoEntry = QStringLiteral("\u2014");

// "S M T W T F S", Sunday first.
const QStringList& weekdayInitials();
// The month grid's title, "March 2026" in US English.
QString monthTitle(const QDate& date);
// A check-in's time of day in the locale's short form ("9:05 AM").
QString checkInTimeText(const QDateTime& timestamp);

// A plain-text label in one of the text styles.
QLabel* moodText(const QString& value, TextStyle style, Shade shade, QWidget* parent,
                 QFont::Weight weight = QFont::Normal);
// A name cut to one line in the given width.
QLabel* moodOneLine(const QString& name, TextStyle style, int width, QWidget* parent);
// A check-in: its time, the mood's icon and its name on a faint tile.
QWidget* moodCheckInCell(const MoodCheckIn& checkIn, int width, int iconSide, QMargins margins, double radius,
                         TextStyle nameStyle, int spacing, double scale, QWidget* parent);
// A widget drawing a rounded rectangle in the text colour at `opacity` behind its children.
QWidget* moodTile(double radius, double opacity, QWidget* parent);
// Paints the faint rounded tile behind a dashboard card; call from the card's paintEvent.
void paintMoodTile(QWidget* widget);
// A row that scrolls sideways without bars, exactly as tall as its content.
QScrollArea* moodSidewaysScroll(QWidget* content, QWidget* parent);

} // namespace tessarine::widgets::trackers
