#include "MarketViewFixture.h"

#include "platform/symbols/SymbolRenderings.h"

#include "widgets/market/MarketStyle.h"
#include "widgets/market/MetricCell.h"
#include "widgets/market/MetricSeparator.h"
#include "widgets/market/StatRow.h"
#include "widgets/market/StocksMenuBarView.h"
#include "widgets/market/SymbolView.h"
#include "widgets/market/SystemMonitorPopoverContent.h"
#include "widgets/market/SystemMonitorWidgetView.h"
#include "widgets/market/WeatherWidgetView.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tessarine::widgets::market::testing {
namespace {

using tessarine::testing::waitUntil;

class MonitorViewsTest : public MarketViewTest {
protected:
    void showOnly(std::initializer_list<const QString*> shown)
    {
        for (const QString& key : systemmonitor::metricKeys())
            defaults->setBool(key, false);
        for (const QString* key : shown)
            defaults->setBool(*key, true);
    }

    // The sampler's next tick: a period later on the fixture's clock, so every figure shown is read again.
    void nextSample(SystemStatsProvider& provider)
    {
        clock.advanceMs(SystemStatsProvider::kSamplePeriod.count());
        provider.sampleStats();
    }
};

TEST_F(MonitorViewsTest, SeparatorsStandOnlyBetweenShownCells)
{
    using namespace systemmonitor;
    const struct {
        const char* what;
        std::initializer_list<const QString*> shown;
        bool separators;
        QStringList pieces;
        int spacing;
    } cases[] = {
        {"all five",
         {&kShowCpuKey, &kShowRamKey, &kShowDownloadKey, &kShowUploadKey, &kShowThermalKey},
         true,
         {"CPU", "sep-cpu", "RAM", "sep-ram", "Down", "sep-down", "Up", "sep-up", "Temp"},
         6},
        {"none: the fallback symbol", {}, true, {"fallback"}, 4},
        {"one cell", {&kShowRamKey}, true, {"RAM"}, 4},
        {"CPU and Temp", {&kShowCpuKey, &kShowThermalKey}, true, {"CPU", "sep-cpu", "Temp"}, 6},
        {"separators off", {&kShowCpuKey, &kShowRamKey}, false, {"CPU", "RAM"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showOnly(c.shown);
        defaults->setBool(kSeparatorsKey, c.separators);
        SystemMonitorMenuBarView view(monitorServices(), true);
        EXPECT_EQ(view.pieceIds(), c.pieces);
        EXPECT_EQ(view.rowSpacing(), c.spacing);
    }
}

TEST_F(MonitorViewsTest, SeparatorStylesAndCellTexts)
{
    statsProvider.sampleStats();
    SystemMonitorMenuBarView view(monitorServices(), true);
    showOnStrip(&view);
    QStringList values;
    for (MetricCell* cell : view.cells())
        values.append(cell->value());
    EXPECT_EQ(values, (QStringList{QStringLiteral("0%"), QStringLiteral("37%"), QStringLiteral("2.9G"),
                                   QStringLiteral("51M"), QStringLiteral("52°C")}));
    EXPECT_EQ(view.cells().first()->templateText(), QStringLiteral("00%"));
    EXPECT_EQ(view.separators().first()->sizeHint(), QSize(1, 12));
    saveShot(&view, QStringLiteral("systemmonitor-strip-preview"));

    defaults->setString(systemmonitor::kSeparatorStyleKey, QStringLiteral("space"));
    ASSERT_FALSE(view.separators().isEmpty());
    EXPECT_EQ(view.separators().first()->sizeHint().width(), 8);
    defaults->setString(systemmonitor::kSeparatorStyleKey, QStringLiteral("bullet"));
    EXPECT_EQ(view.separators().first()->drawnStyle(), QStringLiteral("bullet"));
    defaults->setString(systemmonitor::kSeparatorStyleKey, QStringLiteral("zigzag"));
    EXPECT_EQ(view.separators().first()->drawnStyle(), QStringLiteral("line"));
}

TEST_F(MonitorViewsTest, ScaleReachesTheStripButNotThePreview)
{
    store.setTessarineMenuBarScale(1.5);
    SystemMonitorMenuBarView strip(monitorServices(), false);
    SystemMonitorMenuBarView preview(monitorServices(), true);
    EXPECT_EQ(strip.cells().first()->valuePixelSize(), 19.5);
    EXPECT_EQ(preview.cells().first()->valuePixelSize(), 13);
    showOnly({});
    EXPECT_EQ(strip.findChild<SymbolView*>(QStringLiteral("fallbackSymbol"))->symbolSize(), 25.5);
    EXPECT_EQ(preview.findChild<SymbolView*>(QStringLiteral("fallbackSymbol"))->symbolSize(), 17);
    defaults->setBool(systemmonitor::kShowCpuKey, true);
    defaults->setBool(systemmonitor::kShowThermalKey, true);
    showOnStrip(&strip);
    saveShot(&strip, QStringLiteral("systemmonitor-strip-scale-1.5"));
}

// The rows of a cell drawn at a device pixel ratio that hold ink, as runs [first, last]: black text on
// nothing, so the caption (drawn at 60 %) and the figure (at full strength) tell apart by alpha.
struct InkRun {
    int first;
    int last;
    int strongest;
};
QList<InkRun> inkRuns(MetricCell& cell, double ratio, const QString& name)
{
    QPalette black = cell.palette();
    black.setColor(QPalette::WindowText, Qt::black);
    cell.setPalette(black);
    cell.resize(cell.sizeHint());
    QImage image(cell.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save(tessarine::testing::screenshotPath(QStringLiteral("market/") + name));
    QList<InkRun> runs;
    for (int y = 0; y < image.height(); ++y) {
        int strongest = 0;
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        // Faint edge pixels are not a stroke a reader sees joining the lines.
        if (strongest < 40)
            continue;
        if (!runs.isEmpty() && runs.last().last == y - 1) {
            runs.last().last = y;
            runs.last().strongest = std::max(runs.last().strongest, strongest);
        } else {
            runs.append({y, y, strongest});
        }
    }
    return runs;
}

TEST_F(MonitorViewsTest, CaptionsStandClearOfTheirFiguresAtEveryScale)
{
    const struct {
        const char* caption;
        const char* value;
    } cells[] = {{"CPU", "100%"}, {"RAM", "37%"}, {"Down", "2.9G"}, {"Up", "51M"}, {"Temp", "52°C"}};
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (const double stripScale : {1.0, 1.5}) {
            for (const auto& c : cells) {
                SCOPED_TRACE(QStringLiteral("%1 at ratio %2, strip scale %3")
                                 .arg(QLatin1String(c.caption))
                                 .arg(ratio)
                                 .arg(stripScale)
                                 .toStdString());
                MetricCell cell(QString::fromUtf8(c.caption), QString::fromUtf8(c.value), QStringLiteral("00%"),
                                stripScale);
                const QList<InkRun> runs = inkRuns(cell, ratio,
                                                   QStringLiteral("systemmonitor-cell-%1-x%2-s%3")
                                                       .arg(QLatin1String(c.caption))
                                                       .arg(ratio)
                                                       .arg(stripScale));
                // Two lines apart: the caption's, then the figure's; neither cut by the cell's edges.
                ASSERT_EQ(runs.size(), 2);
                EXPECT_LE(runs[0].strongest, 170);
                EXPECT_GT(runs[1].strongest, 200);
                EXPECT_GT(runs[0].first, 0);
                EXPECT_LT(runs[1].last, static_cast<int>(std::round(cell.height() * ratio)) - 1);
            }
        }
    }
}

TEST_F(MonitorViewsTest, TheStripSamplesWhileShownAndThePreviewNever)
{
    SystemMonitorMenuBarView preview(monitorServices(), true);
    showOnStrip(&preview);
    EXPECT_FALSE(statsProvider.timer());
    EXPECT_FALSE(statsProvider.lastCpuInfo());

    SystemMonitorMenuBarView view(monitorServices(), false);
    showOnStrip(&view);
    ASSERT_TRUE(statsProvider.timer());
    EXPECT_EQ(statsProvider.timer()->interval(), 2000);
    EXPECT_TRUE(statsProvider.lastCpuInfo());
    view.hide();
    EXPECT_FALSE(statsProvider.timer());
}

TEST_F(MonitorViewsTest, PopoverListsTheFiguresInFullFromTheStripsSampler)
{
    SystemMonitorMenuBarView view(monitorServices(), false);
    showOnStrip(&view);
    const QPointer<QTimer> loop = statsProvider.timer();
    ASSERT_TRUE(loop);
    view.togglePopover();
    ASSERT_TRUE(view.popover());
    auto* content = view.popover()->findChild<SystemMonitorPopoverContent*>();
    ASSERT_TRUE(content);
    EXPECT_EQ(statsProvider.timer(), loop.data()) << "the popover runs no loop of its own";
    EXPECT_TRUE(statsProvider.figuresRead().thermalState) << "the popover lists the thermal state beside the sensor";
    QStringList rows;
    for (StatRow* row : content->rows())
        rows.append(row->label() + u'=' + row->value());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("CPU=0.0%"), QStringLiteral("RAM=5.72 GB / 15.26 GB (37%)"),
                                 QStringLiteral("Download=2.93 GB"), QStringLiteral("Upload=50.95 MB"),
                                 QStringLiteral("Temp=Fair"), QStringLiteral("Temperature=52°C")}));
    // The strip's fonts run wider than the planned 240 points: the popover grows to show a whole row.
    EXPECT_GE(view.popover()->width(), content->sizeHint().width());
    saveShot(view.popover(), QStringLiteral("systemmonitor-popover"));

    // A second click closes it, and the strip samples on; the next click opens a new one.
    QPointer<SystemMonitorPopoverContent> first = content;
    view.togglePopover();
    ASSERT_TRUE(waitUntil([&] { return view.popover() == nullptr && first.isNull(); }));
    EXPECT_EQ(statsProvider.timer(), loop.data());
    EXPECT_FALSE(statsProvider.figuresRead().thermalState) << "a closed popover's figures are no longer read";
    view.togglePopover();
    ASSERT_TRUE(view.popover());

    for (const QString& key : systemmonitor::metricKeys())
        defaults->setBool(key, false);
    EXPECT_TRUE(view.popover()->findChild<SystemMonitorPopoverContent*>()->rows().isEmpty());
}

// The system monitor's and the collapsed stocks item's popovers open in the look of their item: light
// ground and dark text on a light strip, the dark popover on a dark one.
TEST_F(MonitorViewsTest, PopoversOpenInTheLookOfTheirItem)
{
    loadQuotes({QStringLiteral("AAPL")});
    defaults->setBool(stocks::kStripCollapsedKey, true);
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    for (const bool dark : {false, true}) {
        SystemMonitorMenuBarView monitor(monitorServices(), false);
        StocksMenuBarView stocks(stocksServices(), false);
        const struct {
            QWidget* item;
            std::function<void()> open;
            std::function<QWidget*()> popover;
        } items[] = {
            {&monitor, [&] { monitor.togglePopover(); }, [&] { return monitor.popover(); }},
            {&stocks, [&] { stocks.activate(); }, [&] { return stocks.popover(); }},
        };
        for (const auto& [item, open, shown] : items) {
            SCOPED_TRACE(item->objectName().toStdString() + (dark ? " dark" : " light"));
            showOnStrip(item);
            if (!dark)
                item->setPalette(light);
            open();
            QWidget* popover = shown();
            ASSERT_TRUE(popover);
            const QImage shot = popover->grab().toImage();
            shot.save(tessarine::testing::screenshotPath(
                QStringLiteral("market/%1-popover-%2").arg(item->objectName(), dark ? "dark" : "light")));
            // The ground at the middle of the popover's left margin, and the text drawn on it.
            const QColor ground = shot.pixelColor(6, shot.height() / 2);
            EXPECT_EQ(ground.lightnessF() < 0.5, dark) << ground.name().toStdString();
            EXPECT_EQ(popover->palette().color(QPalette::WindowText).lightnessF() > 0.5, dark);
            popover->close();
            ASSERT_TRUE(waitUntil([&] { return shown() == nullptr; }));
        }
    }
}

TEST_F(MonitorViewsTest, PopoverWithoutASensorShowsTheThermalCodeOnly)
{
    platform::ProcSystemStatsSource bare(QStringLiteral(TESSARINE_TEST_DATA_DIR "/systemstats/nosensors/proc"),
                                         QStringLiteral(TESSARINE_TEST_DATA_DIR "/systemstats/nosensors/sys"), 4096);
    SystemStatsProvider provider(bare);
    SystemMonitorPopoverContent content(provider, *defaults);
    content.show();
    QStringList labels;
    for (StatRow* row : content.rows())
        labels.append(row->label());
    EXPECT_EQ(labels.last(), QStringLiteral("Temp"));
    EXPECT_EQ(content.rows().last()->value(), QStringLiteral("Norm"));
    SystemMonitorMenuBarView view({provider, *defaults, store}, true);
    EXPECT_EQ(view.cells().last()->value(), QStringLiteral("Norm"));
}

// The machine as a test sets it: the CPU share of the next interval, memory in use, the bytes moved and
// the sensor, turned into the counters the kernel gives.
class ScriptedSource final : public platform::SystemStatsSource {
public:
    struct Machine {
        double cpuPercent = 0; // to a tenth
        std::uint64_t memoryUsedPages = 0;
        std::uint64_t bytesIn = 0;
        std::uint64_t bytesOut = 0;
        std::optional<double> temperature;
    };
    Machine machine;

    // Called before each reading of the CPU, the first figure a sample reads: the machine between samples.
    std::function<void(Machine&)> drift;
    int cpuReadings = 0;

    std::optional<platform::CpuTicks> cpuLoadTicks() override
    {
        ++cpuReadings;
        if (drift)
            drift(machine);
        const auto busy = static_cast<std::uint64_t>(std::lround(machine.cpuPercent * 10));
        m_ticks.user += busy;
        m_ticks.idle += 1000 - busy;
        return m_ticks;
    }
    std::optional<platform::VmStatistics> vmStatistics() override
    {
        platform::VmStatistics pages;
        pages.free = kTotalPages - machine.memoryUsedPages;
        pages.total = kTotalPages;
        pages.available = kTotalPages - machine.memoryUsedPages;
        return pages;
    }
    std::uint64_t pageSize() override { return 4096; }
    std::optional<platform::NetworkTotals> networkTotals() override
    {
        return platform::NetworkTotals{machine.bytesIn, machine.bytesOut};
    }
    platform::ThermalState thermalState() override { return platform::ThermalState::nominal; }
    std::optional<double> temperatureCelsius() override { return machine.temperature; }

    static constexpr std::uint64_t kTotalPages = 1000000;

private:
    platform::CpuTicks m_ticks;
};

// Counts what reaches a widget: paints, and the layout requests that climb to the strip's window.
class EventCounter : public QObject {
public:
    explicit EventCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;
    int layoutRequests = 0;
    int resizes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        layoutRequests += event->type() == QEvent::LayoutRequest;
        resizes += event->type() == QEvent::Resize;
        return false;
    }
};

void drainEvents()
{
    // A layout request climbs one level per turn of the loop; a few turns let every one land.
    for (int turn = 0; turn < 6; ++turn)
        QCoreApplication::processEvents();
}

// A machine half busy, its counters moving with the real clock at the kernel's 100 ticks a second: two
// readings a period apart give 50 %, two a few milliseconds apart 0 % or 100 %.
class HalfBusyMachine final : public platform::SystemStatsSource {
public:
    std::optional<platform::CpuTicks> cpuLoadTicks() override
    {
        const auto ticks = static_cast<std::uint64_t>(m_since.elapsed() / 10);
        return platform::CpuTicks{ticks / 2, 0, ticks - ticks / 2, 0};
    }
    std::optional<platform::VmStatistics> vmStatistics() override
    {
        return platform::VmStatistics{500, 250, 250, 0, 0, 1000, 500};
    }
    std::uint64_t pageSize() override { return 4096; }
    // Bytes keep coming, so every sample tells the views something.
    std::optional<platform::NetworkTotals> networkTotals() override
    {
        const auto bytes = static_cast<std::uint64_t>(m_since.elapsed()) * 1000;
        return platform::NetworkTotals{bytes, bytes};
    }
    platform::ThermalState thermalState() override { return platform::ThermalState::nominal; }
    std::optional<double> temperatureCelsius() override { return 50.0; }

private:
    QElapsedTimer m_since = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
};

// The popover opened just after the strip sampled: strip and popover show one figure from one sampler,
// and the CPU share never flips to 0 % or 100 % between its true samples.
TEST_F(MonitorViewsTest, OpeningThePopoverWhileTheStripSamplesNeverFlipsTheCpuFigure)
{
    HalfBusyMachine machine;
    SystemStatsProvider provider(machine);
    SystemMonitorMenuBarView view({provider, *defaults, store}, false);
    int samples = 0;
    QObject::connect(&provider, &SystemStatsProvider::statsChanged, &view, [&] { ++samples; });
    showOnStrip(&view);
    // Opened right after the strip's first tick, whose CPU share is the ticks of a whole period.
    ASSERT_TRUE(waitUntil([&] { return provider.stats().cpuUsage > 0; }));
    view.togglePopover();
    ASSERT_TRUE(view.popover());
    auto* content = view.popover()->findChild<SystemMonitorPopoverContent*>();
    ASSERT_TRUE(content);

    QStringList shown;
    auto note = [&] {
        const QString strip = view.cells().value(0) ? view.cells()[0]->value() : QString();
        const QString popover = content->rows().value(0) ? content->rows()[0]->value() : QString();
        shown << strip + QStringLiteral(" / ") + popover;
        const double cpu = provider.stats().cpuUsage;
        return cpu >= 30 && cpu <= 70;
    };
    bool steady = note();
    QObject::connect(&provider, &SystemStatsProvider::statsChanged, &view, [&] { steady = note() && steady; });
    // Two more periods of the strip's loop with the popover open.
    const int opened = samples;
    ASSERT_TRUE(waitUntil([&] { return samples >= opened + 2; }));
    EXPECT_TRUE(steady) << "strip / popover at each sample: " << shown.join(QStringLiteral(", ")).toStdString();
}

// A sample redraws a cell only when the text it shows changes (its whole percent, its tenth of a
// gigabyte, its whole degree), and asks for a new layout only when a cell grows. A cell keeps the
// widest width it has needed, so a CPU swinging between 99% and 100% lays the strip out once.
TEST_F(MonitorViewsTest, ASampleRedrawsOnlyTheCellsWhoseShownTextChanged)
{
    using Machine = ScriptedSource::Machine;
    const Machine start{12.2, 450000, 2140000000, 52000000, 52.2};
    auto with = [&](auto change) {
        Machine m = start;
        change(m);
        return m;
    };
    const struct {
        const char* what;
        std::vector<Machine> samples;
        QMap<QString, int> paints; // cells not named: none
        int viewLayouts;
        int viewResizes;
    } cases[] = {
        {"the same figures", {start, start}, {}, 0, 0},
        {"CPU within its whole percent", {with([](Machine& m) { m.cpuPercent = 12.9; })}, {}, 0, 0},
        {"CPU to the next percent", {with([](Machine& m) { m.cpuPercent = 13.1; })}, {{"CPU", 1}}, 0, 0},
        {"memory moves within its percent", {with([](Machine& m) { m.memoryUsedPages += 3000; })}, {}, 0, 0},
        {"memory to the next percent", {with([](Machine& m) { m.memoryUsedPages += 12000; })}, {{"RAM", 1}}, 0, 0},
        {"bytes moved below a tenth of a gigabyte",
         {with([](Machine& m) { m.bytesIn += 40000000, m.bytesOut += 1000; })},
         {},
         0,
         0},
        {"download to the next tenth", {with([](Machine& m) { m.bytesIn += 110000000; })}, {{"Down", 1}}, 0, 0},
        {"the sensor within its degree", {with([](Machine& m) { m.temperature = 52.4; })}, {}, 0, 0},
        {"the sensor to the next degree", {with([](Machine& m) { m.temperature = 52.6; })}, {{"Temp", 1}}, 0, 0},
        {"CPU and memory at once",
         {with([](Machine& m) { m.cpuPercent = 40, m.memoryUsedPages = 900000; })},
         {{"CPU", 1}, {"RAM", 1}},
         0,
         0},
        {"CPU swinging between 99% and 100%",
         {with([](Machine& m) { m.cpuPercent = 99.5; }), with([](Machine& m) { m.cpuPercent = 100; }),
          with([](Machine& m) { m.cpuPercent = 99.5; }), with([](Machine& m) { m.cpuPercent = 100; }),
          with([](Machine& m) { m.cpuPercent = 99.5; })},
         // The one growth moves the cells after the CPU's, once.
         {{"CPU", 5}, {"RAM", 1}, {"Down", 1}, {"Up", 1}, {"Temp", 1}},
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSource source;
        source.machine = start;
        SystemStatsProvider provider(source, clock);
        nextSample(provider); // the CPU's first counters
        SystemMonitorMenuBarView view({provider, *defaults, store}, false);
        showOnStrip(&view);
        provider.invalidateTimer(); // the test samples when it says
        nextSample(provider);
        ASSERT_TRUE(waitUntil([&] { return view.cells().value(0) && view.cells()[0]->value() == "12%"; }));
        drainEvents();
        const QStringList shownBefore = [&] {
            QStringList values;
            for (MetricCell* cell : view.cells())
                values.append(cell->value());
            return values;
        }();
        EXPECT_EQ(shownBefore, (QStringList{"12%", "45%", "2.0G", "50M", QStringLiteral("52°C")}));

        std::map<QString, std::unique_ptr<EventCounter>> cellEvents;
        for (MetricCell* cell : view.cells())
            cellEvents[cell->label()] = std::make_unique<EventCounter>(cell);
        EventCounter viewEvents(&view);
        for (const Machine& sample : c.samples) {
            source.machine = sample;
            nextSample(provider);
            drainEvents();
        }
        for (const auto& [label, counter] : cellEvents)
            EXPECT_EQ(counter->paints, c.paints.value(label)) << label.toStdString();
        EXPECT_EQ(viewEvents.layoutRequests, c.viewLayouts);
        EXPECT_EQ(viewEvents.resizes, c.viewResizes);
    }
}

// A cell measures each figure once, and a figure it shows again after its fonts changed (it is told by
// a font or style change) is measured in the new font: the cell is as wide as one made for that figure
// in that font.
TEST_F(MonitorViewsTest, AFigureShownAgainIsMeasuredInTheFontOfTheMoment)
{
    const QFont original = QApplication::font();
    const QStringList figures = {QStringLiteral("12%"), QStringLiteral("100%"), QStringLiteral("12%"),
                                 QStringLiteral("3.1G"), QStringLiteral("100%")};
    MetricCell cell(QStringLiteral("CPU"), QStringLiteral("12%"), QStringLiteral("00%"), 1.0);
    for (const QString& figure : figures)
        cell.setValue(figure);
    // The figures keep their pixel size whatever the desktop's font: spacing the letters widens them.
    QFont wider = original;
    wider.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    QApplication::setFont(wider);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(&cell, &changed);
    for (const QString& figure : figures) {
        cell.setValue(figure);
        const MetricCell fresh(QStringLiteral("CPU"), figure, QStringLiteral("00%"), 1.0);
        EXPECT_GE(cell.sizeHint().width(), fresh.sizeHint().width()) << figure.toStdString();
        EXPECT_EQ(cell.sizeHint().height(), fresh.sizeHint().height()) << figure.toStdString();
    }
    QApplication::setFont(original);
}

// Every event the program's thread is handed, by kind and by receiver.
class ThreadEvents : public QObject {
public:
    ThreadEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~ThreadEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::map<QObject*, int> timerEvents;
    QStringList others;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Timer || event->type() == QEvent::ZeroTimerEvent) {
            ++timerEvents[receiver];
        } else {
            const QString name = receiver->objectName().isEmpty()
                                     ? QString::fromLatin1(receiver->metaObject()->className())
                                     : receiver->objectName();
            others.append(name + u':' + QString::number(int(event->type())));
        }
        return false;
    }
};

// Figures that change nothing shown, on the strip alone and with the popover open: the program's thread
// is woken by the sampler's own tick and nothing else, once a period; no widget is drawn or laid out and
// nothing is posted anywhere. The whole application's events are counted, so a timer or a redraw that
// any part of the monitor adds later is counted without being named here.
TEST_F(MonitorViewsTest, FiguresThatChangeNothingShownWakeOnlyTheSamplersTick)
{
    using Machine = ScriptedSource::Machine;
    const Machine start{12.2, 450000, 2140000000, 52000000, 52.2};
    const struct {
        const char* what;
        bool popover;
        std::function<void(Machine&)> drift;
    } cases[] = {
        {"the strip, the same figures", false, {}},
        {"the strip, figures moving within what it shows", false,
         [](Machine& m) {
             // 12.1 to 12.4 % and a tenth of a degree either way; memory and bytes creep below a percent
             // and a megabyte.
             m.cpuPercent = m.cpuPercent == 12.4 ? 12.1 : 12.4;
             m.temperature = *m.temperature == 52.2 ? 52.3 : 52.2;
             m.memoryUsedPages += 10;
             m.bytesIn += 1000, m.bytesOut += 100;
         }},
        {"strip and popover, the same figures", true, {}},
        {"strip and popover, figures moving within what both show", true,
         [](Machine& m) {
             // The popover shows the CPU to a tenth and bytes to a hundredth of their unit.
             m.cpuPercent = m.cpuPercent == 12.2 ? 12.24 : 12.2;
             m.temperature = *m.temperature == 52.2 ? 52.3 : 52.2;
             m.bytesIn += 1000, m.bytesOut += 100;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSource source;
        source.machine = start;
        // The loop runs for real, on a short period, so that a few periods pass within the test.
        SystemStatsProvider provider(source, platform::Clock::system(), std::chrono::milliseconds(25));
        SystemMonitorMenuBarView view({provider, *defaults, store}, false);
        showOnStrip(&view);
        if (c.popover) {
            view.togglePopover();
            ASSERT_TRUE(view.popover());
        }
        // The views settle (the popover measures itself again over its first turns) over a few periods,
        // and its symbols, drawn on a worker that a loaded machine may leave waiting, have arrived.
        int settled = source.cpuReadings;
        ASSERT_TRUE(waitUntil(
            [&] { return source.cpuReadings >= settled + 4 && !platform::SymbolRenderings::shared().isBusy(); }));
        drainEvents();
        source.drift = c.drift;
        settled = source.cpuReadings;
        ASSERT_TRUE(waitUntil([&] { return source.cpuReadings >= settled + 1; }));

        const QPointer<QTimer> loop = provider.timer();
        ASSERT_TRUE(loop);
        std::vector<std::unique_ptr<EventCounter>> drawn;
        QList<QWidget*> widgets = view.findChildren<QWidget*>();
        widgets.append(&view);
        if (c.popover)
            widgets.append(view.popover()->findChildren<QWidget*>());
        for (QWidget* widget : std::as_const(widgets))
            drawn.push_back(std::make_unique<EventCounter>(widget));
        const QStringList shownBefore = [&] {
            QStringList values;
            for (MetricCell* cell : view.cells())
                values.append(cell->value());
            return values;
        }();

        const int from = source.cpuReadings;
        {
            // Waiting in the thread's own loop: a wait that ticks would be counted with the rest. A bound
            // that fires only when the loop never samples again.
            QTimer bound;
            bound.setSingleShot(true);
            bool expired = false;
            QObject::connect(&bound, &QTimer::timeout, [&] { expired = true; });
            bound.start(tessarine::testing::kEventBoundMs);
            // The toolkit's pixmap cache ages what earlier tests of this process drew on a slow timer of
            // its own; emptied, it has nothing to age.
            QPixmapCache::clear();
            ThreadEvents events;
            while (source.cpuReadings < from + 6 && !expired)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_FALSE(expired);
            for (const auto& [receiver, count] : events.timerEvents)
                EXPECT_EQ(receiver, loop.data()) << count << " timer events to " << receiver->metaObject()->className();
            EXPECT_GE(events.timerEvents[loop.data()], 6);
            EXPECT_TRUE(events.others.isEmpty()) << events.others.join(u' ').toStdString();
        }
        int paints = 0, layouts = 0;
        for (const auto& counter : drawn)
            paints += counter->paints, layouts += counter->layoutRequests;
        EXPECT_EQ(paints, 0);
        EXPECT_EQ(layouts, 0);
        QStringList shownAfter;
        for (MetricCell* cell : view.cells())
            shownAfter.append(cell->value());
        EXPECT_EQ(shownAfter, shownBefore);
    }
}

// While the popover is open its rows stay: a sample sets the values of the rows whose text changed,
// and the popover is rebuilt only when the figures it lists change.
TEST_F(MonitorViewsTest, PopoverRowsStayAndRedrawOnlyWhenTheirTextChanges)
{
    ScriptedSource source;
    source.machine = {12.2, 450000, 2140000000, 52000000, 52.2};
    SystemStatsProvider provider(source, clock);
    nextSample(provider);
    SystemMonitorPopoverContent content(provider, *defaults);
    content.show();
    nextSample(provider);
    drainEvents();
    const QList<StatRow*> rows = content.rows();
    ASSERT_EQ(rows.size(), 6);
    std::map<QString, std::unique_ptr<EventCounter>> valueEvents;
    QList<QPointer<StatRow>> kept;
    for (StatRow* row : rows) {
        valueEvents[row->label()] = std::make_unique<EventCounter>(row->findChild<QWidget*>(QStringLiteral("value")));
        kept.append(row);
    }

    // The CPU moves by a hundredth of a percent (shown to a tenth); the temperature by a tenth of a
    // degree (shown whole): nothing is redrawn.
    source.machine.cpuPercent = 12.2;
    source.machine.temperature = 52.3;
    nextSample(provider);
    drainEvents();
    // The CPU to the next tenth: that row alone.
    source.machine.cpuPercent = 12.3;
    nextSample(provider);
    drainEvents();
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].data(), rows[i]) << i;
    for (const auto& [label, counter] : valueEvents)
        EXPECT_EQ(counter->paints, label == "CPU" ? 1 : 0) << label.toStdString();
    EXPECT_EQ(rows[0]->value(), "12.3%");

    // A sensor that goes away takes its row with it.
    source.machine.temperature.reset();
    nextSample(provider);
    QStringList labels;
    for (StatRow* row : content.rows())
        labels.append(row->label());
    EXPECT_EQ(labels, (QStringList{"CPU", "RAM", "Download", "Upload", "Temp"}));
}

TEST_F(MonitorViewsTest, SettingsPageHidesTheStylePickerWithTheSeparators)
{
    SystemMonitorWidgetView page(*defaults);
    auto* separators = page.findChild<QCheckBox*>(systemmonitor::kSeparatorsKey);
    ASSERT_TRUE(separators);
    EXPECT_FALSE(page.separatorStyleRow()->isHidden());
    page.findChild<QWidget*>(QStringLiteral("segment:bullet"))->setProperty("checked", true);
    static_cast<QAbstractButton*>(page.findChild<QWidget*>(QStringLiteral("segment:bullet")))->click();
    EXPECT_EQ(defaults->string(systemmonitor::kSeparatorStyleKey), QStringLiteral("bullet"));
    separators->click();
    EXPECT_TRUE(page.separatorStyleRow()->isHidden());
    EXPECT_EQ(defaults->string(systemmonitor::kSeparatorStyleKey), QStringLiteral("bullet"));
    page.findChild<QCheckBox*>(systemmonitor::kShowUploadKey)->click();
    EXPECT_EQ(defaults->object(systemmonitor::kShowUploadKey), QVariant(false));
    page.resize(480, 420);
    saveShot(&page, QStringLiteral("systemmonitor-settings-page"));
}

class WeatherViewsTest : public MarketViewTest {};

TEST_F(WeatherViewsTest, StripPiecesFollowTheThreeSwitches)
{
    weatherProvider.refresh();
    WeatherMenuBarView view(weatherServices(), true);
    EXPECT_EQ(view.pieceIds(), QStringList{QStringLiteral("loading")});
    ASSERT_TRUE(waitUntil([this] { return !weatherProvider.isLoading(); }));
    const struct {
        bool icon, temperature, forecast;
        QStringList pieces;
    } cases[] = {
        {true, true, true, {"symbol:cloud.rain.fill", "text:12°"}},
        {false, false, false, {"symbol:cloud.sun.fill"}},
        {false, true, false, {"text:12°"}},
    };
    for (const auto& c : cases) {
        defaults->setBool(weather::kShowIconKey, c.icon);
        defaults->setBool(weather::kShowTemperatureKey, c.temperature);
        defaults->setBool(weather::kShowForecastKey, c.forecast);
        EXPECT_EQ(view.pieceIds(), c.pieces);
    }
    std::unique_ptr<QMenu> menu(view.makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 1); // no note: only "Open Weather"
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Open Weather"));
}

TEST_F(WeatherViewsTest, ANoteShowsInTheStripAndItsMenu)
{
    const QDateTime now = clock.now().toUTC();
    const QString slot = now.addSecs(600).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    server.route(
        "GET", "/v1/forecast",
        ScriptedResponse::json(
            QStringLiteral(
                R"({"current":{"temperature_2m":-0.4,"weather_code":0},"minutely_15":{"time":["%1"],"precipitation":[2]}})")
                .arg(slot)
                .toUtf8()));
    loadWeather();
    defaults->setBool(weather::kShowIconKey, false);
    defaults->setBool(weather::kShowTemperatureKey, false);
    WeatherMenuBarView view(weatherServices(), true);
    EXPECT_EQ(view.pieceIds(),
              (QStringList{QStringLiteral("note:Rain in 10m"), QStringLiteral("symbol:cloud.sun.fill")}));
    std::unique_ptr<QMenu> menu(view.makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Rain in 10m"));
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    defaults->setBool(weather::kShowIconKey, true);
    defaults->setBool(weather::kShowTemperatureKey, true);
    EXPECT_EQ(view.pieceIds().mid(0, 2),
              (QStringList{QStringLiteral("symbol:sun.max.fill"), QStringLiteral("text:-0°")}));
    showOnStrip(&view);
    saveShot(&view, QStringLiteral("weather-strip-preview"));
}

// A failed load is said on the strip, in its menu and in the widget's view: never a bare cloud, which
// reads as cloudy weather. Weather from an earlier load stays, greyed and said to be not updated.
TEST_F(WeatherViewsTest, AFailedLoadIsSaidInEveryViewAndTheTimerFollowsTheFrequency)
{
    server.route("GET", "/v1/forecast", ScriptedResponse::text("", 500));
    store.setTessarineMenuBarScale(2);
    WeatherMenuBarView view(weatherServices(), false);
    WeatherWidgetView page(weatherServices());
    showOnStrip(&view);
    ASSERT_TRUE(view.refreshTimer());
    EXPECT_EQ(view.refreshTimer()->interval(), 10 * 60 * 1000);
    ASSERT_TRUE(waitUntil([this] { return !weatherProvider.isLoading(); }));
    EXPECT_EQ(view.pieceIds(), (QStringList{QStringLiteral("symbol:cloud.fill"),
                                            QStringLiteral("symbol:exclamationmark.triangle.fill")}));
    EXPECT_EQ(view.findChild<SymbolView*>()->symbolSize(), 34);
    EXPECT_EQ(view.toolTip(), QStringLiteral("Weather could not be loaded: Invalid response"));
    EXPECT_EQ(view.accessibleName(), view.toolTip());
    std::unique_ptr<QMenu> failedMenu(view.makeContextMenu(nullptr));
    EXPECT_EQ(failedMenu->actions().first()->text(), QStringLiteral("Weather could not be loaded: Invalid response"));
    EXPECT_EQ(page.weatherState(), QStringLiteral("error"));
    saveShot(&view, QStringLiteral("weather-strip-failed-scale-2"));

    // Loaded once, then failing: the weather shown is greyed and said to be not updated.
    server.route("GET", "/v1/forecast",
                 ScriptedResponse::json(R"({"current":{"temperature_2m":13.5,"weather_code":3}})"));
    clock.advanceSeconds(3600);
    loadWeather();
    EXPECT_EQ(view.pieceIds(), (QStringList{QStringLiteral("symbol:cloud.fill"), QStringLiteral("text:14°")}));
    EXPECT_TRUE(view.toolTip().isEmpty());
    server.route("GET", "/v1/forecast", ScriptedResponse::text("", 503));
    clock.advanceSeconds(3600);
    loadWeather();
    EXPECT_EQ(view.pieceIds(), (QStringList{QStringLiteral("symbol:cloud.fill"), QStringLiteral("text:14°"),
                                            QStringLiteral("symbol:exclamationmark.triangle.fill")}));
    EXPECT_EQ(view.toolTip(), QStringLiteral("Weather not updated: Invalid response"));
    EXPECT_EQ(page.weatherState(), QStringLiteral("stale"));
    EXPECT_TRUE(page.weatherTexts().contains(QStringLiteral("Not updated: Invalid response")));
    saveShot(&view, QStringLiteral("weather-strip-not-updated-scale-2"));

    const int requests = server.requestCount();
    defaults->setInteger(weather::kUpdateIntervalKey, 30);
    EXPECT_EQ(view.refreshTimer()->interval(), 30 * 60 * 1000);
    EXPECT_FALSE(weatherProvider.isLoading());
    EXPECT_EQ(server.requestCount(), requests);
    defaults->setInteger(weather::kUpdateIntervalKey, 0); // a spinning timer would hammer the service
    EXPECT_EQ(view.refreshTimer()->interval(), 10 * 60 * 1000);

    WeatherMenuBarView preview(weatherServices(), true);
    showOnStrip(&preview);
    EXPECT_FALSE(preview.refreshTimer());
    EXPECT_EQ(preview.findChild<SymbolView*>()->symbolSize(), 17);
}

// A forecast service that sends its answer a byte every quarter second (about a minute for this one)
// ends in the widget's error state within the request's limit, not on a spinner for ever; once the
// service answers normally, the strip's next tick fetches and shows the weather.
TEST_F(WeatherViewsTest, ADrippingServiceEndsInTheErrorStateAndTheNextTickRecovers)
{
    const QByteArray answer = R"({"current":{"temperature_2m":21.5,"weather_code":2}})";
    server.route("GET", "/v1/forecast", ScriptedResponse::json(answer).dripped(std::chrono::milliseconds(250)));
    weatherProvider.setRequestTimeout(std::chrono::milliseconds(1500));
    WeatherMenuBarView view(weatherServices(), false);
    WeatherWidgetView page(weatherServices());
    showOnStrip(&view);
    EXPECT_EQ(view.pieceIds(), QStringList{QStringLiteral("loading")});

    ASSERT_TRUE(waitUntil([this] { return !weatherProvider.isLoading(); })) << "still spinning";
    EXPECT_EQ(view.pieceIds(), (QStringList{QStringLiteral("symbol:cloud.fill"),
                                            QStringLiteral("symbol:exclamationmark.triangle.fill")}));
    page.show();
    ASSERT_TRUE(waitUntil([this] { return !weatherProvider.isLoading(); }));
    EXPECT_EQ(page.weatherState(), QStringLiteral("error"));
    EXPECT_EQ(page.weatherTexts(), QStringList{QStringLiteral("Error: The request timed out.")});
    page.hide();

    server.route("GET", "/v1/forecast", ScriptedResponse::json(answer));
    // The recovering answer is not raced against the short limit on a loaded machine.
    weatherProvider.setRequestTimeout(std::chrono::seconds(60));
    const int requests = server.requestCount();
    ASSERT_TRUE(view.refreshTimer());
    view.refreshTimer()->start(1); // the next tick, without waiting ten minutes for it
    ASSERT_TRUE(waitUntil([this] { return weatherProvider.weather().has_value(); }));
    EXPECT_EQ(view.pieceIds(), (QStringList{QStringLiteral("symbol:cloud.sun.fill"), QStringLiteral("text:22°")}));
    EXPECT_EQ(server.requestCount(), requests + 1);
    EXPECT_TRUE(weatherProvider.errorText().isEmpty());
}

TEST_F(WeatherViewsTest, ClickOpensAnInstalledWeatherAppElseTheForecastPage)
{
    WeatherMenuBarView view(weatherServices(), false);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &click);
    EXPECT_TRUE(openedPages.isEmpty()) << "the applications are looked up on the workers";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !openedPages.isEmpty(); }));
    ASSERT_EQ(openedPages.size(), 1);
    EXPECT_EQ(openedPages.first(), QUrl(QStringLiteral("https://www.windy.com/?51.5074,-0.1278,9")));
    EXPECT_TRUE(workspace.launched.isEmpty());

    const auto install = [&](const QString& id) {
        const QString path = applications.path() + u'/' + id + QStringLiteral(".desktop");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Weather\nExec=weather\n");
        return path;
    };
    const QString kweather = install(QStringLiteral("org.kde.kweather"));
    const QString gnomeWeather = install(QStringLiteral("org.gnome.Weather"));
    // Each press opens once, when the answer is in.
    const auto press = [&](qsizetype launches) {
        openWeatherApp(weatherServices(), &view);
        return tessarine::testing::waitUntil([&] { return workspace.launched.size() >= launches; });
    };
    // Installed since the first press: seen when the workers look again.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return entries.installed(weather::defaultAppIds()).entries.size() == 2; }));
    ASSERT_TRUE(press(1));
    EXPECT_EQ(workspace.launched, QStringList{gnomeWeather})
        << "the first id of the list wins, not the first installed";

    // An application that will not start hands over to the next one, and the last resort is the page.
    workspace.launched.clear();
    workspace.launchSucceeds = false;
    defaults->setStringArray(weather::kAppIdsKey,
                             {QStringLiteral("org.kde.kweather.desktop"), QStringLiteral("org.example.Forecast")});
    defaults->setString(weather::kForecastPageKey, QStringLiteral("https://forecast.example/at/{lat}/{lon}"));
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return openedPages.size() == 2; }));
    EXPECT_EQ(workspace.launched, QStringList{kweather});
    EXPECT_EQ(openedPages.last(), QUrl(QStringLiteral("https://forecast.example/at/51.5074/-0.1278")));
}

TEST_F(WeatherViewsTest, PageShowsWeatherLoadingOrTheError)
{
    server.route("GET", "/v1/forecast", ScriptedResponse::json("{}"));
    WeatherWidgetView page(weatherServices());
    page.show(); // appearing refreshes
    EXPECT_EQ(page.weatherState(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([this] { return !weatherProvider.isLoading(); }));
    EXPECT_EQ(page.weatherState(), QStringLiteral("error"));
    EXPECT_EQ(page.weatherTexts(), QStringList{QStringLiteral("Error: Invalid response")});

    server.route("GET", "/v1/forecast",
                 ScriptedResponse::json(R"({"current":{"temperature_2m":13.5,"weather_code":3}})"));
    loadWeather();
    EXPECT_EQ(page.weatherState(), QStringLiteral("weather"));
    EXPECT_EQ(page.weatherTexts(), (QStringList{QStringLiteral("14°"), QStringLiteral("Overcast")}));
    defaults->setBool(weather::kShowTemperatureKey, false);
    EXPECT_EQ(page.weatherTexts(), QStringList{QStringLiteral("Overcast")});

    // The look-ahead picker greys out with the note and keeps its value; a hand-written value selects nothing.
    page.findChild<QCheckBox*>(weather::kShowForecastKey)->click();
    EXPECT_FALSE(page.lookAheadPicker()->isEnabled());
    defaults->setInteger(weather::kUpdateIntervalKey, 20);
    EXPECT_EQ(page.frequencyPicker()->currentIndex(), -1);
    emit page.frequencyPicker()->activated(4);
    EXPECT_EQ(defaults->object(weather::kUpdateIntervalKey), QVariant(qint64(60)));
    page.resize(480, 520);
    saveShot(&page, QStringLiteral("weather-main-view"));
}

} // namespace
} // namespace tessarine::widgets::market::testing
