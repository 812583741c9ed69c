/*
 * Shows one mood's icon, name and count text in a narrow card. The constructor builds the text and
 * the labels once, so new figures need a new card; painting only adds the tile behind them.
 */
#include "widgets/trackers/MoodDistributionCard.h"

#include "platform/clock/Clock.h"
#include "platform/symbols/SymbolMap.h"
#include "strip/FlowLayout.h"
#include "widgets/trackers/MoodDayParts.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

QString MoodDistributionCard::countText(int count, int total)
{
    // Without a total there is nothing to take a share of, so the count stands alone: 2 of 0 gives
    // "2".
    if (total < 1)
        return QString::number(count);
    // The last % has no digit after it, so arg leaves it in place as the percent sign.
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
    auto* name = moodText(mood.name, TextStyle::caption, Shade::primary, this);
    name->setAlignment(Qt::AlignHCenter);
    // The card is 120 wide with margins of 12 on both sides, which leaves 96 for the name.
    name->setText(name->fontMetrics().elidedText(mood.name, Qt::ElideRight, 96));
    layout->addWidget(name);
    auto* figures = moodText(m_text, TextStyle::caption2, Shade::secondary, this);
    figures->setObjectName(QStringLiteral("moodDistributionCount"));
    figures->setAlignment(Qt::AlignHCenter);
    layout->addWidget(figures);
}

void MoodDistributionCard::paintEvent(QPaintEvent*)
{
    paintMoodTile(this);
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodDistributionCard.cpp"
