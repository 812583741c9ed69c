#include "widgets/trackers/PomodoroDashboardView.h"

#include "platform/clock/Clock.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/StatCard.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackerTime.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::trackers {

namespace {

constexpr double kColumnSpacing = 6;
constexpr double kBarLabelSpacing = 4;

} // namespace

QList<DayCount> lastFourteenDays(const PomodoroManager& manager, const QDateTime& now)
{
    QList<DayCount> days;
    for (int offset = -13; offset <= 0; ++offset) {
        const QDateTime date = now.addDays(offset);
        if (!date.isValid())
            continue;
        days.append({date, manager.cyclesForDay(dayKey(date.date()))});
    }
    return days;
}

qint64 weekTotal(const QList<DayCount>& days)
{
    qint64 total = 0;
    for (qsizetype i = std::max<qsizetype>(0, days.size() - 7); i < days.size(); ++i)
        total += days.at(i).count;
    return total;
}

QString dailyAverageText(qint64 total)
{
    const double average = total < 1 ? 0.0 : static_cast<double>(total) / 7.0;
    return QString::asprintf("%.1f", average);
}

// --- PomodoroBarChart ---------------------------------------------------------------------------------

PomodoroBarChart::PomodoroBarChart(const QList<DayCount>& data, double maxBarHeight, QWidget* parent)
    : QWidget(parent), m_data(data), m_maxBarHeight(maxBarHeight)
{
    setObjectName(QStringLiteral("pomodoroBarChart"));
    setFixedHeight(int(std::ceil(maxBarHeight + 24)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(textStyleFont(TextStyle::caption2));
}

void PomodoroBarChart::setData(const QList<DayCount>& data)
{
    if (m_data == data)
        return;
    m_data = data;
    update();
}

double PomodoroBarChart::scale(const QList<DayCount>& data)
{
    qint64 largest = 0;
    for (const DayCount& day : data)
        largest = std::max(largest, day.count);
    return largest < 2 ? 1.0 : static_cast<double>(largest);
}

double PomodoroBarChart::barHeight(qint64 count, double scale, double maxBarHeight)
{
    return std::max(static_cast<double>(count) * maxBarHeight / scale, 4.0);
}

double PomodoroBarChart::columnWidth() const
{
    if (m_data.isEmpty())
        return 0;
    const double n = static_cast<double>(m_data.size());
    return std::max(0.0, (width() - kColumnSpacing * (n - 1)) / n);
}

double PomodoroBarChart::labelHeight() const
{
    return QFontMetricsF(font()).height();
}

QList<QRectF> PomodoroBarChart::barRects() const
{
    QList<QRectF> rects;
    const double s = scale(m_data);
    const double column = columnWidth();
    const double bottom = height() - labelHeight() - kBarLabelSpacing;
    for (qsizetype i = 0; i < m_data.size(); ++i) {
        const double h = barHeight(m_data.at(i).count, s, m_maxBarHeight);
        rects.append(QRectF(i * (column + kColumnSpacing), bottom - h, column, h));
    }
    return rects;
}

QSize PomodoroBarChart::sizeHint() const
{
    return {int(m_data.size()) * 24, int(std::ceil(m_maxBarHeight + 24))};
}

void PomodoroBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.8);
    const QColor labelColor = shadeColor(palette(), Shade::secondary);
    const QFontMetricsF metrics(font());
    const QList<QRectF> bars = barRects();
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QPainterPath bar;
        bar.addRoundedRect(bars.at(i), 4, 4);
        painter.fillPath(bar, accent);
        const QRectF label(bars.at(i).left(), height() - labelHeight(), bars.at(i).width(), labelHeight());
        const QString text = metrics.elidedText(m_data.at(i).date.date().toString(QStringLiteral("M/d")), Qt::ElideRight, label.width());
        painter.setPen(labelColor);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

// --- PomodoroDashboardView ----------------------------------------------------------------------------

PomodoroDashboardView::PomodoroDashboardView(PomodoroManager& manager, platform::Clock& clock, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_clock(clock)
{
    setObjectName(QStringLiteral("pomodoroDashboard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto* heading = new QLabel(QStringLiteral("Pomodoro Progress"), this);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, TextStyle::title2, QFont::DemiBold);
    layout->addWidget(heading);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    m_today = new StatCard(QStringLiteral("Today"), QString(), QStringLiteral("cycles"), this);
    m_week = new StatCard(QStringLiteral("This week"), QString(), QStringLiteral("cycles"), this);
    m_average = new StatCard(QStringLiteral("Daily avg"), QString(), QStringLiteral("cycles"), this);
    for (StatCard* card : {m_today, m_week, m_average})
        cards->addWidget(card, 1);
    layout->addLayout(cards);

    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    auto* sectionHeading = new QLabel(QStringLiteral("Last 14 days"), this);
    sectionHeading->setTextFormat(Qt::PlainText);
    applyTextStyle(sectionHeading, TextStyle::headline);
    section->addWidget(sectionHeading);
    m_chart = new PomodoroBarChart({}, 80, this);
    section->addWidget(m_chart);
    layout->addLayout(section);
    layout->addStretch(1);

    connect(&m_manager, &PomodoroManager::cyclesCompletedTodayChanged, this, &PomodoroDashboardView::refresh);
    connect(&m_manager, &PomodoroManager::cyclesByDateChanged, this, &PomodoroDashboardView::refresh);
    refresh();
}

void PomodoroDashboardView::refresh()
{
    const QList<DayCount> days = lastFourteenDays(m_manager, m_clock.now());
    const qint64 total = weekTotal(days);
    m_today->setValue(QString::number(m_manager.cyclesCompletedToday()));
    m_week->setValue(QString::number(total));
    m_average->setValue(dailyAverageText(total));
    m_chart->setData(days);
}

} // namespace tessarine::widgets::trackers
