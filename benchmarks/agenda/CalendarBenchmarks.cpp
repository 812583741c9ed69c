// Today's events from one large calendar file: 10,000 events, 500 of them repeating series (daily,
// weekly, monthly and yearly rules begun up to three years back, some with exceptions), the rest
// single events spread over four years. "Cold" reads and parses the file each time; "cached" reads
// it once and asks again, as every refresh after the first does. Peak memory is the process's
// highest resident size after the runs.

#include "platform/calendar/IcsCalendarLibrary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

using tessarine::platform::IcsCalendarLibrary;

namespace {

QString stamp(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QByteArray largeCalendar()
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tessarine benchmark//EN\r\n";
    const QDateTime origin(QDate(2023, 1, 2), QTime(8, 0), Qt::UTC);
    const char* rules[] = {
        "FREQ=DAILY",  "FREQ=WEEKLY;BYDAY=MO,WE,FR", "FREQ=WEEKLY;INTERVAL=2", "FREQ=MONTHLY;BYMONTHDAY=15",
        "FREQ=YEARLY", "FREQ=DAILY;COUNT=400"};
    for (int i = 0; i < 10'000; ++i) {
        const bool series = i % 20 == 0; // 500 series
        const QDateTime start = series ? origin.addDays(i % 1000).addSecs((i % 9) * 3600)
                                       : origin.addSecs(qint64(i) * 12'611); // about four years
        text += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(i) + "@bench\r\n";
        text += "SUMMARY:Event number " + QByteArray::number(i) + "\r\n";
        text += "DTSTART:" + stamp(start).toLatin1() + "\r\nDTEND:" + stamp(start.addSecs(1800)).toLatin1() + "\r\n";
        if (series) {
            text += QByteArray("RRULE:") + rules[(i / 20) % 6] + "\r\n";
            if (i % 40 == 0)
                text += "EXDATE:" + stamp(start.addDays(7)).toLatin1() + "\r\n";
        }
        text += "END:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    return text;
}

struct Fixture {
    Fixture()
    {
        QFile file(dir.path() + QStringLiteral("/large.ics"));
        file.open(QIODevice::WriteOnly);
        file.write(largeCalendar());
    }
    QTemporaryDir dir;
    const QDateTime dayStart = QDate(2026, 1, 15).startOfDay();
    const QDateTime dayEnd = QDate(2026, 1, 16).startOfDay();
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_TodayColdFromALargeFile(benchmark::State& state)
{
    Fixture& f = fixture();
    qsizetype found = 0;
    for (auto _ : state) {
        IcsCalendarLibrary library({{f.dir.path(), true}});
        found = library.events(f.dayStart, f.dayEnd, {}).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events_today"] = double(found);
    reportPeakMemory(state);
}
BENCHMARK(BM_TodayColdFromALargeFile)->Unit(benchmark::kMillisecond);

void BM_TodayCachedFromALargeFile(benchmark::State& state)
{
    Fixture& f = fixture();
    IcsCalendarLibrary library({{f.dir.path(), true}});
    library.events(f.dayStart, f.dayEnd, {});
    qsizetype found = 0;
    for (auto _ : state) {
        found = library.events(f.dayStart, f.dayEnd, {}).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events_today"] = double(found);
    state.counters["files_parsed"] = library.parsedFileCount();
    reportPeakMemory(state);
}
BENCHMARK(BM_TodayCachedFromALargeFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
