#include "strip/StripBody.h"

#include "strip/NotificationCapsule.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripItem.h"
#include "strip/StripItemChrome.h"
#include "strip/StripView.h"
#include "strip/SymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessarine::strip {

namespace {

// Ultra-thin material stand-in: without a compositor's blur, a translucent fill reads the same.
QColor materialFill(bool dark, bool opaque)
{
    QColor fill = dark ? QColor::fromRgbF(0.12, 0.12, 0.13, 0.62) : QColor::fromRgbF(0.96, 0.96, 0.97, 0.66);
    if (opaque)
        fill.setAlphaF(1.0);
    return fill;
}

QPainterPath bottomRoundedRect(const QRectF& r, double radius)
{
    radius = std::min({radius, r.width() / 2, r.height()});
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.left() + radius, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    path.closeSubpath();
    return path;
}

// The flanks of the notch body: black at the top edge, curving into the body's sides.
QPainterPath notchEdge(const QRectF& r, bool left)
{
    QPainterPath path;
    if (left) {
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.bottomRight());
        path.quadTo(QPointF(r.right(), r.top()), r.topLeft());
    } else {
        path.moveTo(r.topRight());
        path.lineTo(r.topLeft());
        path.lineTo(r.bottomLeft());
        path.quadTo(QPointF(r.left(), r.top()), r.topRight());
    }
    path.closeSubpath();
    return path;
}

// Entries behind the overflow item wait here, inside the row but outside what it shows. They stay
// shown: a view stops its work when hidden, and that would change what the strip shows again.
constexpr int kOverflowParkingX = -100000;

// The overflow popover's content: the entries that did not fit, in their order. Closing it hands
// them back to the row before it goes.
class StripOverflowShelf : public QWidget {
public:
    StripOverflowShelf(const QList<QWidget*>& entries, std::function<void(QWidget*)> giveBack)
        : m_giveBack(std::move(giveBack))
    {
        setObjectName(QStringLiteral("stripOverflowShelf"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(8);
        for (QWidget* entry : entries) {
            // Separators mean nothing out of the row; the items are what the shelf is for.
            if (!qobject_cast<MagnifiableItem*>(entry))
                continue;
            layout->addWidget(entry, 0, Qt::AlignVCenter);
            entry->show();
            m_entries.append(entry);
        }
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

} // namespace

StripRow::StripRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stripRow"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_overflowItem = new SymbolButton(QStringLiteral("ellipsis.circle"), 16, this);
    m_overflowItem->setObjectName(QStringLiteral("stripOverflowItem"));
    m_overflowItem->setAccessibleName(QStringLiteral("More widgets"));
    m_overflowItem->setAccessibleDescription(QStringLiteral("Shows the widgets that do not fit on the strip"));
    m_overflowItem->setToolTip(QStringLiteral("More widgets"));
    m_overflowItem->hide();
    m_overflowAnchor = new PopoverAnchor(m_overflowItem, PopoverAnchor::Options{
                                                             QSize(300, 40), true, false,
                                                             PopoverSizeRange{QSize(60, 30), QSize(1600, 200)}});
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
    m_overflowAnchor->updatePopover(
        possible, [this] { m_overflowOpen = false; },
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

QList<QWidget*> StripRow::takeEntries()
{
    setOverflowOpen(false);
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
        if (items[i])
            items[i]->setCollapsed(plan.collapsed.value(i) ? iconLength : 0);
    }
    if (plan.kept != m_keptInLayout) {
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
    m_drawBackground = settings.showBackground && !metrics.isNotchLayout && !settings.backgroundPerWidget
                       && !metrics.isDockLayout;
    m_radius = settings.backgroundCornerRadius * s;
    if (settings.backgroundUseSystem) {
        m_fill = primary;
        m_fill.setAlphaF(0.15);
    } else {
        StripSettings copy = settings;
        copy.backgroundUseSystem = false;
        m_fill = perWidgetBackgroundFill(StripMetrics(copy), primary);
    }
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
        if (auto* body = qobject_cast<StripBody*>(parentWidget()))
            QMetaObject::invokeMethod(body, [body] { body->update(); }, Qt::QueuedConnection);
        return result;
    }
    return QWidget::event(event);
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

StripBody::StripBody(StripView& view) : QWidget(nullptr), m_view(view), m_row(new StripRow(this))
{
    setObjectName(QStringLiteral("stripBody"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    m_row->installEventFilter(this);
}

void StripBody::setCapsule(NotificationCapsule* capsule)
{
    if (m_capsule == capsule)
        return;
    if (m_capsule)
        m_capsule->deleteLater();
    m_capsule = capsule;
    if (capsule) {
        capsule->setParent(this);
        capsule->show();
    }
}

QSizeF StripBody::relayout(const StripMetrics& metrics, bool hasItems)
{
    const double s = metrics.s;
    const double thickness = metrics.stripThickness;
    m_scale = s;
    m_dock = metrics.isDockLayout;
    m_notch = metrics.isNotchLayout && metrics.settings.showBackground;
    m_row->setVisible(hasItems);
    // The length the row may take along the edge: the whole edge, less the chrome around the row.
    int available = width();
    if (m_dock)
        available = m_view.mainScreenSize().width() - int(std::ceil(2 * (6 * s + 8) + 2 * metrics.scaledDockPadding));
    else if (m_notch)
        available = width() - int(std::ceil(2 * 10 * s));
    m_row->setAvailableLength(available);
    const QSize rowSize = hasItems ? m_row->sizeHint() : QSize(0, int(std::lround(30 * s)));
    QRectF content;
    QSizeF dockOuter;

    if (m_dock) {
        const double dockPadding = metrics.scaledDockPadding;
        const double outerHorizontal = 6 * s + 8;
        const double contentWidth = rowSize.width();
        const double contentHeight = thickness + metrics.messageExtraHeight;
        const QSizeF rounded(contentWidth + 2 * dockPadding, contentHeight + 2 * dockPadding);
        dockOuter = QSizeF(rounded.width() + 2 * outerHorizontal,
                           rounded.height() + 2 * metrics.dockChromeVerticalPadding);
        const double outerX = (width() - dockOuter.width()) / 2;
        m_dockRect = QRectF(QPointF(outerX + outerHorizontal, metrics.dockChromeVerticalPadding), rounded);
        content = QRectF(m_dockRect.topLeft() + QPointF(dockPadding, dockPadding), QSizeF(contentWidth, contentHeight));
        m_rowRect = QRectF(content.topLeft(), QSizeF(rowSize));
        m_notchBodyRect = m_notchStripRect = QRectF();
    } else if (m_notch) {
        const double edgeWidth = 10 * s;
        const double bodyWidth = rowSize.width();
        const double stripWidth = bodyWidth + 2 * edgeWidth;
        const double x = (width() - stripWidth) / 2;
        m_notchStripRect = QRectF(x, 0, stripWidth, thickness);
        m_notchBodyRect = QRectF(x + edgeWidth, 0, bodyWidth, thickness);
        // The row takes the raw vertical offset: a positive one lowers it onto the grown body, a negative
        // one lifts it.
        m_rowRect = QRectF(QPointF(m_notchBodyRect.x(), metrics.settings.offsetY), QSizeF(rowSize));
        content = QRectF(0, 0, width(), thickness + metrics.messageExtraHeight);
        m_dockRect = QRectF();
    } else {
        const double y = metrics.isNotchLayout ? metrics.settings.offsetY : 0.0;
        m_rowRect = QRectF(QPointF((width() - rowSize.width()) / 2.0, y), QSizeF(rowSize));
        content = QRectF(0, 0, width(), thickness + metrics.messageExtraHeight);
        m_dockRect = m_notchBodyRect = m_notchStripRect = QRectF();
    }
    m_row->move(QPoint(int(std::lround(m_rowRect.x())), int(std::lround(m_rowRect.y()))));

    if (m_capsule) {
        const QSize hint = m_capsule->sizeHint();
        const double maxWidth = std::min(420 * s, content.width());
        const double w = std::min<double>(hint.width(), maxWidth);
        const double x = content.x() + (content.width() - w) / 2;
        m_capsule->setGeometry(int(std::lround(x)), int(std::lround(content.y() + thickness + 4 * s)),
                               int(std::lround(w)), hint.height());
        m_capsule->raise();
    }
    update();
    return dockOuter;
}

void StripBody::setOpaque(bool opaque)
{
    if (m_opaque == opaque)
        return;
    m_opaque = opaque;
    update();
}

QPainterPath StripBody::notchPath() const
{
    const double edgeWidth = m_notchBodyRect.x() - m_notchStripRect.x();
    const double edgeHeight = std::min(30 * m_scale, m_notchStripRect.height());
    QPainterPath path = notchEdge(QRectF(m_notchStripRect.x(), 0, edgeWidth, edgeHeight * 0.5), true);
    path.addPath(notchEdge(QRectF(m_notchBodyRect.right(), 0, edgeWidth, edgeHeight * 0.5), false));
    path.addPath(bottomRoundedRect(m_notchBodyRect, 15 * m_scale));
    path.setFillRule(Qt::WindingFill);
    return path;
}

QRegion StripBody::drawnRegion() const
{
    QPainterPath path;
    if (m_dock && !m_dockRect.isEmpty()) {
        path.addRoundedRect(m_dockRect, 20 * m_scale, 20 * m_scale);
    } else if (m_notch && !m_notchBodyRect.isEmpty()) {
        path = notchPath();
        if (m_capsule)
            path.addRect(QRectF(m_capsule->geometry()));
    } else {
        return {};
    }
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void StripBody::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dock && !m_dockRect.isEmpty()) {
        const double radius = 20 * m_scale;
        // Shadow: black at 0.22, blurred by about 6 x s, 2 x s down. Without a compositor it would
        // only be cut away with the window's shape.
        const int steps = m_opaque ? 0 : 6;
        for (int i = steps; i >= 1; --i) {
            const double grow = 6 * m_scale * i / steps;
            QPainterPath shadow;
            shadow.addRoundedRect(m_dockRect.adjusted(-grow, -grow, grow, grow).translated(0, 2 * m_scale),
                                  radius + grow, radius + grow);
            painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.22 / steps * 0.6));
        }
        QPainterPath shape;
        shape.addRoundedRect(m_dockRect, radius, radius);
        painter.fillPath(shape, materialFill(m_view.darkAppearance(), m_opaque));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.28), 0.5));
        painter.drawRoundedRect(m_dockRect.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    }
    if (m_notch && !m_notchBodyRect.isEmpty()) {
        painter.fillPath(notchPath(), Qt::black);
    }
}

void StripBody::mouseMoveEvent(QMouseEvent* event)
{
    if (m_notch)
        m_view.setNotchStripHovered(m_notchStripRect.contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

bool StripBody::eventFilter(QObject* watched, QEvent* event)
{
    // Moving from the body onto the row sends the body no move event; the row's enter stands in.
    if (watched == m_row && event->type() == QEvent::Enter && m_notch)
        m_view.setNotchStripHovered(true);
    return QWidget::eventFilter(watched, event);
}

void StripBody::leaveEvent(QEvent* event)
{
    m_view.setNotchStripHovered(false);
    QWidget::leaveEvent(event);
}

} // namespace tessarine::strip
