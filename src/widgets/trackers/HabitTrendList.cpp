/*
 * Draws all the habits' trends in a single list view. setTrends() hands the lines to a model keyed
 * by habit id, habitTrendData() answers the view's and the delegate's questions about each, and
 * the delegate paints symbol, name, percentage and bar. The list does not scroll itself:
 * fitHeight() makes it as tall as its lines, counting on each having the height that the
 * delegate's sizeHint() gives.
 */
#include "widgets/trackers/HabitTrendList.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/TextRowList.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessarine::widgets::trackers {

namespace {

constexpr int kTrendPaddingY = 4;
constexpr int kTrendSpacing = 12;
constexpr int kTrendIconWidth = 24;
constexpr QSize kTrendBarSize(80, 8);

// What the model answers for a line. UserRole is the symbol and UserRole + 1 the rate;
// HabitTrendDelegate::paint() reads them by these numbers, so both places must change together.
QVariant habitTrendData(const HabitTrend& trend, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return trend.habit.name;
    case Qt::AccessibleTextRole:
        // One arg() call fills both places at once, so a habit name that itself contains "%2" is
        // left as it is.
        return QStringLiteral("%1, %2").arg(trend.habit.name, habitPercentText(trend.rate));
    case Qt::UserRole:
        return trend.habit.icon;
    case Qt::UserRole + 1:
        return trend.rate;
    default:
        return {};
    }
}

// A faint track and the accent part as wide as the rate.
void paintTrendBar(QPainter& painter, const QRect& bar, double rate, const QPalette& palette)
{
    QColor track = palette.color(QPalette::WindowText);
    track.setAlphaF(0.1f);
    QPainterPath trackPath;
    trackPath.addRoundedRect(QRectF(bar), 4, 4);
    painter.fillPath(trackPath, track);
    // A rate of 0 or below leaves the bare track.
    if (rate <= 0)
        return;
    QColor accent = palette.color(QPalette::Highlight);
    accent.setAlphaF(0.6f);
    QPainterPath fill;
    // The fill stops at the track's end: on a bar 80 wide a rate of 0.5 fills 40, and 1.5 fills 80
    // and no more.
    fill.addRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * std::min(rate, 1.0), bar.height()), 4, 4);
    painter.fillPath(fill, accent);
}

} // namespace

QString habitPercentText(double rate)
{
    // The cast cuts the fraction off: 0.925 gives "92%" and 0.999 gives "99%", so "100%" means
    // nothing was missed. The bar's limit does not apply here: 1.5 reads "150%".
    return QString::number(qint64(rate * 100.0)) + QLatin1Char('%');
}

int HabitTrendDelegate::rowHeight()
{
    // A line of text takes its font's line spacing, as the labels beside the dashboard's cards do.
    return QFontMetrics(textStyleFont(TextStyle::subheadline)).lineSpacing() + 2 * kTrendPaddingY;
}

QSize HabitTrendDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Only the height counts, as paint() takes its width from option.rect. With a line spacing of
    // 16 the line is 24 high and the item 44.
    return {0, rowHeight() + kRowGap};
}

void HabitTrendDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The content sits at the top of the item, inside its padding; the gap that sizeHint() added
    // stays empty below it.
    const QRect row(option.rect.left(), option.rect.top() + kTrendPaddingY, option.rect.width(),
                    rowHeight() - 2 * kTrendPaddingY);
    const double rate = index.data(Qt::UserRole + 1).toDouble();
    const QFont font = textStyleFont(TextStyle::subheadline);
    const QFontMetrics metrics(font);
    // The view uses the same painter for its other lines, so the font, pen and hint set here must
    // be undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const int side = metrics.height();
    const QColor secondary = shadeColor(option.palette, Shade::secondary);
    const QPixmap icon = platform::paintedSymbol(*painter, index.data(Qt::UserRole).toString(), side, secondary);
    painter->drawPixmap(QPoint(row.left() + (kTrendIconWidth - side) / 2, row.top() + (row.height() - side) / 2), icon);

    // Laid out from the right: bar, percentage, then the name in what is left. QRect::right() is
    // the last pixel inside, hence the + 1: a row from 0 and 300 wide has right() 299, and the bar
    // starts at 220.
    const QRect bar(row.right() - kTrendBarSize.width() + 1, row.top() + (row.height() - kTrendBarSize.height()) / 2,
                    kTrendBarSize.width(), kTrendBarSize.height());
    paintTrendBar(*painter, bar, rate, option.palette);

    painter->setFont(font);
    const QString percent = habitPercentText(rate);
    const int percentWidth = metrics.horizontalAdvance(percent);
    const QRect percentArea(bar.left() - kTrendSpacing - percentWidth, row.top(), percentWidth, row.height());
    painter->setPen(secondary);
    painter->drawText(percentArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, percent);

    const int nameLeft = row.left() + kTrendIconWidth + kTrendSpacing;
    // In that row a percentage 30 wide starts at 178, and the name gets 36 up to 166, a width of
    // 130. A row too narrow gives 0, not a negative width.
    const QRect nameArea(nameLeft, row.top(), std::max(0, percentArea.left() - kTrendSpacing - nameLeft), row.height());
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(
        nameArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        strip::rowLineText(index.data(Qt::DisplayRole).toString(), metrics, Qt::ElideRight, nameArea.width()));
    painter->restore();
}

HabitTrendList::HabitTrendList(QWidget* parent)
    : strip::HoverKeptView<QListView>(parent)
    , m_model(new strip::KeyedListModel<HabitTrend>([](const HabitTrend& trend) { return trend.habit.id.toString(); },
                                                    &habitTrendData, this))
{
    setObjectName(QStringLiteral("habitTrends"));
    setModel(m_model);
    // The view does not take ownership of its delegate, so the list is made its parent.
    setItemDelegate(new HabitTrendDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strip::makeListAsTallAsItsRows(*this, [this] { fitHeight(); });
}

void HabitTrendList::setTrends(const QList<HabitTrend>& trends)
{
    m_model->setItems(trends);
}

void HabitTrendList::fitHeight()
{
    // Lines are all one height, so the list's height is counted, never measured line by line; the
    // last line has no gap below it.
    const qint64 count = trends().size();
    // Counted in 64 bits and clamped before the cast to int. Three lines of 24 give 3 * 44 - 20 =
    // 112; no lines give -20, which becomes 0, and the list is hidden.
    const qint64 height =
        count * (HabitTrendDelegate::rowHeight() + HabitTrendDelegate::kRowGap) - HabitTrendDelegate::kRowGap;
    setFixedHeight(int(std::clamp<qint64>(height, 0, QWIDGETSIZE_MAX)));
    setVisible(count > 0);
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitTrendList.cpp"
