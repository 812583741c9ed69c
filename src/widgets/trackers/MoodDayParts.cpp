/*
 * Builds the pieces that the mood day views are put together from: styled labels, a check-in cell,
 * a rounded tile, a row that scrolls sideways, and date and time strings in the user's locale. A
 * check-in cell stacks a time label, an icon and a shortened name on a Tile, while the scrolling
 * row wraps a content widget that the caller has already filled. Widgets are created under the
 * parent passed in, which then owns them. Tile and SidewaysScroll are known only here, and callers
 * get them as plain QWidget and QScrollArea pointers.
 */
#include "widgets/trackers/MoodDayParts.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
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

namespace {

// A widget drawing a rounded rectangle in the text colour at a low opacity behind its children.
class Tile : public QWidget {
public:
    Tile(double radius, double opacity, QWidget* parent) : QWidget(parent), m_radius(radius), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read from the palette at each paint, so the tile follows a change of colour scheme
        // without being rebuilt.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(m_opacity);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, fill);
    }

private:
    double m_radius;
    double m_opacity;
};

// A row that scrolls sideways without bars, exactly as tall as its content.
class SidewaysScroll : public QScrollArea {
public:
    SidewaysScroll(QWidget* content, QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // Its buttons take the keys, and it scrolls to the one that has them: no silent stop of its own.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        content->setAutoFillBackground(false);
        // The scroll area owns the content from here on, and both size hints below depend on
        // widget() being set.
        setWidget(content);
        // The content keeps its own width instead of being squeezed into the viewport; the part
        // that does not fit is what can be scrolled.
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        // Activating the layout brings its size up to date, so adjustSize measures the children
        // that are already in it.
        if (content->layout())
            content->layout()->activate();
        content->adjustSize();
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
    // A minimum width of 0 lets the row get narrower than its content, while the height stays the
    // content's, so nothing is cut off at the bottom.
    QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }
};

} // namespace

QLabel* moodText(const QString& value, TextStyle style, Shade shade, QWidget* parent, QFont::Weight weight)
{
    auto* label = new QLabel(value, parent);
    // Without this QLabel would guess the format, and a name containing tags could be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style, weight, shade);
    return label;
}

// A name cut to one line in the given width.
QLabel* moodOneLine(const QString& name, TextStyle style, int width, QWidget* parent)
{
    auto* label = moodText(name, style, Shade::primary, parent);
    // The cut is measured with the label's own font, so it has to come after moodText has applied
    // the style. A name that fits is left as it is.
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, width));
    label->setAlignment(Qt::AlignHCenter);
    label->setToolTip(platform::plainToolTip(name));
    return label;
}

// A check-in: its time, the mood's icon and its name on a faint tile.
QWidget* moodCheckInCell(const MoodCheckIn& checkIn, int width, int iconSide, QMargins margins, double radius,
                         TextStyle nameStyle, int spacing, double scale, QWidget* parent)
{
    auto* cell = new Tile(radius, 0.06, parent);
    cell->setObjectName(QStringLiteral("moodCheckInCell"));
    cell->setFixedWidth(width);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    auto* time = moodText(checkInTimeText(checkIn.timestamp), TextStyle::caption2, Shade::tertiary, cell);
    time->setAlignment(Qt::AlignHCenter);
    layout->addWidget(time);
    layout->addWidget(new MoodIconView(checkIn.mood, QSize(iconSide, iconSide), scale, cell), 0, Qt::AlignHCenter);
    // The name may use what the side margins leave: a width of 72 with margins of 8 gives it 56.
    layout->addWidget(moodOneLine(checkIn.mood.name, nameStyle, width - margins.left() - margins.right(), cell));
    return cell;
}

QWidget* moodTile(double radius, double opacity, QWidget* parent)
{
    return new Tile(radius, opacity, parent);
}

void paintMoodTile(QWidget* widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = widget->palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), 10, 10);
    painter.fillPath(path, fill);
}

QScrollArea* moodSidewaysScroll(QWidget* content, QWidget* parent)
{
    return new SidewaysScroll(content, parent);
}

const QStringList& weekdayInitials()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList initials = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"),
                                         QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("F"),
                                         QStringLiteral("S")};
    return initials;
}

QString monthTitle(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("MMMM yyyy"));
}

QString checkInTimeText(const QDateTime& timestamp)
{
    // Converted to local time first: a timestamp of 08:05 UTC reads as 9:05 in a zone one hour
    // ahead.
    return QLocale().toString(timestamp.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace tessarine::widgets::trackers
