/*
 * Paints one day as a centred column: the number, a 16 pixel disc 2 pixels below it, and for today
 * a ring round the disc. The constructor fixes the day, mood and today flag, so a changed day
 * needs a new cell, and paintEvent() works out the picture from them on each repaint. Pictures
 * that are still loading are covered by a later repaint, asked for in the constructor for custom
 * pictures and in paintEvent() for asset icons.
 */
#include "widgets/trackers/MoodMonthCell.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "strip/PictureCache.h"
#include "widgets/trackers/MoodDayParts.h"
#include "widgets/trackers/MoodIconView.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

MoodMonthCell::MoodMonthCell(int day, std::optional<Mood> mood, bool isToday, QWidget* parent)
    : QWidget(parent), m_day(day), m_mood(std::move(mood)), m_isToday(isToday)
{
    setObjectName(QStringLiteral("moodMonthCell"));
    setMinimumSize(10, 34);
    if (m_mood)
        setToolTip(platform::plainToolTip(m_mood->name));
    if (m_mood && m_mood->customIconPath)
        strip::repaintWhenPicturesArrive(this);
}

void MoodMonthCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = textStyleFont(TextStyle::caption2, m_isToday ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QColor textColor = palette().color(QPalette::WindowText);
    painter.setPen(m_isToday ? textColor : shadeColor(palette(), Shade::secondary));
    // Centres number, gap and disc as one block: at height 36 with a 13 pixel line, top is (36 -
    // 13 - 2 - 16) / 2 = 2 and the disc starts at 17. A cell too short for the block starts at 0,
    // so the number is not pushed off the top.
    const int top = std::max(0, (height() - metrics.height() - 2 - 16) / 2);
    painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignHCenter, QLocale().toString(m_day));
    const QRectF disc((width() - 16) / 2.0, top + metrics.height() + 2, 16, 16);
    QPainterPath circle;
    circle.addEllipse(disc);
    if (m_mood) {
        painter.save();
        painter.setClipPath(circle);
        bool loading = false;
        const QImage image = moodImage(*m_mood, &loading);
        if (!image.isNull()) {
            // An asset icon still loading leaves the disc empty until the repaint; other moods
            // without an image get their symbol.
            painter.drawImage(disc, image);
        } else if (loading && MoodManager::moodAssetIconNames().contains(m_mood->icon)) {
            platform::SymbolRenderings::shared().updateWhenDrawn(this);
        } else {
            const QPixmap symbol =
                platform::paintedSymbol(this, moodSymbolName(*m_mood), 16, textColor, devicePixelRatioF());
            painter.drawPixmap(disc, symbol, symbol.rect());
        }
        // Drops the circular clip, which would otherwise cut away the ring drawn outside the disc.
        painter.restore();
    } else {
        QColor faint = textColor;
        faint.setAlphaF(0.08);
        painter.fillPath(circle, faint);
    }
    if (m_isToday) {
        // The ring lies just outside the disc, in the day number's colour.
        painter.setPen(QPen(textColor, 2));
        painter.setBrush(Qt::NoBrush);
        // Radius 9 with a 2 pixel pen covers 8 to 10 from the centre, so the ring begins where the
        // disc of radius 8 ends.
        painter.drawEllipse(disc.center(), 9.0, 9.0);
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodMonthCell.cpp"
