#include "widgets/trackers/MoodDashboardView.h"

#include "platform/clock/Clock.h"
#include "platform/symbols/SymbolMap.h"
#include "strip/FlowLayout.h"
#include "widgets/trackers/MoodDayViews.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

namespace {

void paintTile(QWidget* widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = widget->palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), 10, 10);
    painter.fillPath(path, fill);
}

QLabel* makeLabel(const QString& value, TextStyle style, Shade shade, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* text = new QLabel(value, parent);
    text->setTextFormat(Qt::PlainText);
    applyTextStyle(text, style, weight, shade);
    return text;
}

} // namespace

// --- Tiles --------------------------------------------------------------------------------------------

MoodStatRow::MoodStatRow(const QString& labelText, std::optional<Mood> mood, std::optional<QString> weekday, double scale,
                         QWidget* parent)
    : QWidget(parent), m_label(labelText)
{
    setObjectName(QStringLiteral("moodStatRow"));
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(makeLabel(labelText, TextStyle::caption, Shade::secondary, this));
    if (mood) {
        m_value = mood->name;
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new MoodIconView(*mood, QSize(24, 24), scale, this));
        row->addWidget(makeLabel(mood->name, TextStyle::subheadline, Shade::primary, this, QFont::Medium), 1);
        layout->addLayout(row);
    } else if (weekday) {
        m_value = *weekday;
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(makeLabel(*weekday, TextStyle::subheadline, Shade::primary, this, QFont::Medium));
        auto* star = new QLabel(this);
        const int side = QFontMetrics(textStyleFont(TextStyle::caption)).height();
        star->setPixmap(platform::symbolPixmap(QStringLiteral("star.fill"), side, QColor(QStringLiteral("#FFCC00")), devicePixelRatioF()));
        row->addWidget(star);
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
}

void MoodStatRow::paintEvent(QPaintEvent*)
{
    paintTile(this);
}

QString MoodDistributionCard::countText(int count, int total)
{
    if (total < 1)
        return QString::number(count);
    return QStringLiteral("%1 (%2%)").arg(count).arg(moodPercentage(count, total));
}

MoodDistributionCard::MoodDistributionCard(const Mood& mood, int count, int total, double scale, QWidget* parent)
    : QWidget(parent), m_text(countText(count, total))
{
    setObjectName(QStringLiteral("moodDistributionCard"));
    setFixedWidth(120);
    setMinimumHeight(60);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(new MoodIconView(mood, QSize(32, 32), scale, this), 0, Qt::AlignHCenter);
    auto* name = makeLabel(mood.name, TextStyle::caption, Shade::primary, this);
    name->setAlignment(Qt::AlignHCenter);
    name->setText(name->fontMetrics().elidedText(mood.name, Qt::ElideRight, 96));
    layout->addWidget(name);
    auto* figures = makeLabel(m_text, TextStyle::caption2, Shade::secondary, this);
    figures->setObjectName(QStringLiteral("moodDistributionCount"));
    figures->setAlignment(Qt::AlignHCenter);
    layout->addWidget(figures);
}

void MoodDistributionCard::paintEvent(QPaintEvent*)
{
    paintTile(this);
}

// --- MoodDashboardView --------------------------------------------------------------------------------

MoodDashboardView::MoodDashboardView(MoodManager& manager, std::function<double()> menuBarScale, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_scale(std::move(menuBarScale))
{
    setObjectName(QStringLiteral("moodDashboard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_manager, &MoodManager::moodsChanged, this, &MoodDashboardView::refresh);
    connect(&m_manager, &MoodManager::moodEntriesChanged, this, &MoodDashboardView::refresh);
    refresh();
}

void MoodDashboardView::refresh()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    const double scale = m_scale ? m_scale() : 1.0;
    const MoodStatistics statistics(m_manager, m_manager.clock().now());
    const int total = statistics.totalCheckIns();

    m_content = new QWidget(this);
    auto* page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);
    auto* heading = makeLabel(QStringLiteral("Mood Trends"), TextStyle::title2, Shade::primary, m_content, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    page->addWidget(heading);

    if (total >= 1) {
        auto* stats = new QHBoxLayout;
        stats->setSpacing(16);
        if (const auto common = statistics.mostCommonMood())
            stats->addWidget(new MoodStatRow(QStringLiteral("Most common mood"), common, std::nullopt, scale, m_content), 1);
        if (const auto best = statistics.bestDay())
            stats->addWidget(new MoodStatRow(QStringLiteral("Best day"), std::nullopt, best->second, scale, m_content), 1);
        if (const auto average = statistics.averageMood())
            stats->addWidget(new MoodStatRow(QStringLiteral("Average mood"), average, std::nullopt, scale, m_content), 1);
        page->addLayout(stats);
    }

    page->addWidget(makeLabel(QStringLiteral("Week"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    page->addWidget(new MoodWeekView(statistics.days(MoodStatistics::kWeekDays), scale, m_content));

    auto* fortnightHeader = new QHBoxLayout;
    fortnightHeader->addWidget(makeLabel(QStringLiteral("Fortnight"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    fortnightHeader->addStretch(1);
    if (total >= 1) {
        auto* count = makeLabel(QString::number(total) + QStringLiteral(" mood check-ins"), TextStyle::caption, Shade::secondary, m_content);
        count->setObjectName(QStringLiteral("moodCheckInTotal"));
        fortnightHeader->addWidget(count);
    }
    page->addLayout(fortnightHeader);
    const QList<MoodDistributionPair> distribution = statistics.moodDistribution();
    if (distribution.isEmpty()) {
        auto* empty = makeLabel(QStringLiteral("No mood data in the last 14 days"), TextStyle::subheadline, Shade::secondary, m_content);
        empty->setObjectName(QStringLiteral("moodNoData"));
        empty->setContentsMargins(0, 8, 0, 8);
        page->addWidget(empty);
    } else {
        auto* flow = new strip::FlowLayout(12);
        for (const MoodDistributionPair& pair : distribution)
            flow->addWidget(new MoodDistributionCard(pair.mood, pair.count, total, scale, m_content));
        page->addLayout(flow);
    }

    page->addWidget(makeLabel(QStringLiteral("Month"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    page->addWidget(new MoodMonthGridView(statistics, m_content));

    page->addWidget(makeLabel(QStringLiteral("History"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    page->addWidget(makeLabel(QStringLiteral("Check-ins from the last 30 days, newest first."), TextStyle::caption, Shade::secondary, m_content));
    page->addWidget(new MoodHistoryList(statistics.days(MoodStatistics::kHistoryDays), scale, m_content));
    page->addStretch(1);
    m_layout->addWidget(m_content);
}

} // namespace tessarine::widgets::trackers
