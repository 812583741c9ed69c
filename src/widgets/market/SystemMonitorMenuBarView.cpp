#include "widgets/market/SystemMonitorMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketViews.h"
#include "widgets/market/SystemStatsProvider.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

namespace {

constexpr double kLabelPixels = 10;
const QString kFallbackSymbol = QStringLiteral("gauge.with.dots.needle.67percent");

QString wholePercent(double value)
{
    return QString::number(static_cast<long long>(std::trunc(value))) + u'%';
}

const QStringList kCellLabels = {QStringLiteral("CPU"), QStringLiteral("RAM"), QStringLiteral("Down"), QStringLiteral("Up"),
                                 QStringLiteral("Temp")};

// The five cells' value texts, in order.
QStringList cellValues(const SystemStats& stats)
{
    return {wholePercent(stats.cpuUsage), wholePercent(stats.memoryUsagePercent), formatCompactBytes(stats.networkBytesIn),
            formatCompactBytes(stats.networkBytesOut),
            stats.temperatureCelsius ? formatTemperature(*stats.temperatureCelsius) : thermalCode(stats.thermalState)};
}

} // namespace

namespace systemmonitor {
const QStringList& metricKeys()
{
    static const QStringList keys = {kShowCpuKey, kShowRamKey, kShowDownloadKey, kShowUploadKey, kShowThermalKey};
    return keys;
}
} // namespace systemmonitor

SystemMonitorSettings SystemMonitorSettings::load(const platform::UserDefaults& defaults)
{
    auto flag = [&](const QString& key) { return loadDisplayFlag(defaults, key, true); };
    SystemMonitorSettings s;
    s.showCpu = flag(systemmonitor::kShowCpuKey);
    s.showRam = flag(systemmonitor::kShowRamKey);
    s.showDownload = flag(systemmonitor::kShowDownloadKey);
    s.showUpload = flag(systemmonitor::kShowUploadKey);
    s.showThermal = flag(systemmonitor::kShowThermalKey);
    s.separatorsEnabled = flag(systemmonitor::kSeparatorsKey);
    s.separatorStyleRaw = defaults.string(systemmonitor::kSeparatorStyleKey, systemmonitor::kDefaultSeparatorStyle);
    return s;
}

int SystemMonitorSettings::enabledMetricCount() const
{
    return int(showCpu) + int(showRam) + int(showDownload) + int(showUpload) + int(showThermal);
}

// --- MetricCell ---------------------------------------------------------------------------------

MetricCell::MetricCell(QString label, QString value, QString templateText, double scale, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_template(std::move(templateText))
    , m_scale(scale)
{
    setObjectName(QStringLiteral("cell:") + m_label);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MetricCell::setValue(const QString& value)
{
    if (m_value == value)
        return;
    m_value = value;
    updateGeometry();
    update();
}

double MetricCell::valuePixelSize() const
{
    return 13 * m_scale;
}

QSize MetricCell::sizeHint() const
{
    const QFontMetricsF labelMetrics(systemFont(kLabelPixels));
    const QFontMetricsF valueMetrics(systemFont(valuePixelSize()));
    const double width = std::max({labelMetrics.horizontalAdvance(m_label), valueMetrics.horizontalAdvance(m_value),
                                   valueMetrics.horizontalAdvance(m_template)});
    // The two lines sit 4 closer than their natural height.
    const double height = labelMetrics.height() + valueMetrics.height() - 4;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void MetricCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont labelFont = systemFont(kLabelPixels);
    const QFont valueFont = systemFont(valuePixelSize());
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF valueMetrics(valueFont);
    const double top = (height() - (labelMetrics.height() + valueMetrics.height() - 4)) / 2.0;
    painter.setFont(labelFont);
    painter.setPen(toneColor(Tone::secondary, palette()));
    painter.drawText(QPointF(0, top + labelMetrics.ascent()), m_label);
    painter.setFont(valueFont);
    painter.setPen(toneColor(Tone::label, palette()));
    painter.drawText(QPointF(0, top + labelMetrics.height() - 4 + valueMetrics.ascent()), m_value);
}

// --- MetricSeparator ----------------------------------------------------------------------------

MetricSeparator::MetricSeparator(QString identity, QString styleRaw, double scale, QWidget* parent)
    : QWidget(parent)
    , m_style(styleRaw == QLatin1String("bullet") || styleRaw == QLatin1String("space") ? styleRaw : QStringLiteral("line"))
    , m_scale(scale)
{
    setObjectName(identity);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize MetricSeparator::sizeHint() const
{
    if (m_style == QLatin1String("space"))
        return {8, 1};
    if (m_style == QLatin1String("bullet")) {
        const QFontMetricsF metrics(systemFont(13 * m_scale, QFont::Medium));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(QChar(0x2022)))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    return {1, 12};
}

void MetricSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_style == QLatin1String("space"))
        return;
    if (m_style == QLatin1String("bullet")) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(systemFont(13 * m_scale, QFont::Medium));
        painter.setPen(toneColor(Tone::label, palette()));
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(0x2022)));
        return;
    }
    painter.fillRect(QRect(0, (height() - 12) / 2, 1, 12), toneColor(Tone::label, palette()));
}

// --- SystemMonitorMenuBarView -------------------------------------------------------------------

SystemMonitorMenuBarView::SystemMonitorMenuBarView(SystemMonitorViewServices services, bool configureMenuBarPreview,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_preview(configureMenuBarPreview)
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
    connect(&m_services.provider, &SystemStatsProvider::statsChanged, this, &SystemMonitorMenuBarView::rebuild);
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("tessarine_systemmonitor_")))
            rebuild();
    });
    if (!m_preview)
        connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
                &SystemMonitorMenuBarView::rebuild);
    rebuild();
}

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

void SystemMonitorMenuBarView::rebuild()
{
    const SystemMonitorSettings current = SystemMonitorSettings::load(m_services.defaults);
    const QString structure = QStringList{QString::number(current.showCpu), QString::number(current.showRam),
                                          QString::number(current.showDownload), QString::number(current.showUpload),
                                          QString::number(current.showThermal), QString::number(current.separatorsEnabled),
                                          current.separatorStyleRaw, QString::number(scale())}
                                  .join(u'|');
    // Every 2 s only the values change: update the cells in place rather than building the row again.
    if (structure == m_structure && !m_pieces.isEmpty()) {
        refreshValues();
        return;
    }
    m_structure = structure;
    for (QWidget* piece : std::as_const(m_pieces))
        delete piece;
    m_pieces.clear();
    const double s = scale();
    const SystemMonitorSettings settings = SystemMonitorSettings::load(m_services.defaults);
    const SystemStats& stats = m_services.provider.stats();
    const int enabled = settings.enabledMetricCount();
    m_row->setSpacing(settings.separatorsEnabled && enabled > 1 ? 6 : 4);

    struct Cell {
        bool shown;
        QString label;
        QString value;
        QString templateText;
        QString separator;
    };
    const QStringList values = cellValues(stats);
    const QList<Cell> row = {
        {settings.showCpu, kCellLabels[0], values[0], QStringLiteral("00%"), QStringLiteral("sep-cpu")},
        {settings.showRam, kCellLabels[1], values[1], QStringLiteral("00%"), QStringLiteral("sep-ram")},
        {settings.showDownload, kCellLabels[2], values[2], QString(), QStringLiteral("sep-down")},
        {settings.showUpload, kCellLabels[3], values[3], QString(), QStringLiteral("sep-up")},
        {settings.showThermal, kCellLabels[4], values[4], QString(), QString()},
    };
    for (qsizetype i = 0; i < row.size(); ++i) {
        const Cell& cell = row[i];
        if (!cell.shown)
            continue;
        m_pieces.append(new MetricCell(cell.label, cell.value, cell.templateText, s, this));
        const bool anyLater = std::any_of(row.begin() + i + 1, row.end(), [](const Cell& c) { return c.shown; });
        if (settings.separatorsEnabled && enabled > 1 && anyLater)
            m_pieces.append(new MetricSeparator(cell.separator, settings.separatorStyleRaw, s, this));
    }
    if (enabled == 0) {
        auto* fallback = new SymbolView(kFallbackSymbol, 17 * s, Tone::label, this);
        fallback->setObjectName(QStringLiteral("fallbackSymbol"));
        m_pieces.append(fallback);
    }
    for (QWidget* piece : std::as_const(m_pieces)) {
        m_row->addWidget(piece, 0, Qt::AlignVCenter);
        piece->show();
    }
    updateGeometry();
    adjustSize();
}

void SystemMonitorMenuBarView::refreshValues()
{
    const QList<MetricCell*> shown = cells();
    const QStringList values = cellValues(m_services.provider.stats());
    bool resized = false;
    for (MetricCell* cell : shown) {
        const qsizetype index = kCellLabels.indexOf(cell->label());
        if (index >= 0 && cell->value() != values[index]) {
            const QSize before = cell->sizeHint();
            cell->setValue(values[index]);
            resized = resized || cell->sizeHint() != before;
        }
    }
    if (resized) {
        updateGeometry();
        adjustSize();
    }
}

void SystemMonitorMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_preview)
        m_services.provider.startSampling(2.0);
}

void SystemMonitorMenuBarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_preview)
        m_services.provider.invalidateTimer();
}

void SystemMonitorMenuBarView::mousePressEvent(QMouseEvent* event)
{
    if (!m_preview && event->button() == Qt::LeftButton) {
        togglePopover();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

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
    m_anchor->updatePopover(m_showPopover, [this] { m_showPopover = false; },
                            [this] { return new SystemMonitorPopoverContent(m_services.provider, m_services.defaults); });
}

// --- StatRow ------------------------------------------------------------------------------------

StatRow::StatRow(QString label, QString value, QString icon, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_icon(std::move(icon))
{
    setObjectName(QStringLiteral("statRow:") + m_label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* symbolFrame = new QWidget(this);
    symbolFrame->setFixedWidth(20);
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(new SymbolView(m_icon, 13, Tone::secondary, symbolFrame), 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(symbolFrame);
    auto* labelView = new StyledTextView(this);
    StyledText labelText;
    labelText.append(m_label, systemFont(13), Tone::secondary);
    labelView->setStyledText(labelText);
    labelView->setMinimumWidth(labelView->sizeHint().width());
    layout->addWidget(labelView);
    layout->addStretch(1);
    auto* valueView = new StyledTextView(this);
    valueView->setObjectName(QStringLiteral("value"));
    StyledText valueText;
    // The system font: its digits share one width, and a memory row fits the popover where a monospaced face does not.
    valueText.append(m_value, systemFont(13), Tone::label);
    valueView->setStyledText(valueText);
    valueView->setMinimumWidth(valueView->sizeHint().width());
    layout->addWidget(valueView);
}

// --- SystemMonitorPopoverContent ----------------------------------------------------------------

SystemMonitorPopoverContent::SystemMonitorPopoverContent(SystemStatsProvider& provider, platform::UserDefaults& defaults,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("systemMonitorPopoverContent"));
    setMinimumWidth(220);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(12);
    m_rows->setAlignment(Qt::AlignTop);
    connect(&m_provider, &SystemStatsProvider::statsChanged, this, &SystemMonitorPopoverContent::rebuild);
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (systemmonitor::metricKeys().contains(key))
            rebuild();
    });
    rebuild();
}

QList<StatRow*> SystemMonitorPopoverContent::rows() const
{
    QList<StatRow*> result;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<StatRow*>(m_rows->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

void SystemMonitorPopoverContent::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const SystemMonitorSettings settings = SystemMonitorSettings::load(m_defaults);
    const SystemStats& s = m_provider.stats();
    auto add = [this](const QString& label, const QString& value, const QString& icon) {
        m_rows->addWidget(new StatRow(label, value, icon, this));
    };
    if (settings.showCpu)
        add(QStringLiteral("CPU"), formatFixed(s.cpuUsage, 1) + u'%', QStringLiteral("cpu"));
    if (settings.showRam)
        add(QStringLiteral("RAM"),
            formatBytes(s.memoryUsed) + QStringLiteral(" / ") + formatBytes(s.memoryTotal) + QStringLiteral(" (")
                + wholePercent(s.memoryUsagePercent) + u')',
            QStringLiteral("memorychip"));
    if (settings.showDownload)
        add(QStringLiteral("Download"), formatBytes(s.networkBytesIn), QStringLiteral("arrow.down.circle"));
    if (settings.showUpload)
        add(QStringLiteral("Upload"), formatBytes(s.networkBytesOut), QStringLiteral("arrow.up.circle"));
    if (settings.showThermal) {
        add(QStringLiteral("Temp"), thermalCode(s.thermalState), QStringLiteral("thermometer.medium"));
        if (s.temperatureCelsius)
            add(QStringLiteral("Temperature"), formatTemperature(*s.temperatureCelsius), QStringLiteral("thermometer"));
    }
}

void SystemMonitorPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_provider.sampleStats();
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, &m_provider, &SystemStatsProvider::sampleStats);
    m_timer->start();
}

void SystemMonitorPopoverContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    delete m_timer;
}

} // namespace tessarine::widgets::market
