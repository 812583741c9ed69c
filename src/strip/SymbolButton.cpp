/*
 * Draws and names a button that shows just a symbol. Painting first tries the figures drawn from
 * paths here and falls back to the platform's symbol picture when there is none. The spoken name
 * is derived from the symbol's id and written to the widget along with two properties, so that a
 * later change of symbol can tell a derived name from one a caller has set. The size hint and the
 * painting round the symbol's size up in the same way, so both work with the same square.
 */
#include "strip/SymbolButton.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/StripItemActions.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarine::strip {

namespace {

// Figures the icon themes lack, or whose pictures lose their shape when tinted to one colour at strip
// size: drawn as plain silhouettes in the button's colour. False for any other symbol.
bool drawFigure(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& color)
{
    // The width alone sets the scale, so the box has to be square, as paintEvent makes it.
    // Coordinates below are fractions of this side, counted from the box's top left corner after
    // the translation.
    const qreal s = box.width();
    // The stroke grows with the figure but keeps a floor: a side of 24 gives 2, while a side of 12
    // would give 1 and is held at 1.2. The floor applies below a side of 14.4.
    const qreal line = std::max<qreal>(1.2, s / 12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    bool drawn = true;
    if (symbol == QLatin1String("cup.and.saucer") || symbol == QLatin1String("cup.and.saucer.fill")) {
        QPainterPath cup;
        cup.moveTo(s * 0.14, s * 0.30);
        cup.lineTo(s * 0.70, s * 0.30);
        cup.lineTo(s * 0.64, s * 0.66);
        cup.quadTo(s * 0.62, s * 0.74, s * 0.54, s * 0.74);
        cup.lineTo(s * 0.30, s * 0.74);
        cup.quadTo(s * 0.22, s * 0.74, s * 0.20, s * 0.66);
        cup.closeSubpath();
        // The two cup variants differ just here: the filled one gets a brush for the body, while
        // handle and saucer stay strokes in both.
        if (symbol.endsWith(QLatin1String(".fill")))
            painter.setBrush(color);
        painter.drawPath(cup);
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at -90 and sweeping 180 therefore runs from the bottom through the right side
        // to the top, which makes the handle.
        painter.drawArc(QRectF(s * 0.60, s * 0.36, s * 0.24, s * 0.20), -90 * 16, 180 * 16);
        painter.drawLine(QPointF(s * 0.06, s * 0.86), QPointF(s * 0.82, s * 0.86));
    } else if (symbol == QLatin1String("moon.fill")) {
        // A disc with a smaller one cut out of its upper right: a crescent.
        QPainterPath disc;
        disc.addEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        QPainterPath bite;
        bite.addEllipse(QRectF(s * 0.36, s * 0.02, s * 0.62, s * 0.62));
        // Without a pen the crescent keeps the exact outline of the path; a round stroke would
        // thicken its thin tips.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(disc.subtracted(bite));
    } else if (symbol == QLatin1String("sun.max.fill")) {
        const QPointF centre(s / 2, s / 2);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, s * 0.2, s * 0.2);
        // The disc was filled without a pen, so the rays need it back. With a side of 20 the disc
        // ends 4 from the centre and the rays run from 6.4 to 8.8, which leaves a gap between
        // them.
        painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * M_PI / 4;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + direction * s * 0.32, centre + direction * s * 0.44);
        }
    } else if (symbol == QLatin1String("arrow.down.right.and.arrow.up.left")) {
        // Two arrows meeting at the centre, from the upper left and the lower right.
        const qreal head = s * 0.18;
        // dx and dy are the signs of the arrow's direction. The two strokes of the head run back
        // from the tip against them, one level and one upright: the first arrow ends at 0.42, 0.42
        // and its head reaches back to 0.24 on either axis.
        auto arrow = [&](QPointF from, QPointF to, qreal dx, qreal dy) {
            painter.drawLine(from, to);
            painter.drawLine(to, to + QPointF(-dx * head, 0));
            painter.drawLine(to, to + QPointF(0, -dy * head));
        };
        arrow({s * 0.14, s * 0.14}, {s * 0.42, s * 0.42}, 1, 1);
        arrow({s * 0.86, s * 0.86}, {s * 0.58, s * 0.58}, -1, -1);
    } else if (symbol == QLatin1String("map")) {
        // A map folded in three; the theme's map is a grid that reads as a table at strip size.
        const QPolygonF outline({{s * 0.08, s * 0.22},
                                 {s * 0.36, s * 0.12},
                                 {s * 0.64, s * 0.22},
                                 {s * 0.92, s * 0.12},
                                 {s * 0.92, s * 0.78},
                                 {s * 0.64, s * 0.88},
                                 {s * 0.36, s * 0.78},
                                 {s * 0.08, s * 0.88}});
        painter.drawPolygon(outline);
        painter.drawLine(QPointF(s * 0.36, s * 0.12), QPointF(s * 0.36, s * 0.78));
        painter.drawLine(QPointF(s * 0.64, s * 0.22), QPointF(s * 0.64, s * 0.88));
    } else {
        // Nothing has been painted at this point, so the caller can still draw the symbol another
        // way. The branch goes on to the shared restore, which keeps the painter's save and
        // restore paired.
        drawn = false;
    }
    painter.restore();
    return drawn;
}

} // namespace

QString symbolAccessibleName(const QString& symbol)
{
    // Variants (filled, in a circle, with a slash for "off") say the same action as their base symbol.
    static const QHash<QString, QString> kNames{
        {QStringLiteral("play"), QStringLiteral("Play")},
        {QStringLiteral("pause"), QStringLiteral("Pause")},
        {QStringLiteral("stop"), QStringLiteral("Stop")},
        {QStringLiteral("forward"), QStringLiteral("Next")},
        {QStringLiteral("backward"), QStringLiteral("Previous")},
        {QStringLiteral("trash"), QStringLiteral("Delete")},
        {QStringLiteral("plus"), QStringLiteral("Add")},
        {QStringLiteral("xmark"), QStringLiteral("Close")},
        {QStringLiteral("checkmark"), QStringLiteral("Done")},
        {QStringLiteral("circle"), QStringLiteral("Mark as done")},
        {QStringLiteral("checklist"), QStringLiteral("Show the list")},
        {QStringLiteral("waveform"), QStringLiteral("Record")},
        {QStringLiteral("mic"), QStringLiteral("Microphone")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("Settings")},
        {QStringLiteral("gear"), QStringLiteral("Settings")},
        {QStringLiteral("gearshape"), QStringLiteral("Settings")},
        {QStringLiteral("person.crop.square.badge.camera"), QStringLiteral("Camera")},
        {QStringLiteral("folder"), QStringLiteral("Open folder")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("Copy")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh")},
        {QStringLiteral("pip"), QStringLiteral("Picture in picture")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("Search")},
        {QStringLiteral("ellipsis"), QStringLiteral("More")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("Share")},
        {QStringLiteral("moon"), QStringLiteral("Dark mode")},
        {QStringLiteral("sun.max"), QStringLiteral("Light mode")},
        {QStringLiteral("cup.and.saucer"), QStringLiteral("Keep awake")},
        {QStringLiteral("map"), QStringLiteral("Map")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("Collapse")},
    };
    QString base = symbol;
    // Each suffix is tried once, in this order, so "play.circle.fill" loses ".fill", then
    // ".circle", and ends as "play". The leading dot matters: the plain symbol "circle" is left
    // whole and finds its own entry.
    for (const QLatin1String suffix : {QLatin1String(".fill"), QLatin1String(".circle"), QLatin1String(".square")}) {
        if (base.endsWith(suffix))
            base.chop(suffix.size());
    }
    // Looked for after the variants are gone, because the slash may stand before them:
    // "mic.slash.fill" becomes "mic.slash", then "mic", and is read as "Microphone off".
    const bool off = base.endsWith(QLatin1String(".slash"));
    if (off)
        base.chop(6);
    QString name = kNames.value(base);
    if (name.isEmpty()) {
        // An unlisted symbol still reads as words: "arrow.up.doc" says "Arrow up doc".
        name = base.split(QLatin1Char('.'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // An empty id, or one made of nothing but dots and suffixes, leaves no words. Returning
        // here also keeps the next line from indexing into an empty string.
        if (name.isEmpty())
            return QStringLiteral("Button");
        name[0] = name[0].toUpper();
    }
    return off ? name + QStringLiteral(" off") : name;
}

SymbolButton::SymbolButton(const QString& symbol, double pixelSize, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_pixelSize(pixelSize)
{
    setCursor(Qt::PointingHandCursor);
    // The button takes focus neither by click nor by Tab, so pressing it leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_nameFromSymbol = symbolAccessibleName(symbol);
    // Derived, not chosen: a tool tip set later names the button instead, until it is emptied.
    setProperty(kDerivedAccessibleName, m_nameFromSymbol);
    setProperty(kUntippedAccessibleName, m_nameFromSymbol);
    setAccessibleName(m_nameFromSymbol);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    // This has to be compared before m_nameFromSymbol is replaced. A difference from the last
    // derived name means that someone else has named the button, and that name is then left alone.
    const bool named = accessibleName() != m_nameFromSymbol;
    m_nameFromSymbol = symbolAccessibleName(symbol);
    // Updated even when a set name is kept, so this property follows the current symbol; the
    // derived one moves only together with the accessible name.
    setProperty(kUntippedAccessibleName, m_nameFromSymbol);
    if (!named) {
        setProperty(kDerivedAccessibleName, m_nameFromSymbol);
        setAccessibleName(m_nameFromSymbol);
    }
    update();
}

void SymbolButton::setPixelSize(double size)
{
    if (m_pixelSize == size)
        return;
    m_pixelSize = size;
    // The size policy is fixed, so a layout goes by the size hint and must be told to ask for it
    // again. A change of colour needs no more than a repaint.
    updateGeometry();
    update();
}

void SymbolButton::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void SymbolButton::setMargin(int margin)
{
    if (m_margin == margin)
        return;
    m_margin = margin;
    updateGeometry();
    update();
}

QSize SymbolButton::sizeHint() const
{
    // A fractional size is rounded up so the symbol is not cut: 15.5 with a margin of 4 gives 16 +
    // 8 = 24.
    const int side = int(std::ceil(m_pixelSize)) + 2 * m_margin;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    // The present opacity is halved rather than replaced, so a colour that is already see-through
    // at 0.6 drops to 0.3.
    if (isDown() || !isEnabled())
        color.setAlphaF(color.alphaF() * 0.5);
    const int side = int(std::ceil(m_pixelSize));
    // Centred in the real size, which may differ from the hint. The figure's box may start on a
    // half pixel, while the picture below is placed by whole numbers: in a width of 25, a side of
    // 16 starts at 4.5 here and at 4 there.
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (drawFigure(painter, m_symbol, box, color))
        return;
    const QPixmap pixmap = platform::paintedSymbol(this, m_symbol, side, color, devicePixelRatioF());
    painter.drawPixmap((width() - side) / 2, (height() - side) / 2, pixmap);
}

} // namespace tessarine::strip

#include "moc_SymbolButton.cpp"
