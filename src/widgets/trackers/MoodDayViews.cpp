/*
 * Builds three views of the logged moods: a month grid, a week of columns and a history list. The
 * month grid places one self-painting MoodMonthCell for each day, while the week and the history
 * put check-in cells on faint tiles and share the helpers at the top. The views read their data in
 * the constructor and keep no link to it, so changed data needs a new view. A row of columns or
 * cells must be filled before it goes to sidewaysScroll, because that is where its size is fixed.
 */
#include "widgets/trackers/MoodDayViews.h"

#include "platform/symbols/SymbolMap.h"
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

// Stands for an empty day in both the week and the history.
const QString kNone = QStringLiteral("\u2014");

// A widget drawing a rounded rectangle in the text colour at a low opacity behind its children.
class Tile : public QWidget {
public:
    Tile(double radius, double opacity, QWidget* parent) : QWidget(parent), m_radius(radius), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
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

QLabel* text(const QString& value, TextStyle style, Shade shade, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(value, parent);
    // Mood names pass through here, so characters such as < must appear as typed and not be taken
    // for markup.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style, weight, shade);
    return label;
}

// A name cut to one line in the given width.
QLabel* oneLine(const QString& name, TextStyle style, int width, QWidget* parent)
{
    auto* label = text(name, style, Shade::primary, parent);
    // Shortened only after text() has styled the label, since the width is measured with the
    // label's own font.
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, width));
    label->setAlignment(Qt::AlignHCenter);
    label->setToolTip(name.toHtmlEscaped());
    return label;
}

// A check-in: its time, the mood's icon and its name on a faint tile.
QWidget* checkInCell(const MoodCheckIn& checkIn, int width, int iconSide, QMargins margins, double radius, TextStyle nameStyle,
                     int spacing, double scale, QWidget* parent)
{
    auto* cell = new Tile(radius, 0.06, parent);
    cell->setObjectName(QStringLiteral("moodCheckInCell"));
    cell->setFixedWidth(width);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    auto* time = text(checkInTimeText(checkIn.timestamp), TextStyle::caption2, Shade::tertiary, cell);
    time->setAlignment(Qt::AlignHCenter);
    layout->addWidget(time);
    layout->addWidget(new MoodIconView(checkIn.mood, QSize(iconSide, iconSide), scale, cell), 0, Qt::AlignHCenter);
    // In the week a cell is 64 wide with side margins of 4, which leaves 56 for the name; in the
    // history 72 less twice 8 also gives 56.
    layout->addWidget(oneLine(checkIn.mood.name, nameStyle, width - margins.left() - margins.right(), cell));
    return cell;
}

// A row that scrolls sideways without bars, exactly as tall as its content.
class SidewaysScroll : public QScrollArea {
public:
    SidewaysScroll(QWidget* content, QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Fixed vertically, so a surrounding layout holds the row at the height given by sizeHint
        // instead of stretching it.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        content->setAutoFillBackground(false);
        // Passes ownership of the content to the scroll area, which is why callers can create
        // their row without a parent.
        setWidget(content);
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        if (content->layout())
            content->layout()->activate();
        // Since the content is not resized with the viewport, this is the step that gives it its
        // full size. Children added later would not be counted.
        content->adjustSize();
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
    // The width may shrink to nothing because the rest can be scrolled to; the height may not, as
    // there is no bar to show that something is hidden below.
    QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }
};

QScrollArea* sidewaysScroll(QWidget* content, QWidget* parent)
{
    return new SidewaysScroll(content, parent);
}

} // namespace

const QStringList& weekdayInitials()
{
    static const QStringList initials = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                                         QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")};
    return initials;
}

QString monthTitle(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("MMMM yyyy"));
}

QString checkInTimeText(const QDateTime& timestamp)
{
    // The date part is dropped after the conversion to local time, so the hour shown is the one on
    // the user's clock.
    return QLocale().toString(timestamp.toLocalTime().time(), QLocale::ShortFormat);
}

// --- Month grid ---------------------------------------------------------------------------------------

MoodMonthCell::MoodMonthCell(int day, std::optional<Mood> mood, bool isToday, QWidget* parent)
    : QWidget(parent), m_day(day), m_mood(std::move(mood)), m_isToday(isToday)
{
    setObjectName(QStringLiteral("moodMonthCell"));
    setMinimumSize(10, 34);
    // A day without a mood gets no tooltip.
    if (m_mood)
        setToolTip(m_mood->name.toHtmlEscaped());
}

// Draws the day number with a 16-pixel disc under it, and for today a ring around the disc. The
// disc holds the mood's image, or its symbol if there is no image, or a faint fill if the day has
// no mood.
void MoodMonthCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The image is scaled down to the small disc, which would look jagged without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = textStyleFont(TextStyle::caption2, m_isToday ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QColor textColor = palette().color(QPalette::WindowText);
    painter.setPen(m_isToday ? textColor : shadeColor(palette(), Shade::secondary));
    // Centres the number, a gap of 2 and the disc as one block. In a cell 36 high with text 12
    // high, top is (36 - 12 - 2 - 16) / 2 = 3 and the disc starts at 17. A cell too low for the
    // block starts at 0, so the number is not pushed above the edge.
    const int top = std::max(0, (height() - metrics.height() - 2 - 16) / 2);
    painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignHCenter, QLocale().toString(m_day));
    // Dividing by 2.0 keeps half pixels, so the disc stays centred in odd widths: 29 wide puts it
    // at 6.5.
    const QRectF disc((width() - 16) / 2.0, top + metrics.height() + 2, 16, 16);
    QPainterPath circle;
    circle.addEllipse(disc);
    if (m_mood) {
        // The clip cuts the picture to a circle. It has to be undone by restore before the ring is
        // drawn, because the ring lies outside the disc and would be clipped away.
        painter.save();
        painter.setClipPath(circle);
        const QImage image = moodImage(*m_mood);
        if (!image.isNull()) {
            painter.drawImage(disc, image);
        } else {
            // The source is the pixmap's whole rectangle in its own pixels, so the symbol fills
            // the disc whatever pixel ratio it was made for.
            const QPixmap symbol = platform::symbolPixmap(moodSymbolName(*m_mood), 16, textColor, devicePixelRatioF());
            painter.drawPixmap(disc, symbol, symbol.rect());
        }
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
        // The disc has a radius of 8. A pen 2 wide on a radius of 9 covers 8 to 10, so the ring
        // begins where the disc ends.
        painter.drawEllipse(disc.center(), 9.0, 9.0);
    }
}

// Reads the statistics only while building; the reference is not kept, so they need not outlive
// the grid.
MoodMonthGridView::MoodMonthGridView(const MoodStatistics& statistics, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moodMonthGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = text(monthTitle(statistics.now().date()), TextStyle::subheadline, Shade::secondary, this);
    title->setObjectName(QStringLiteral("moodMonthTitle"));
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    for (int column = 0; column < 7; ++column) {
        auto* initial = text(weekdayInitials().at(column), TextStyle::caption2, Shade::tertiary, this);
        initial->setAlignment(Qt::AlignHCenter);
        grid->addWidget(initial, 0, column);
        // Equal stretch shares the spare width evenly among the seven weekdays.
        grid->setColumnStretch(column, 1);
    }
    const QList<MoodGridDay> places = statistics.monthDays();
    // Places run week by week from Sunday, below the initials in row 0. Place 9 goes to row 1 + 9
    // / 7 = 2 and column 9 % 7 = 2, a Tuesday.
    for (int i = 0; i < places.size(); ++i) {
        const MoodGridDay& place = places.at(i);
        // A place without a day adds no widget but still counts in i, which keeps the days after
        // it under the right weekday.
        if (!place.day)
            continue;
        grid->addWidget(new MoodMonthCell(*place.day, place.mood, place.isToday, this), 1 + i / 7, i % 7);
    }
    layout->addLayout(grid);
}

// --- Week ---------------------------------------------------------------------------------------------

MoodWeekView::MoodWeekView(const QList<MoodDay>& days, double scale, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moodWeekView"));
    // Has no parent yet; sidewaysScroll takes it over at the end of the constructor.
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 0, 4, 0);
    rowLayout->setSpacing(12);
    for (const MoodDay& day : days) {
        auto* column = new Tile(10, 0.04, row);
        column->setObjectName(QStringLiteral("moodWeekColumn"));
        // Side margins of 6 leave 68 inside, enough for check-in cells 64 wide.
        column->setFixedWidth(80);
        column->setMinimumHeight(60);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(6, 10, 6, 10);
        layout->setSpacing(8);
        auto* weekday = text(QLocale().toString(day.dateObj.date(), QStringLiteral("ddd")), TextStyle::subheadline,
                             Shade::primary, column, QFont::Medium);
        weekday->setAlignment(Qt::AlignHCenter);
        layout->addWidget(weekday);
        // The weekday name above follows the locale, but this pattern fixes the order as month
        // before day, such as 3/9.
        auto* date = text(day.dateObj.date().toString(QStringLiteral("M/d")), TextStyle::caption2, Shade::secondary, column);
        date->setAlignment(Qt::AlignHCenter);
        layout->addWidget(date);
        if (day.entries.isEmpty()) {
            auto* none = text(kNone, TextStyle::caption, Shade::tertiary, column);
            none->setAlignment(Qt::AlignCenter);
            none->setMinimumSize(64 - 12, 40);
            layout->addWidget(none);
        } else {
            for (const MoodCheckIn& checkIn : day.entries)
                layout->addWidget(checkInCell(checkIn, 64, 24, QMargins(4, 6, 4, 6), 6, TextStyle::caption2, 4, scale, column),
                                  0, Qt::AlignHCenter);
        }
        // Takes up spare height, so that the entries of a short column stay at its top.
        layout->addStretch(1);
        // Aligned to the top, a column keeps its own height instead of growing to match the
        // tallest one.
        rowLayout->addWidget(column, 0, Qt::AlignTop);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes last because the scroll area measures the row at once, and the columns have to be in
    // it by then.
    layout->addWidget(sidewaysScroll(row, this));
}

// --- History ------------------------------------------------------------------------------------------

MoodHistoryList::MoodHistoryList(const QList<MoodDay>& days, double scale, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moodHistoryList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The rows keep the order of the list passed in; nothing is sorted here, so the caller decides
    // which day comes first.
    for (const MoodDay& day : days) {
        auto* dayRow = new Tile(8, 0.03, this);
        dayRow->setObjectName(QStringLiteral("moodHistoryRow"));
        auto* rowLayout = new QVBoxLayout(dayRow);
        rowLayout->setContentsMargins(8, 6, 8, 6);
        rowLayout->setSpacing(6);
        auto* title = text(formatDayKeyAsMediumDate(day.date), TextStyle::subheadline, Shade::secondary, dayRow, QFont::Medium);
        title->setObjectName(QStringLiteral("moodHistoryTitle"));
        rowLayout->addWidget(title);
        if (day.entries.isEmpty()) {
            auto* none = text(kNone, TextStyle::subheadline, Shade::tertiary, dayRow);
            // The same indent of 8 as the cells' left margin, so the dash lines up with where a
            // check-in would start.
            none->setContentsMargins(8, 0, 0, 0);
            rowLayout->addWidget(none);
        } else {
            auto* cells = new QWidget;
            auto* cellsLayout = new QHBoxLayout(cells);
            cellsLayout->setContentsMargins(8, 0, 4, 0);
            cellsLayout->setSpacing(12);
            for (const MoodCheckIn& checkIn : day.entries)
                cellsLayout->addWidget(checkInCell(checkIn, 72, 28, QMargins(8, 10, 8, 10), 8, TextStyle::caption, 6, scale, cells),
                                       0, Qt::AlignTop);
            // The cells are all in place by now, so the row gets its height from the tallest of
            // them. Each day scrolls on its own.
            rowLayout->addWidget(sidewaysScroll(cells, dayRow));
        }
        layout->addWidget(dayRow);
    }
}

} // namespace tessarine::widgets::trackers
