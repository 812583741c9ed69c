/*
 * Shows one habit's trend as a widget of its own: symbol, name, percentage and bar in a horizontal
 * layout. The rate is given once, at construction, and goes both to the percentage label and to
 * the bar, which paints itself. Another rate needs another row, since nothing here changes it
 * later.
 */
#include "widgets/trackers/HabitTrendRow.h"

#include "platform/symbols/SymbolMap.h"
#include "strip/ElidedLabel.h"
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
        // The colours are read from the palette at each paint, so the bar follows a change of
        // palette.
        QColor track = palette().color(QPalette::WindowText);
        track.setAlphaF(0.1);
        QPainterPath trackPath;
        trackPath.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(trackPath, track);
        // Nothing done leaves only the track.
        if (m_rate <= 0)
            return;
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.6);
        QPainterPath fill;
        // Limited to the widget's width: a rate of 0.25 fills 20 of the 80 pixels, and anything
        // above 1 fills them all.
        fill.addRoundedRect(QRectF(0, 0, width() * std::min(m_rate, 1.0), height()), 4, 4);
        painter.fillPath(fill, accent);
    }

private:
    double m_rate;
};

} // namespace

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
    icon->setObjectName(QStringLiteral("habitIcon"));
    const int side = QFontMetrics(textStyleFont(TextStyle::subheadline)).height();
    // The lambda runs again at a later switch of look, when the habit passed in may be gone, so it
    // holds its own copy of the symbol's name. The colour and pixel ratio are asked for afresh
    // each time.
    drawInEveryLook(icon, [icon, symbol = habit.icon, side] {
        icon->setPixmap(platform::symbolPixmap(symbol, side, shadeColor(icon->palette(), Shade::secondary),
                                               icon->devicePixelRatioF()));
    });
    auto* name = new strip::ElidedLabel(habit.name, 1, this);
    name->setObjectName(QStringLiteral("habitName"));
    m_percent = new QLabel(habitPercentText(rate), this);
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setObjectName(QStringLiteral("habitPercent"));
    applyTextStyle(m_percent, TextStyle::subheadline, QFont::Normal, Shade::secondary);
    layout->addWidget(icon);
    // The only item with a stretch: the name takes the spare width, which pushes the percentage
    // and the bar to the right edge.
    layout->addWidget(name, 1);
    layout->addWidget(m_percent);
    layout->addWidget(new TrendBar(rate, this));
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitTrendRow.cpp"
