/*
 * Shows the enabled system figures as a row of small cells and opens a popover on a left click. A
 * settings or scale change goes through rebuild(), which makes the row anew only if its structure
 * differs; a new sample goes to refreshValues(), which sets texts in the existing cells. Both take
 * their texts from cellValue(), so a cell reads the same whichever path filled it. On the strip,
 * the view tells the provider which figures it needs and samples between its show and hide events;
 * as a preview it does neither and ignores clicks.
 */
#include "widgets/market/SystemMonitorMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/MetricCell.h"
#include "widgets/market/MetricSeparator.h"
#include "widgets/market/SymbolView.h"
#include "widgets/market/SystemMonitorPopoverContent.h"
#include "widgets/market/SystemStatsProvider.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

const QString kFallbackSymbol = QStringLiteral("gauge.with.dots.needle.67percent");

// The order is shared: cellValue() switches on these positions, rebuild() lists its cells in the
// same order, and refreshValues() finds a cell's position by its label. Change all of them
// together, and keep the labels distinct.
const QStringList kCellLabels = {QStringLiteral("CPU"), QStringLiteral("RAM"), QStringLiteral("Down"),
                                 QStringLiteral("Up"), QStringLiteral("Temp")};

// The value text of the cell at `index` of the five, in order.
QString cellValue(qsizetype index, const SystemStats& stats)
{
    switch (index) {
    case 0:
        return formatWholePercent(stats.cpuUsage);
    case 1:
        return formatWholePercent(stats.memoryUsagePercent);
    case 2:
        return formatCompactBytes(stats.networkBytesIn);
    case 3:
        return formatCompactBytes(stats.networkBytesOut);
    // Position 4, the temperature: without a reading in degrees the cell falls back to the code of
    // the thermal state.
    default:
        return stats.temperatureCelsius ? formatTemperature(*stats.temperatureCelsius)
                                        : thermalCode(stats.thermalState);
    }
}

} // namespace

SystemMonitorMenuBarView::SystemMonitorMenuBarView(SystemMonitorViewServices services, bool configureMenuBarPreview,
                                                   QWidget* parent)
    : QWidget(parent), m_services(services), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("systemMonitorMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 0, 2, 0);
    const QSize planned(SystemMonitorPopoverContent::kWidth, SystemMonitorPopoverContent::kHeight);
    strip::PopoverAnchor::Options options;
    options.contentSize = planned;
    options.refreshInPlace = false;
    // The desktop's fonts can run wider than the planned size: the popover grows to its content then.
    options.fitToContent = strip::PopoverSizeRange{planned, planned * 2};
    m_anchor = new strip::PopoverAnchor(this, options);
    // A sample changes only values: the cells whose text changed are redrawn, nothing else is built.
    connect(&m_services.provider, &SystemStatsProvider::statsChanged, this, &SystemMonitorMenuBarView::refreshValues);
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("tessarine_systemmonitor_")))
            rebuild();
    });
    // The preview's scale is fixed at 1.0, so a change of the stored scale does not concern it.
    if (!m_preview)
        connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
                &SystemMonitorMenuBarView::rebuild);
    rebuild();
}

// The popover's callbacks capture this view, so an open popover is deleted here, while the members
// they use still exist.
SystemMonitorMenuBarView::~SystemMonitorMenuBarView()
{
    if (QWidget* open = popover())
        delete open;
}

double SystemMonitorMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

int SystemMonitorMenuBarView::rowSpacing() const
{
    return m_row->spacing();
}

QList<MetricCell*> SystemMonitorMenuBarView::cells() const
{
    QList<MetricCell*> result;
    for (QWidget* piece : m_pieces) {
        if (auto* cell = qobject_cast<MetricCell*>(piece))
            result.append(cell);
    }
    return result;
}

QList<MetricSeparator*> SystemMonitorMenuBarView::separators() const
{
    QList<MetricSeparator*> result;
    for (QWidget* piece : m_pieces) {
        if (auto* separator = qobject_cast<MetricSeparator*>(piece))
            result.append(separator);
    }
    return result;
}

// With CPU and Up shown and separators on, this gives "CPU", "sep-cpu", "Up".
QStringList SystemMonitorMenuBarView::pieceIds() const
{
    QStringList ids;
    for (QWidget* piece : m_pieces) {
        if (auto* cell = qobject_cast<MetricCell*>(piece))
            ids.append(cell->label());
        else if (auto* separator = qobject_cast<MetricSeparator*>(piece))
            ids.append(separator->identity());
        else
            ids.append(QStringLiteral("fallback"));
    }
    return ids;
}

// Compares a fingerprint of the settings with that of the present row, and either refreshes the
// values or deletes all pieces and builds them again.
void SystemMonitorMenuBarView::rebuild()
{
    const SystemMonitorSettings current = SystemMonitorSettings::load(m_services.defaults);
    // CPU and RAM with separators at scale 1 give "1|1|0|0|0|1|", then the style, then "|1". Any
    // new setting that affects which pieces are built, or which figures are requested, has to join
    // this string; otherwise its change would end in refreshValues() and the row would stay as it
    // was.
    const QString structure = QStringList{QString::number(current.showCpu),
                                          QString::number(current.showRam),
                                          QString::number(current.showDownload),
                                          QString::number(current.showUpload),
                                          QString::number(current.showThermal),
                                          QString::number(current.separatorsEnabled),
                                          current.separatorStyleRaw,
                                          QString::number(scale())}
                                  .join(u'|');
    // Every 2 s only the values change: update the cells in place rather than building the row again.
    if (structure == m_structure && !m_pieces.isEmpty()) {
        refreshValues();
        return;
    }
    m_structure = structure;
    // Deleting a widget also takes it out of its layout, so m_row is empty again for the new
    // pieces. The pointers in m_pieces dangle until the list is cleared.
    for (QWidget* piece : std::as_const(m_pieces))
        delete piece;
    m_pieces.clear();
    const double s = scale();
    const SystemMonitorSettings& settings = current;
    // The strip reads only what its cells show; the preview in the configure window reads nothing of
    // its own (its values come with the strip's samples).
    if (!m_preview)
        m_services.provider.showFigures(this, SystemFigures{settings.showCpu, settings.showRam,
                                                            settings.showDownload || settings.showUpload,
                                                            settings.showThermal, false});
    const SystemStats& stats = m_services.provider.stats();
    const int enabled = settings.enabledMetricCount();
    // The wider gap applies only when separators are really drawn, which takes at least two cells.
    m_row->setSpacing(settings.separatorsEnabled && enabled > 1 ? 6 : 4);

    // `separator` is the identity of the separator that follows the cell; the last cell has none,
    // as nothing can come after it.
    struct Cell {
        bool shown;
        QString label;
        QString value;
        QString templateText;
        QString separator;
    };
    const QList<Cell> row = {
        {settings.showCpu, kCellLabels[0], cellValue(0, stats), QStringLiteral("00%"), QStringLiteral("sep-cpu")},
        {settings.showRam, kCellLabels[1], cellValue(1, stats), QStringLiteral("00%"), QStringLiteral("sep-ram")},
        {settings.showDownload, kCellLabels[2], cellValue(2, stats), QString(), QStringLiteral("sep-down")},
        {settings.showUpload, kCellLabels[3], cellValue(3, stats), QString(), QStringLiteral("sep-up")},
        {settings.showThermal, kCellLabels[4], cellValue(4, stats), QString(), QString()},
    };
    for (qsizetype i = 0; i < row.size(); ++i) {
        const Cell& cell = row[i];
        if (!cell.shown)
            continue;
        m_pieces.append(new MetricCell(cell.label, cell.value, cell.templateText, s, this));
        // A separator needs a shown cell somewhere after it, not just a next entry: with CPU and
        // Up on, one follows CPU across the two hidden cells, and none follows Up.
        const bool anyLater = std::any_of(row.begin() + i + 1, row.end(), [](const Cell& c) { return c.shown; });
        if (settings.separatorsEnabled && enabled > 1 && anyLater)
            m_pieces.append(new MetricSeparator(cell.separator, settings.separatorStyleRaw, s, this));
    }
    // With no metric enabled a symbol keeps the item visible and clickable. It also means that
    // m_pieces is not empty after a build, which the early return above tests.
    if (enabled == 0) {
        auto* fallback = new SymbolView(kFallbackSymbol, 17 * s, Tone::label, this);
        fallback->setObjectName(QStringLiteral("fallbackSymbol"));
        m_pieces.append(fallback);
    }
    // A new child counts as hidden until show(), and a layout leaves hidden widgets out of its
    // size, so this comes before adjustSize().
    for (QWidget* piece : std::as_const(m_pieces)) {
        m_row->addWidget(piece, 0, Qt::AlignVCenter);
        piece->show();
    }
    updateGeometry();
    adjustSize();
}

// Matches cells by label because hidden metrics leave no gap in m_pieces: the first piece may be
// the Up cell, whose position in the labels is 3. Separators and the fallback symbol get -1 and
// are skipped.
void SystemMonitorMenuBarView::refreshValues()
{
    // Only the shown cells' texts are made; a cell whose text reads as before is left alone, so a
    // sample that changes no shown figure redraws nothing.
    const SystemStats& stats = m_services.provider.stats();
    bool resized = false;
    for (QWidget* piece : std::as_const(m_pieces)) {
        auto* cell = qobject_cast<MetricCell*>(piece);
        const qsizetype index = cell ? kCellLabels.indexOf(cell->label()) : -1;
        if (index < 0)
            continue;
        // setValue() stands on the left of the || on purpose: the other way round, the first
        // resized cell would stop the later ones from being updated.
        resized = cell->setValue(cellValue(index, stats)) || resized;
    }
    if (resized) {
        updateGeometry();
        adjustSize();
    }
}

// The view registers itself as the sampling client, and hideEvent() must pass the same pointer to
// end it. A preview does not sample, yet it still gets the provider's statsChanged.
void SystemMonitorMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_preview)
        m_services.provider.startSampling(this);
}

void SystemMonitorMenuBarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_preview)
        m_services.provider.stopSampling(this);
}

void SystemMonitorMenuBarView::mousePressEvent(QMouseEvent* event)
{
    if (!m_preview && event->button() == Qt::LeftButton) {
        togglePopover();
        event->accept();
        return;
    }
    // The base class ignores the press, so it travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

// The guard makes a repeated request harmless; a real change is passed on to the anchor.
void SystemMonitorMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

QWidget* SystemMonitorMenuBarView::popover() const
{
    return m_anchor->popover();
}

void SystemMonitorMenuBarView::updatePopover()
{
    // The popover opens in the look its item is drawn in, light or dark.
    m_anchor->setForceDark(isDark(palette()));
    // The first callback clears the flag directly instead of calling setShowPopover(), which would
    // enter updatePopover() again. Without it the flag would stay true after a close from outside,
    // and the next click would only reset it.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] { return new SystemMonitorPopoverContent(m_services.provider, m_services.defaults); });
}

} // namespace tessarine::widgets::market

#include "moc_SystemMonitorMenuBarView.cpp"
