/*
 * Lays out emojis in fixed columns, paints them from ready-made pictures and reports clicks.
 * paintEvent() looks up each cell in view in a cache shared by all grids and passes the ids it
 * lacks to prepareCells(). That draws them on a worker, stores them back on the GUI thread and
 * asks for another paint, which then finds them. m_preparing keeps repeated paints from ordering
 * the same id twice. Painting and hit testing both rely on cellRect(), so a click lands on what is
 * drawn.
 */
#include "widgets/desk/EmojiGrid.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiSettings.h"

#include "platform/work/WorkerPool.h"

#include <QCache>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tessarine::widgets::desk {

namespace {

// Every grid's drawn cells, GUI thread only; the cost is in KiB, about the whole catalogue at scale 2.
QCache<QString, QImage>& drawnCells()
{
    static QCache<QString, QImage> cells(24 * 1024);
    return cells;
}

// Everything that changes the picture is in the key, so a new text colour or screen scale misses
// the old pictures and draws new ones.
QString cellKey(const QString& id, const QFont& font, const QColor& ink, qreal ratio)
{
    return id + u'|' + QString::number(font.pixelSize()) + u'|' + QString::number(ratio) + u'|'
           + QString::number(ink.rgba(), 16);
}

// One cell as the grid used to draw it straight onto itself: the emoji centred in its square.
QImage drawCell(const QString& id, const QFont& font, const QColor& ink, qreal ratio)
{
    // Rounding up keeps the whole cell at fractional scales: at 1.1, 28 becomes 30.8 and the side
    // 31 device pixels.
    const int side = int(std::ceil(EmojiGrid::kCell * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The ratio is set before the painter opens, so drawing below uses the 28-unit square and not
    // device pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, EmojiGrid::kCell, EmojiGrid::kCell), Qt::AlignCenter, id);
    return image;
}

} // namespace

EmojiGrid::EmojiGrid(std::function<void(const QString&)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("emojiGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

void EmojiGrid::setEntries(QList<EmojiWithName> entries)
{
    m_entries = std::move(entries);
    updateGeometry();
    update();
}

int EmojiGrid::rowCount() const
{
    // Division rounded up: 23 entries give 32 / 10 = 3 rows, and none give 0.
    return int((m_entries.size() + kColumns - 1) / kColumns);
}

int EmojiGrid::heightForWidth(int) const
{
    const int rows = rowCount();
    // Three rows take 3 * 28 + 2 * 4 = 92. Zero rows need their own case, since the formula would
    // give -4.
    return rows == 0 ? 0 : rows * kCell + (rows - 1) * kSpacing;
}

QSize EmojiGrid::sizeHint() const
{
    return {kListWidth - 2 * kInset, heightForWidth(kListWidth - 2 * kInset)};
}

qreal EmojiGrid::columnWidth() const
{
    // At a width of 304 this is (304 - 36) / 10 = 26.8. The floor of 10 keeps the width positive
    // in a very narrow widget, as indexAt() divides by it.
    return std::max<qreal>(10, (width() - (kColumns - 1) * kSpacing) / qreal(kColumns));
}

QRect EmojiGrid::cellRect(qsizetype index) const
{
    const int row = int(index / kColumns);
    const int column = int(index % kColumns);
    const qreal columnLeft = column * (columnWidth() + kSpacing);
    const qreal centre = columnLeft + columnWidth() / 2.0;
    // At width 304, index 13 is row 1, column 3: its column starts at 92.4 and is centred on
    // 105.8, so the cell's corner is (92, 32).
    return QRect(int(std::lround(centre - kCell / 2.0)), row * (kCell + kSpacing), kCell, kCell);
}

qsizetype EmojiGrid::indexAt(const QPoint& point) const
{
    // Integer division rounds towards zero, so a point just above the grid would otherwise count
    // as row 0.
    if (point.y() < 0 || point.x() < 0)
        return -1;
    const int row = point.y() / (kCell + kSpacing);
    const int column = std::min(kColumns - 1, int(point.x() / (columnWidth() + kSpacing)));
    const qsizetype index = qsizetype(row) * kColumns + column;
    // The division also assigns the gaps to a cell, so the real square decides. At width 304,
    // (100, 40) gives 13, but (100, 62) lies below that cell and gives -1.
    if (index >= m_entries.size() || !cellRect(index).contains(point))
        return -1;
    return index;
}

void EmojiGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QFont font = emojiFont(this->font(), kEmojiPixelSize);
    const QColor ink = palette().color(QPalette::WindowText);
    const qreal ratio = devicePixelRatioF();
    QStringList missing;
    // Only the rows in view are drawn; the rest of the catalogue costs nothing while scrolled away.
    const int firstRow = std::max(0, event->rect().top() / (kCell + kSpacing));
    // An empty grid has a last row of -1, so the loop does not run.
    const int lastRow = std::min(rowCount() - 1, event->rect().bottom() / (kCell + kSpacing));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const qsizetype index = qsizetype(row) * kColumns + column;
            if (index >= m_entries.size())
                break;
            const QString& id = m_entries[index].id;
            if (const QImage* cell = drawnCells().object(cellKey(id, font, ink, ratio)))
                painter.drawImage(cellRect(index).topLeft(), *cell);
            else if (!m_preparing.contains(id))
                missing.append(id);
        }
    }
    if (!missing.isEmpty())
        prepareCells(missing, font, ink, ratio);
}

void EmojiGrid::prepareCells(const QStringList& ids, const QFont& font, const QColor& ink, qreal ratio)
{
    // The set holds ids alone, without colour or scale. If those change meanwhile, the paint after
    // this batch misses the new key and orders the cell again.
    for (const QString& id : ids)
        m_preparing.insert(id);
    using Drawn = std::vector<std::pair<QString, QImage>>;
    platform::runInBackground(
        this,
        [ids, font, ink, ratio] {
            Drawn drawn;
            for (const QString& id : ids) {
                if (platform::workersStopping())
                    break;
                drawn.emplace_back(id, drawCell(id, font, ink, ratio));
            }
            return drawn;
        },
        [this, ids, font, ink, ratio](Drawn drawn) {
            for (auto& [id, image] : drawn) {
                // The size is read before the image is moved away. At scale 2 a cell is 56 * 56 *
                // 4 = 12544 bytes and costs 12.
                const int cost = std::max<int>(1, int(image.sizeInBytes() / 1024));
                drawnCells().insert(cellKey(id, font, ink, ratio), new QImage(std::move(image)), cost);
            }
            // This goes through the requested ids, not the drawn ones, so those skipped by an
            // early stop can be ordered again.
            for (const QString& id : ids)
                m_preparing.remove(id);
            update();
        });
}

void EmojiGrid::mousePressEvent(QMouseEvent* event)
{
    // Accepted before the button check, so presses of other buttons do not pass on to the parent
    // either.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype index = indexAt(event->position().toPoint());
    if (index >= 0 && m_onSelect)
        m_onSelect(m_entries[index].id);
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiGrid.cpp"
