/*
 * Lays out and paints the background of the strip, with the row of items and an optional message
 * capsule as child widgets. relayout() picks one of three styles (dock, notch or plain), stores
 * the rectangles, and places the children; painting, the drawn region and the notch hover all read
 * those stored rectangles, so they are only right after a relayout. Shapes are painted into a
 * cached pixmap that is remade when something in its key changes. Hover changes and a resized row
 * are passed on to the StripView.
 */
#include "strip/StripBody.h"

#include "strip/NotificationCapsule.h"
#include "strip/StripItemChrome.h"
#include "strip/StripRow.h"
#include "strip/StripView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

namespace {

// Ultra-thin material stand-in: without a compositor's blur, a translucent fill reads the same, made
// only as see-through as lets the text on it (and on the items' own fills) read over any desktop.
QColor materialFill(bool dark, const QColor& primary, const QColor& itemFill)
{
    // The alpha here is a floor: if the text needs a backing of 0.8, a dark fill goes from 0.62 to
    // 0.8, while a need of 0.5 leaves it at 0.62.
    QColor fill = dark ? QColor::fromRgbF(0.12, 0.12, 0.13, 0.62) : QColor::fromRgbF(0.96, 0.96, 0.97, 0.66);
    QColor text = primary;
    text.setAlphaF(float(kStripSecondaryTextStrength));
    QColor solid = fill;
    solid.setAlphaF(1.0);
    fill.setAlphaF(float(std::max<double>(fill.alphaF(), readableBackingOpacity(text, solid, itemFill))));
    return fill;
}

QPainterPath bottomRoundedRect(const QRectF& r, double radius)
{
    // Two corners share the bottom edge, so each gets half the width at most, but a corner may use
    // the full height. A 40 by 10 body asked for radius 15 gets min(15, 20, 10) = 10.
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
    // The curve's control point is the top corner that touches the body, so the fill hugs that
    // corner and thins to a point at the outer end of the top edge.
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

} // namespace

StripBody::StripBody(StripView& view) : QWidget(nullptr), m_view(view), m_row(new StripRow(this))
{
    setObjectName(QStringLiteral("stripBody"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events come only while a button is held, and the notch hover in
    // mouseMoveEvent would not follow a free pointer.
    setMouseTracking(true);
    m_row->installEventFilter(this);
}

// Takes ownership of the capsule and drops the one before; null just removes it. The new capsule
// gets its place from the next relayout().
void StripBody::setCapsule(NotificationCapsule* capsule)
{
    if (m_capsule == capsule)
        return;
    // Deleted on a later turn, so a capsule can be replaced from within its own event handling.
    if (m_capsule)
        m_capsule->deleteLater();
    m_capsule = capsule;
    if (capsule) {
        capsule->setParent(this);
        capsule->show();
    }
}

// Returns the outer size of the dock with its margins, or an invalid size in the other two styles.
QSizeF StripBody::relayout(const StripMetrics& metrics, bool hasItems)
{
    const double s = metrics.s;
    const double thickness = metrics.stripThickness;
    m_scale = s;
    m_dock = metrics.isDockLayout;
    // A notch layout with its background switched off counts as plain from here on, though the
    // plain branch still honours its vertical offset.
    m_notch = metrics.isNotchLayout && metrics.settings.showBackground;
    m_row->setVisible(hasItems);
    if (m_dock) {
        const bool perWidget = metrics.settings.showBackground && metrics.settings.backgroundPerWidget;
        const QColor primary = m_view.primaryColor();
        m_material = materialFill(m_view.darkAppearance(), primary,
                                  perWidget ? perWidgetBackgroundFill(metrics, primary) : QColor(0, 0, 0, 0));
    }
    // The length the row may take along the edge: the whole edge, less the chrome around the row.
    int available = width();
    // At scale 1 with a dock padding of 10, the chrome takes 2 * 14 + 2 * 10 = 48 points off the
    // screen's width.
    if (m_dock)
        available = m_view.mainScreenSize().width() - int(std::ceil(2 * (6 * s + 8) + 2 * metrics.scaledDockPadding));
    else if (m_notch)
        available = width() - int(std::ceil(2 * 10 * s));
    m_row->setAvailableLength(available);
    // Without items the row has no width but keeps a nominal height: 30 at scale 1, 38 at scale
    // 1.25.
    const QSize rowSize = hasItems ? m_row->sizeHint() : QSize(0, int(std::lround(30 * s)));
    // The message, wrapped to at most 420 points: on a dock the chrome widens to hold it, so a strip
    // with few items, or none, still shows it whole.
    const QSize capsuleSize = m_capsule ? m_capsule->sizeFor(std::min(420 * s, double(available))) : QSize();
    QRectF content;
    QSizeF dockOuter;

    if (m_dock) {
        const double dockPadding = metrics.scaledDockPadding;
        const double outerHorizontal = 6 * s + 8;
        // The wider of row and message sets the width, and the narrower is centred in it. With a
        // row of 100, a message of 300, scale 1 and padding 10, the rounded shape is 320 wide and
        // the outer size 348. In a body of that width the shape starts at 14, the content at 24
        // and the row at 124.
        const double contentWidth = std::max(rowSize.width(), capsuleSize.width());
        const double contentHeight = thickness + metrics.messageExtraHeight;
        const QSizeF rounded(contentWidth + 2 * dockPadding, contentHeight + 2 * dockPadding);
        dockOuter =
            QSizeF(rounded.width() + 2 * outerHorizontal, rounded.height() + 2 * metrics.dockChromeVerticalPadding);
        const double outerX = (width() - dockOuter.width()) / 2;
        m_dockRect = QRectF(QPointF(outerX + outerHorizontal, metrics.dockChromeVerticalPadding), rounded);
        content = QRectF(m_dockRect.topLeft() + QPointF(dockPadding, dockPadding), QSizeF(contentWidth, contentHeight));
        m_rowRect = QRectF(content.topLeft() + QPointF((contentWidth - rowSize.width()) / 2, 0), QSizeF(rowSize));
        m_notchBodyRect = m_notchStripRect = QRectF();
    } else if (m_notch) {
        // The flanks lie outside the row's width. At scale 1, a row of 200 in a body 600 wide
        // gives a strip of 220 starting at 190, with the black body starting at 200.
        const double edgeWidth = 10 * s;
        const double bodyWidth = rowSize.width();
        const double stripWidth = bodyWidth + 2 * edgeWidth;
        const double x = (width() - stripWidth) / 2;
        m_notchStripRect = QRectF(x, 0, stripWidth, thickness);
        m_notchBodyRect = QRectF(x + edgeWidth, 0, bodyWidth, thickness);
        // The row takes the raw vertical offset: a positive one lowers it onto the grown body, a negative
        // one lifts it.
        m_rowRect = QRectF(QPointF(m_notchBodyRect.x(), metrics.settings.offsetY), QSizeF(rowSize));
        // In this style the content rectangle serves only to place the capsule, which is centred
        // over the full width and not over the notch body.
        content = QRectF(0, 0, width(), thickness + metrics.messageExtraHeight);
        m_dockRect = QRectF();
    } else {
        const double y = metrics.isNotchLayout ? metrics.settings.offsetY : 0.0;
        m_rowRect = QRectF(QPointF((width() - rowSize.width()) / 2.0, y), QSizeF(rowSize));
        content = QRectF(0, 0, width(), thickness + metrics.messageExtraHeight);
        m_dockRect = m_notchBodyRect = m_notchStripRect = QRectF();
    }
    // The stored rectangle keeps its fractions; only the widget's position is rounded to whole
    // points.
    m_row->move(QPoint(int(std::lround(m_rowRect.x())), int(std::lround(m_rowRect.y()))));

    if (m_capsule) {
        // The capsule sits just below the strip's thickness, no wider than the content, and keeps
        // the height it was measured at.
        const double w = std::min<double>(capsuleSize.width(), content.width());
        const double x = content.x() + (content.width() - w) / 2;
        m_capsule->setGeometry(int(std::lround(x)), int(std::lround(content.y() + thickness + 4 * s)),
                               int(std::lround(w)), capsuleSize.height());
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
    // The flank width is recovered from the two stored rectangles. The flank height is half of the
    // smaller of 30 * scale and the strip's height: at scale 1, a strip 40 high gets flanks of 15
    // and one 24 high gets 12.
    const double edgeWidth = m_notchBodyRect.x() - m_notchStripRect.x();
    const double edgeHeight = std::min(30 * m_scale, m_notchStripRect.height());
    QPainterPath path = notchEdge(QRectF(m_notchStripRect.x(), 0, edgeWidth, edgeHeight * 0.5), true);
    path.addPath(notchEdge(QRectF(m_notchBodyRect.right(), 0, edgeWidth, edgeHeight * 0.5), false));
    path.addPath(bottomRoundedRect(m_notchBodyRect, 15 * m_scale));
    // With winding fill, parts that overlap stay filled; the default odd-even rule would cut a
    // hole where they do.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Covers the shapes without the dock's shadow. The plain style gives an empty region, as the body
// paints nothing there.
QRegion StripBody::drawnRegion() const
{
    QPainterPath path;
    if (m_dock && !m_dockRect.isEmpty()) {
        path.addRoundedRect(m_dockRect, 20 * m_scale, 20 * m_scale);
    } else if (m_notch && !m_notchBodyRect.isEmpty()) {
        path = notchPath();
        // The message hangs below the notch body and must be added; on a dock it lies inside the
        // rounded shape, whose height already includes messageExtraHeight.
        if (m_capsule)
            path.addRect(QRectF(m_capsule->geometry()));
    } else {
        return {};
    }
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void StripBody::paintEvent(QPaintEvent*)
{
    const bool dock = m_dock && !m_dockRect.isEmpty();
    const bool notch = m_notch && !m_notchBodyRect.isEmpty();
    // The plain style draws nothing here, and an item's figure changing repaints through the body.
    if (!dock && !notch)
        return;
    const qreal ratio = devicePixelRatioF();
    // Holds every value paintShapes() depends on. A new input to the painting needs a field here
    // too, or the old picture stays on screen after it changes.
    const PictureKey key{(QSizeF(size()) * ratio).toSize(),
                         m_dockRect,
                         m_notchBodyRect,
                         m_notchStripRect,
                         m_material,
                         m_scale,
                         dock,
                         notch,
                         m_opaque};
    // The ratio is compared as well because the pixel size alone is ambiguous: 300 by 60 at ratio
    // 2 and 600 by 120 at ratio 1 both make 600 by 120 pixels.
    if (!(key == m_pictureKey) || m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), ratio)) {
        m_picture = QPixmap(key.pixels);
        // Set before painting starts, so paintShapes() can draw in the widget's own coordinates at
        // any ratio.
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        paintShapes(picture);
        m_pictureKey = key;
    }
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), m_picture);
}

void StripBody::paintShapes(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dock && !m_dockRect.isEmpty()) {
        const double radius = 20 * m_scale;
        // Shadow: black at 0.22, blurred by about 6 x s, 2 x s down. Without a compositor it would
        // only be cut away with the window's shape.
        const int steps = m_opaque ? 0 : 6;
        // Stacks translucent layers from the widest, 6 * scale out, to the narrowest, 1 * scale
        // out. Each has an alpha of 0.22 / 6 * 0.6 = 0.022, and they add up towards the shape.
        // When opaque, steps is 0 and the loop never runs, so nothing is divided by zero.
        for (int i = steps; i >= 1; --i) {
            const double grow = 6 * m_scale * i / steps;
            QPainterPath shadow;
            shadow.addRoundedRect(m_dockRect.adjusted(-grow, -grow, grow, grow).translated(0, 2 * m_scale),
                                  radius + grow, radius + grow);
            painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.22 / steps * 0.6));
        }
        QPainterPath shape;
        shape.addRoundedRect(m_dockRect, radius, radius);
        QColor material = m_material;
        if (m_opaque)
            material.setAlphaF(1.0);
        painter.fillPath(shape, material);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.28), 0.5));
        // Inset by half the pen's width of 0.5, so the light outline stays within the shape's
        // edge.
        painter.drawRoundedRect(m_dockRect.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    }
    if (m_notch && !m_notchBodyRect.isEmpty()) {
        painter.fillPath(notchPath(), Qt::black);
    }
}

void StripBody::mouseMoveEvent(QMouseEvent* event)
{
    // The body can be wider than the strip, so the position is tested against the strip, flanks
    // included.
    if (m_notch)
        m_view.setNotchStripHovered(m_notchStripRect.contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void StripBody::rowResized()
{
    m_view.placeBody();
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
    // Cleared in every style, so a hover does not linger if the notch style ended with the pointer
    // inside. Qt sends no leave when the pointer passes onto a child, so the hover holds over the
    // row.
    m_view.setNotchStripHovered(false);
    QWidget::leaveEvent(event);
}

} // namespace tessarine::strip

#include "moc_StripBody.cpp"
