/*
 * Builds a tile with a caption over one value, either a mood or a weekday, and keeps the value's
 * text for valueText(). Everything is laid out once in the constructor; painting adds only the
 * tile behind the child widgets.
 */
#include "widgets/trackers/MoodStatRow.h"

#include "platform/clock/Clock.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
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

MoodStatRow::MoodStatRow(const QString& labelText, std::optional<Mood> mood, std::optional<QString> weekday,
                         double scale, QWidget* parent)
    : QWidget(parent), m_label(labelText)
{
    setObjectName(QStringLiteral("moodStatRow"));
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(moodText(labelText, TextStyle::caption, Shade::secondary, this));
    // A mood wins when both values are given. With neither, the tile shows its label alone and
    // valueText() stays empty.
    if (mood) {
        m_value = mood->name;
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new MoodIconView(*mood, QSize(24, 24), scale, this));
        row->addWidget(moodText(mood->name, TextStyle::subheadline, Shade::primary, this, QFont::Medium), 1);
        layout->addLayout(row);
    } else if (weekday) {
        m_value = *weekday;
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(moodText(*weekday, TextStyle::subheadline, Shade::primary, this, QFont::Medium));
        auto* star = new QLabel(this);
        // The star is as tall as a caption line, so it follows the font size.
        const int side = QFontMetrics(textStyleFont(TextStyle::caption)).height();
        platform::setSymbolPixmap(star, QStringLiteral("star.fill"), side, QColor(QStringLiteral("#FFCC00")),
                                  devicePixelRatioF());
        row->addWidget(star);
        // Takes up the spare width, which keeps the star right beside the weekday.
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
}

void MoodStatRow::paintEvent(QPaintEvent*)
{
    // Qt paints a widget before its children, so the labels and icon end up on top of the tile.
    paintMoodTile(this);
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodStatRow.cpp"
