/*
 * Paints one rounded bar per day with its date underneath, with no child widgets. barRects()
 * derives the geometry from the data, the widget's size and the font on each call, and
 * paintEvent() draws from those rectangles, placing each label by its bar. Since nothing is
 * cached, setData() merely has to store the list and ask for a repaint.
 */
#include "widgets/trackers/PomodoroBarChart.h"

#include "platform/clock/Clock.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackerStyle.h"
#include "widgets/trackers/TrackerTime.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::trackers {

namespace {

constexpr double kColumnSpacing = 6;
constexpr double kBarLabelSpacing = 4;

} // namespace

PomodoroBarChart::PomodoroBarChart(const QList<DayCount>& data, double maxBarHeight, QWidget* parent)
    : QWidget(parent), m_data(data), m_maxBarHeight(maxBarHeight)
{
    setObjectName(QStringLiteral("pomodoroBarChart"));
    // The extra 24 leaves room below the tallest bar for the gap and the date; a bar height of 80
    // gives a widget 104 high.
    setFixedHeight(int(std::ceil(maxBarHeight + 24)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Label height and bar positions are measured with this font, so changing it also shifts the
    // bars.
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
    // Never below 1, so barHeight() does not divide by zero when the counts are all 0.
    return largest < 2 ? 1.0 : static_cast<double>(largest);
}

double PomodoroBarChart::barHeight(qint64 count, double scale, double maxBarHeight)
{
    // With a scale of 6 and a maximum of 80, a count of 3 gives 40 and 6 gives 80, while 0 is
    // raised to 4 so the day still shows.
    return std::max(static_cast<double>(count) * maxBarHeight / scale, 4.0);
}

double PomodoroBarChart::columnWidth() const
{
    if (m_data.isEmpty())
        return 0;
    const double n = static_cast<double>(m_data.size());
    // n bars have n - 1 gaps: 14 days in a width of 358 leave (358 - 78) / 14 = 20 each. If the
    // gaps alone exceed the width, the result is 0 rather than negative.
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
    // Bars stand on this common line and grow upwards, so a rectangle's top is the line minus its
    // height.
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

QString PomodoroBarChart::paintedText() const
{
    QStringList days;
    for (const DayCount& day : m_data)
        days.append(day.date.date().toString(QStringLiteral("M/d")) + QStringLiteral(": ")
                    + QString::number(day.count));
    // Reads like "3/7: 2, 3/8: 0", and is empty when there is no data.
    return days.join(QStringLiteral(", "));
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
        // The label is as wide as its bar, so a date too long for a narrow column is shortened
        // with an ellipsis.
        const QRectF label(bars.at(i).left(), height() - labelHeight(), bars.at(i).width(), labelHeight());
        const QString text =
            metrics.elidedText(m_data.at(i).date.date().toString(QStringLiteral("M/d")), Qt::ElideRight, label.width());
        painter.setPen(labelColor);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroBarChart.cpp"
