// The calendar corpus (tests/data/calendar/corpus/README.md) read with the program's reader from two
// zones east and two west of UTC, against what an independent reader read of the same files
// (corpus/expected/, written by corpus/reference.py). Where the two differ on purpose,
// corpus/deviations.txt names the lines and says why; any other difference fails.

#include "platform/calendar/IcsComponents.h"

#include "support/LocalZoneGuard.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>

using namespace tessarine::platform;
using tessarine::testing::LocalZoneGuard;

namespace {

const QString kData = QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/");
const char* const kZones[] = {"Asia/Tokyo", "Europe/Berlin", "America/New_York", "America/Los_Angeles"};

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line);
    }
    return lines;
}

struct Window {
    QString name;
    QDate from;
    QDate to;
};

QList<Window> manifest()
{
    QList<Window> windows;
    for (const QString& line : linesOf(kData + "corpus/windows.txt")) {
        if (line.startsWith('#'))
            continue;
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() == 3)
            windows.append(
                {fields[0], QDate::fromString(fields[1], Qt::ISODate), QDate::fromString(fields[2], Qt::ISODate)});
    }
    return windows;
}

QString moment(const QDateTime& at, bool allDay)
{
    return at.toLocalTime().toString(allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the program's reader lists, in the reference's line format.
QStringList ourReading()
{
    QStringList lines;
    for (const Window& window : manifest()) {
        const auto parsed = ics::parseCalendar(fileBytes(kData + window.name), window.name);
        QList<CalendarEvent> events;
        ics::appendOccurrences(*parsed, window.name, window.from.startOfDay().toMSecsSinceEpoch(),
                               window.to.startOfDay().toMSecsSinceEpoch(), events);
        QStringList fileLines;
        for (const CalendarEvent& event : events) {
            fileLines << QStringLiteral("%1 | %2 | %3 | %4")
                             .arg(window.name, moment(*event.startDate, event.isAllDay),
                                  moment(*event.endDate, event.isAllDay),
                                  event.title.value_or(QString()).replace(u'\n', u' '));
        }
        fileLines.sort();
        lines += fileLines;
    }
    return lines;
}

// The reference's reading for a zone with the deviations applied: lines it lists that the program
// does not ("-"), and lines the program lists that it does not ("+"). A deviation whose line is no
// longer there is reported, so the list cannot go stale.
QStringList expectedReading(const QString& zone, QStringList& staleDeviations)
{
    QStringList reference = linesOf(kData + "corpus/expected/" + QString(zone).replace('/', '-') + ".txt");
    for (const QString& line : linesOf(kData + "corpus/deviations.txt")) {
        if (line.startsWith('#'))
            continue;
        // "<zones, comma-separated, or *> <-|+> <line>"
        const qsizetype firstSpace = line.indexOf(' ');
        const QStringList zones = line.left(firstSpace).split(',');
        if (!zones.contains("*") && !zones.contains(zone))
            continue;
        const QString deviation = line.mid(firstSpace + 1);
        const QString text = deviation.mid(2);
        if (deviation.startsWith("- ")) {
            if (!reference.removeOne(text))
                staleDeviations << line;
        } else if (deviation.startsWith("+ ")) {
            reference << text;
        }
    }
    return reference;
}

} // namespace

TEST(IcsCorpus, EveryFileReadsAsTheIndependentReaderReadsItInZonesEastAndWestOfUtc)
{
    ASSERT_FALSE(manifest().isEmpty());
    for (const char* zone : kZones) {
        LocalZoneGuard inZone(zone);
        QStringList stale;
        QStringList expected = expectedReading(QString::fromLatin1(zone), stale);
        ASSERT_FALSE(expected.isEmpty()) << "no reference reading for " << zone;
        QStringList ours = ourReading();
        expected.sort();
        ours.sort();
        QStringList missing, extra;
        for (const QString& line : expected) {
            if (!ours.contains(line))
                missing << line;
        }
        for (const QString& line : ours) {
            if (!expected.contains(line))
                extra << line;
        }
        EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
            << zone << "\nthe reference lists, the program does not:\n  " << missing.join("\n  ").toStdString()
            << "\nthe program lists, the reference does not:\n  " << extra.join("\n  ").toStdString();
        EXPECT_EQ(ours.size(), expected.size()) << zone << ": a line listed twice on one side";
        EXPECT_TRUE(stale.isEmpty()) << zone << ": deviations that no longer apply:\n  "
                                     << stale.join("\n  ").toStdString();
    }
}

// For the sanitizer runs: every calendar file of the test data, read over forty years, and every task
// of it stepped on once.
TEST(IcsCorpus, EveryCalendarFileOfTheTestDataReadsOverDecadesWithoutFault)
{
    LocalZoneGuard inZone("Asia/Kolkata");
    int files = 0;
    QDirIterator it(kData, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const auto parsed = ics::parseCalendar(fileBytes(path), path);
        QList<CalendarEvent> events;
        ics::appendOccurrences(*parsed, path, QDate(2000, 1, 1).startOfDay().toMSecsSinceEpoch(),
                               QDate(2040, 1, 1).startOfDay().toMSecsSinceEpoch(), events);
        for (const CalendarEvent& event : events)
            EXPECT_LE(*event.startDate, *event.endDate) << path.toStdString();
        for (const ics::TodoRecord& todo : parsed->openTodos)
            (void)ics::nextTaskStep(*parsed, todo);
        ++files;
    }
    EXPECT_GE(files, 20);
}
