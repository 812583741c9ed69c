#include "strip/StripRow.h"

#include "strip/FlowLayout.h"
#include "strip/MagnifiableItem.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripBody.h"
#include "strip/StripItemChrome.h"
#include "strip/SymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessarine::strip {

namespace {

// Entries behind the overflow item wait here, inside the row but outside what it shows. They stay
// shown: a view stops its work when hidden, and that would change what the strip shows again.
constexpr int kOverflowParkingX = -100000;
constexpr double kShelfSpacing = 8;
constexpr double kShelfRowLength = 640;

// The overflow popover's content: the entries that did not fit, in their order. Closing it hands
// them back to the row before it goes.
class StripOverflowShelf : public QWidget {
public:
    StripOverflowShelf(const QList<QWidget*>& entries, std::function<void(QWidget*)> giveBack)
        : m_giveBack(std::move(giveBack))
    {
        setObjectName(QStringLiteral("stripOverflowShelf"));
        // Rows that wrap: the items keep their whole length, however many did not fit on the strip.
        auto* layout = new FlowLayout(kShelfSpacing, this);
        layout->setContentsMargins(8, 6, 8, 6);
        for (QWidget* entry : entries) {
            // Separators mean nothing out of the row; the items are what the shelf is for.
            auto* item = qobject_cast<MagnifiableItem*>(entry);
            if (!item)
                continue;
            // The shelf has room for each item whole: nothing in it is cut down to its icon.
            item->setCollapsed(0);
            layout->addWidget(entry);
            entry->show();
            m_entries.append(entry);
        }
    }
    // As wide as the items in one row, up to a row of a comfortable length, and as high as its rows.
    QSize sizeHint() const override
    {
        auto* flow = static_cast<FlowLayout*>(layout());
        QList<QSizeF> sizes;
        double oneRow = 0;
        for (const QPointer<QWidget>& entry : m_entries) {
            if (!entry)
                continue;
            sizes.append(QSizeF(entry->sizeHint()));
            oneRow += entry->sizeHint().width() + (sizes.size() > 1 ? kShelfSpacing : 0);
        }
        const QMargins margins = flow->contentsMargins();
        const double width = std::min(oneRow, kShelfRowLength);
        const QSizeF inner = FlowLayout::arrange(sizes, width, kShelfSpacing).size;
        return QSize(int(std::ceil(inner.width())) + margins.left() + margins.right(),
                     int(std::ceil(inner.height())) + margins.top() + margins.bottom());
    }

    ~StripOverflowShelf() override
    {
        for (const QPointer<QWidget>& entry : m_entries) {
            if (entry && entry->parentWidget() == this)
                m_giveBack(entry);
        }
    }

private:
    std::function<void(QWidget*)> m_giveBack;
    QList<QPointer<QWidget>> m_entries;
};

// The item that opens the shelf: an item like the others, on the backing they stand on and as big as
// one cut down to its symbol, so that it reads over any desktop and takes a click anywhere on it.
class StripOverflowItem : public SymbolButton {
public:
    explicit StripOverflowItem(QWidget* parent) : SymbolButton(QStringLiteral("ellipsis.circle"), 16, parent) {}

    void configure(QColor fill, double radius, int length)
    {
        m_fill = fill;
        m_radius = radius;
        m_length = length;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return SymbolButton::sizeHint().expandedTo(QSize(m_length, m_length)); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (m_fill.alpha() > 0) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF bounds(rect());
            const double radius = std::min(m_radius, std::min(bounds.width(), bounds.height()) / 2);
            QPainterPath shape;
            shape.addRoundedRect(bounds, radius, radius);
            painter.fillPath(shape, m_fill);
        }
        SymbolButton::paintEvent(event);
    }

private:
    QColor m_fill;
    double m_radius = 0;
    int m_length = 0;
};

} // namespace

StripRow::StripRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stripRow"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_overflowItem = new StripOverflowItem(this);
    m_overflowItem->setObjectName(QStringLiteral("stripOverflowItem"));
    m_overflowItem->setAccessibleName(QStringLiteral("More widgets"));
    m_overflowItem->setAccessibleDescription(QStringLiteral("Shows the widgets that do not fit on the strip"));
    m_overflowItem->setToolTip(QStringLiteral("More widgets"));
    m_overflowItem->hide();
    // The shelf holds the strip's own items, whose backing follows the strip's look: in that look too,
    // so their words stand on it as they do on the strip (a dark shelf would make them light on light).
    m_overflowAnchor =
        new PopoverAnchor(m_overflowItem, PopoverAnchor::Options{QSize(300, 40), false, true,
                                                                 PopoverSizeRange{QSize(60, 30), QSize(1600, 900)}});
    connect(m_overflowItem, &QAbstractButton::clicked, this, [this] { setOverflowOpen(!m_overflowOpen); });
}

StripRow::~StripRow()
{
    // The popover's shelf would hand its entries back to a row that is going.
    m_overflowOpen = false;
    if (m_overflowAnchor)
        m_overflowAnchor->updatePopover(false, {}, {});
}

void StripRow::setOverflowOpen(bool open)
{
    const bool possible = open && m_plan.kept < m_entries.size();
    if (m_overflowOpen == possible && (possible || !m_overflowAnchor->popover()))
        return;
    m_overflowOpen = possible;
    updateOverflowShelf();
}

void StripRow::updateOverflowShelf()
{
    // An open popover takes a new shelf in place: the one it shows may hold entries the row has just
    // taken back, or miss ones that no longer fit.
    m_overflowAnchor->updatePopover(
        m_overflowOpen, [this] { m_overflowOpen = false; },
        [this] {
            // The popover may go after the row (it is deleted later): the shelf then keeps its entries.
            return new StripOverflowShelf(overflowEntries(), [row = QPointer<StripRow>(this)](QWidget* entry) {
                if (row)
                    row->returnOverflowed(entry);
            });
        });
}

void StripRow::returnOverflowed(QWidget* entry)
{
    if (auto* item = qobject_cast<MagnifiableItem*>(entry))
        item->setCollapsed(m_plan.collapsed.value(int(m_entries.indexOf(entry))) ? int(std::lround(26 * m_scale)) : 0);
    entry->setParent(this);
    entry->move(kOverflowParkingX, 0);
    entry->show();
}

QList<QWidget*> StripRow::overflowEntries() const
{
    QList<QWidget*> entries;
    for (int i = std::max(0, m_plan.kept); i < m_entries.size(); ++i) {
        if (m_entries[i])
            entries.append(m_entries[i]);
    }
    return entries;
}

SymbolButton* StripRow::overflowItem() const
{
    return m_plan.kept < m_entries.size() ? m_overflowItem : nullptr;
}

QList<QWidget*> StripRow::keyboardOrder() const
{
    QList<QWidget*> order;
    for (int i = 0; i < std::min(m_plan.kept, int(m_entries.size())); ++i) {
        if (qobject_cast<MagnifiableItem*>(m_entries[i].data()))
            order.append(m_entries[i]);
    }
    if (SymbolButton* more = overflowItem())
        order.append(more);
    return order;
}

QList<QWidget*> StripRow::takeEntries()
{
    // An open shelf stays open: the strip takes its entries back and sets them again whenever anything
    // it shows changes (a module loaded, a player's state, a setting written, the look), many times
    // in the first seconds after start, and closing the shelf each time lost the click that opened
    // it. The entries set next fill it again (fit), or close it when they all fit.
    auto* box = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* layoutItem = box->takeAt(0))
        delete layoutItem;
    QList<QWidget*> entries;
    for (const QPointer<QWidget>& entry : m_entries) {
        if (entry)
            entries.append(entry);
    }
    m_entries.clear();
    m_keptInLayout = -1;
    m_plan = StripFitPlan();
    m_overflowItem->hide();
    return entries;
}

void StripRow::setEntries(const QList<QWidget*>& entries)
{
    takeEntries();
    for (QWidget* entry : entries)
        m_entries.append(entry);
    fit();
}

void StripRow::setAvailableLength(int length)
{
    if (length == m_available)
        return;
    m_available = length;
    fit();
}

void StripRow::fit()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const double s = m_scale;
    const int iconLength = int(std::lround(26 * s));
    StripFitInput input;
    QList<MagnifiableItem*> items;
    for (const QPointer<QWidget>& entry : m_entries) {
        auto* item = qobject_cast<MagnifiableItem*>(entry.data());
        items.append(item);
        if (item)
            input.entries.append({item->naturalLength(), item->collapsedLength(iconLength), true});
        else if (entry)
            input.entries.append({entry->sizeHint().width(), entry->sizeHint().width(), false});
        else
            input.entries.append({0, 0, false});
    }
    const QMargins margins = layout()->contentsMargins();
    input.margins = margins.left() + margins.right();
    input.spacing = m_naturalSpacing;
    input.minimumSpacing = int(std::lround(2 * s));
    m_overflowItem->setPixelSize(16 * s);
    m_overflowItem->setMargin(int(std::lround(3 * s)));
    input.overflowItemWidth = m_overflowItem->sizeHint().width();
    input.available = m_available;
    const StripFitPlan plan = planStripFit(input);

    auto* box = static_cast<QHBoxLayout*>(layout());
    if (box->spacing() != plan.spacing)
        box->setSpacing(plan.spacing);
    for (int i = 0; i < items.size(); ++i) {
        // Items on the overflow popover's shelf show whole there.
        if (items[i] && items[i]->parentWidget() == this)
            items[i]->setCollapsed(plan.collapsed.value(i) ? iconLength : 0);
    }
    const bool relaid = plan.kept != m_keptInLayout;
    if (relaid) {
        while (QLayoutItem* layoutItem = box->takeAt(0))
            delete layoutItem;
        for (int i = 0; i < m_entries.size(); ++i) {
            QWidget* entry = m_entries[i];
            if (!entry)
                continue;
            if (i < plan.kept) {
                if (entry->parentWidget() != this)
                    entry->setParent(this);
                box->addWidget(entry, 0, Qt::AlignVCenter);
                entry->show();
            } else if (entry->parentWidget() == this) {
                entry->move(kOverflowParkingX, 0);
            }
        }
        if (plan.kept < m_entries.size()) {
            box->addWidget(m_overflowItem, 0, Qt::AlignVCenter);
            m_overflowItem->show();
        } else {
            m_overflowItem->hide();
        }
        m_keptInLayout = plan.kept;
    }
    m_plan = plan;
    if (m_overflowOpen && plan.kept >= m_entries.size())
        setOverflowOpen(false);
    else if (m_overflowOpen && relaid)
        updateOverflowShelf();
    m_fitting = false;
}

void StripRow::configure(const StripMetrics& metrics, QColor primary)
{
    const double s = metrics.s;
    m_scale = s;
    m_naturalSpacing = int(std::lround(metrics.settings.widgetSpacing * s));
    auto* box = static_cast<QHBoxLayout*>(layout());
    box->setSpacing(m_naturalSpacing);
    const int horizontal = int(std::lround(metrics.rowHorizontalPadding));
    const int vertical = int(std::lround(2 * s));
    box->setContentsMargins(horizontal, vertical, horizontal, vertical);
    m_height = int(std::lround(30 * s));
    const StripSettings& settings = metrics.settings;
    const bool perWidget = settings.showBackground && settings.backgroundPerWidget;
    m_drawBackground = settings.showBackground && !metrics.isNotchLayout && !perWidget && !metrics.isDockLayout;
    m_radius = settings.backgroundCornerRadius * s;
    m_fill = QColor(0, 0, 0, 0);
    if (m_drawBackground && settings.backgroundUseSystem) {
        m_fill = primary;
        m_fill.setAlphaF(0.15);
    } else if (m_drawBackground) {
        StripSettings copy = settings;
        copy.backgroundUseSystem = false;
        m_fill = perWidgetBackgroundFill(StripMetrics(copy), primary);
    }
    // Items that carry no background of their own stand on the row's: over a wallpaper or a window of
    // the wrong lightness the text would not read without it.
    if (!perWidget && stripTextNeedsBacking(metrics)) {
        m_fill = readableStripFill(m_fill, primary);
        m_drawBackground = true;
    }
    // Where every item carries its own background, so does the overflow item: the row has none.
    QColor overflowFill(0, 0, 0, 0);
    if (perWidget) {
        overflowFill = perWidgetBackgroundFill(metrics, primary);
        if (stripTextNeedsBacking(metrics))
            overflowFill = readableStripFill(overflowFill, primary);
    }
    static_cast<StripOverflowItem*>(m_overflowItem)
        ->configure(overflowFill, metrics.widgetCornerRadius, int(std::lround(26 * s)));
    update();
}

QSize StripRow::sizeHint() const
{
    const QSize hint = layout()->sizeHint();
    return {hint.width(), m_height};
}

bool StripRow::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // An item grew or shrank (a longer title, a running timer): fit again before laying out.
        fit();
        const bool result = QWidget::event(event);
        const QSize hint = sizeHint();
        // A new text of the same length (a clock, a percentage) leaves the row as it was: the item
        // repaints itself, and repainting the whole strip at every tick would cost more than all items.
        if (minimumSize() == hint && maximumSize() == hint)
            return result;
        setFixedSize(hint);
        return result;
    }
    if (event->type() == QEvent::Show) {
        // Coming on screen, the layout sizes the row to its items alone, without the row's own height
        // around them.
        const bool result = QWidget::event(event);
        const QSize hint = sizeHint();
        if (minimumSize() != hint || maximumSize() != hint)
            setFixedSize(hint);
        return result;
    }
    return QWidget::event(event);
}

void StripRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Placed where it was, a row that grew (an item's data came in) would run off the far end of the
    // edge: the body places it again, once for all the changes of this turn. The layout itself often
    // takes the new size, before the row hears of its layout request, so the size is what is watched.
    if (event->oldSize() == event->size() || m_placeQueued || !qobject_cast<StripBody*>(parentWidget()))
        return;
    m_placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placeQueued = false;
            if (auto* body = qobject_cast<StripBody*>(parentWidget()))
                body->rowResized();
        },
        Qt::QueuedConnection);
}

void StripRow::paintEvent(QPaintEvent*)
{
    if (!m_drawBackground)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, m_fill);
}

} // namespace tessarine::strip

#include "moc_StripRow.cpp"
