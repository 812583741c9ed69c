#include "widgets/trackers/HabitsDashboardView.h"

#include "platform/symbols/SymbolMap.h"
#include "strip/ElidedLabel.h"
#include "widgets/trackers/StatCard.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackerTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::trackers {

namespace {

// 80 x 8: a faint track and the accent part as wide as the rate.
class TrendBar : public QWidget {
public:
    TrendBar(double rate, QWidget* parent) : QWidget(parent), m_rate(rate)
    {
        setObjectName(QStringLiteral("habitTrendBar"));
        setFixedSize(80, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = palette().color(QPalette::WindowText);
        track.setAlphaF(0.1);
        QPainterPath trackPath;
        trackPath.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(trackPath, track);
        if (m_rate <= 0)
            return;
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.6);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, width() * std::min(m_rate, 1.0), height()), 4, 4);
        painter.fillPath(fill, accent);
    }

private:
    double m_rate;
};

} // namespace

QStringList lastFourteenDayKeys(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    QStringList keys;
    for (int n = 13; n >= 0; --n)
        keys.append(dayKey(local.addDays(-n).date()));
    return keys;
}

double habitCompletionRate(const QStringList& done, const QStringList& dates)
{
    if (dates.isEmpty())
        return 0;
    const QSet<QString> doneSet(done.cbegin(), done.cend());
    QSet<QString> counted;
    for (const QString& date : dates) {
        if (doneSet.contains(date))
            counted.insert(date);
    }
    return double(counted.size()) / double(dates.size());
}

QString habitPercentText(double rate)
{
    return QString::number(qint64(rate * 100.0)) + QLatin1Char('%');
}

HabitTrendRow::HabitTrendRow(const Habit& habit, double rate, QWidget* parent) : QWidget(parent), m_rate(rate)
{
    setObjectName(QStringLiteral("habitTrendRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(24);
    icon->setAlignment(Qt::AlignCenter);
    const int side = QFontMetrics(textStyleFont(TextStyle::subheadline)).height();
    icon->setPixmap(platform::symbolPixmap(habit.icon, side, shadeColor(palette(), Shade::secondary), devicePixelRatioF()));
    auto* name = new strip::ElidedLabel(habit.name, 1, this);
    name->setObjectName(QStringLiteral("habitName"));
    m_percent = new QLabel(habitPercentText(rate), this);
    m_percent->setObjectName(QStringLiteral("habitPercent"));
    applyTextStyle(m_percent, TextStyle::subheadline, QFont::Normal, Shade::secondary);
    layout->addWidget(icon);
    layout->addWidget(name, 1);
    layout->addWidget(m_percent);
    layout->addWidget(new TrendBar(rate, this));
}

HabitsDashboardView::HabitsDashboardView(HabitManager& manager, QWidget* parent) : QWidget(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("habitsDashboard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto* heading = new QLabel(QStringLiteral("Habits Progress"), this);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, TextStyle::title2, QFont::DemiBold);
    layout->addWidget(heading);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    m_today = new StatCard(QStringLiteral("Today"), QString(), QStringLiteral("habits done"), this);
    m_streak = new StatCard(QStringLiteral("Streak"), QString(), QStringLiteral("days"), this);
    cards->addWidget(m_today, 1);
    cards->addWidget(m_streak, 1);
    layout->addLayout(cards);
    m_groupHeading = new QLabel(QStringLiteral("Per-habit completion (last 14 days)"), this);
    m_groupHeading->setTextFormat(Qt::PlainText);
    applyTextStyle(m_groupHeading, TextStyle::headline, QFont::DemiBold);
    layout->addWidget(m_groupHeading);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(20);
    layout->addLayout(m_rowsLayout);
    layout->addStretch(1);
    connect(&m_manager, &HabitManager::habitsChanged, this, &HabitsDashboardView::refresh);
    connect(&m_manager, &HabitManager::completionsChanged, this, &HabitsDashboardView::refresh);
    refresh();
}

void HabitsDashboardView::refresh()
{
    const QList<Habit> habits = m_manager.habits();
    m_today->setValue(QStringLiteral("%1/%2").arg(m_manager.completedTodayCount()).arg(habits.size()));
    m_streak->setValue(QString::number(m_manager.currentStreak()));
    for (HabitTrendRow* row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_groupHeading->setVisible(!habits.isEmpty());
    const QStringList dates = lastFourteenDayKeys(m_manager.clock().now());
    const HabitCompletions completions = m_manager.completions();
    for (const Habit& habit : habits) {
        auto* row = new HabitTrendRow(habit, habitCompletionRate(completions.value(habit.id), dates), this);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace tessarine::widgets::trackers
