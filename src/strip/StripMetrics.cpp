/*
 * Computes the strip's sizes, panel position, pointer hot zone and rebuild key from plain values,
 * keeping no state of its own. StripMetrics turns the settings into scaled lengths and
 * stripLayoutReport packs the resulting height into a map. applyStripLayoutReport checks such a
 * map and clamps it into the height and dock width that panelFrame can then place on a screen. The
 * dock lengths in dockOverhang, reportedHeight and reservedFrame depend on each other and have to
 * change together.
 */
#include "strip/StripMetrics.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

namespace {

bool isHorizontal(TessarineBarPosition position)
{
    return position == TessarineBarPosition::top || position == TessarineBarPosition::bottom;
}

// The dock style excludes the notch style, so at most one of the two layout flags is ever set.
bool isNotchLayoutOf(const StripSettings& settings)
{
    return settings.notchBackground && settings.barPosition == TessarineBarPosition::top && !isDockLayout(settings);
}

// A missing key and a value of another type both give nullopt. Not-a-number passes through, so
// callers test for it themselves.
std::optional<double> numberIn(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    // Only floating-point or integer numbers count; text that looks like a number does not.
    switch (it->typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return it->toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

double clampMenuBarScale(double value)
{
    // Tested first because std::clamp compares, and comparisons with not-a-number are false: it
    // would come out unchanged.
    if (std::isnan(value))
        return 1.0;
    return std::clamp(value, 1.0, 3.0);
}

bool isDockLayout(const StripSettings& settings)
{
    return settings.dockMode && isHorizontal(settings.barPosition);
}

double dockOverhang(const StripSettings& settings)
{
    if (!isDockLayout(settings))
        return 0.0;
    // One side's share of what reportedHeight adds for the dock: the chrome padding (8 x s + 10)
    // plus the dock padding. At scale 1 with padding 3 that is 18 + 3 = 21.
    const double s = clampMenuBarScale(settings.menuBarScale);
    return s * 2 + s * 6 + 10 + settings.dockPadding * s;
}

// The settings are kept by reference, so the caller's StripSettings must outlive the metrics. The
// scale and the two layout flags are set first because the lengths after them use them.
StripMetrics::StripMetrics(const StripSettings& stripSettings, int messageLines, bool notchStripHovered)
    : settings(stripSettings)
{
    s = clampMenuBarScale(settings.menuBarScale);
    isDockLayout = strip::isDockLayout(settings);
    isNotchLayout = isNotchLayoutOf(settings);
    scaledDockPadding = settings.dockPadding * s;
    // In the notch style a positive offsetY thickens the bar instead of moving it: 5 at scale 1
    // gives 35. panelFrame therefore leaves the offset out there.
    stripThickness = 30 * s + (isNotchLayout ? std::max(settings.offsetY, 0.0) : 0.0);
    // Two message lines at scale 1 take 39 for the pill and 4 for the gap, 43 in all.
    messageExtraHeight = messageLines > 0 ? messagePillHeight(messageLines, s) + 4 * s : 0.0;
    notchHoverPadding =
        (settings.widgetMagnifyOnHover && isNotchLayout && notchStripHovered) ? settings.widgetSpacing * s * 0.5 : 0.0;
    if (settings.showBackground && isNotchLayout)
        rowHorizontalPadding = 2 * s;
    else if (isDockLayout)
        rowHorizontalPadding = scaledDockPadding;
    else
        rowHorizontalPadding = 12 * s;
    rowHorizontalPadding += notchHoverPadding;
    widgetCornerRadius = settings.backgroundCornerRadius * s;
    // Limits the radius to half of 26 x s, which is 13 at scale 1.
    if (isNotchLayout)
        widgetCornerRadius = std::min(widgetCornerRadius, 26 * s * 0.5);
    dockChromeVerticalPadding = 8 * s + 10;
}

double StripMetrics::reportedHeight() const
{
    double height = stripThickness + messageExtraHeight;
    // Both sides count: at scale 1 with padding 3 and no message, 30 + 6 + 36 = 72.
    if (isDockLayout)
        height += 2 * scaledDockPadding + 2 * dockChromeVerticalPadding;
    return height;
}

// The key names must match those applyStripLayoutReport reads.
QVariantMap stripLayoutReport(const StripMetrics& metrics, double lastDockChromeWidth)
{
    QVariantMap report{{QStringLiteral("height"), metrics.reportedHeight()}};
    if (metrics.isDockLayout && lastDockChromeWidth > 1)
        report.insert(QStringLiteral("width"), lastDockChromeWidth);
    return report;
}

double magnifyScale(bool magnifyOnHover, bool hovered, double widgetSpacing, double layoutWidth)
{
    if (!magnifyOnHover || !hovered)
        return 1.0;
    // An unmeasured item counts as 100 wide, which also avoids dividing by zero. Spacing 8 then
    // gives 1.08, while a 40 wide item would reach 1.2 and is held at 1.15.
    const double width = layoutWidth > 0 ? layoutWidth : 100.0;
    return 1.0 + std::min(0.15, widgetSpacing / width);
}

double dockWidth(double screenWidth, double dockContentWidth)
{
    // A 1920 wide screen allows at most 1896. The floor of 80 applies to the limit, not the
    // result, so narrower content keeps its own width.
    return std::min(std::max(screenWidth - 24, 80.0), dockContentWidth);
}

QRectF panelFrame(const StripSettings& settings, const QRectF& screen, double thickness, double dockContentWidth,
                  bool hidden)
{
    const double gx = screen.x();
    const double gy = screen.y();
    const double w = screen.width();
    const double h = screen.height();
    const double t = thickness;
    const double ox = settings.offsetX;
    const double oy = settings.offsetY;
    const bool dock = isDockLayout(settings);
    const bool notch = isNotchLayoutOf(settings);

    switch (settings.barPosition) {
    case TessarineBarPosition::top:
    case TessarineBarPosition::bottom: {
        const double width = dock ? dockWidth(w, dockContentWidth) : w;
        const double x = dock ? gx + (w - width) * 0.5 + ox : gx + ox;
        // Distance from the screen edge inward; a negative value pushes the panel past the edge.
        double e = oy;
        if (dock)
            e = oy - dockOverhang(settings);
        if (settings.barPosition == TessarineBarPosition::top) {
            // The offset is already part of the notch strip's thickness, so using it here would
            // count it twice.
            if (notch)
                e = 0;
            return QRectF(x, hidden ? gy - t : gy + e, width, t);
        }
        // On a 1080 high screen at y 0, with t 30 and e 5, the shown frame starts at 1045. The
        // hidden one ignores e and starts at 1080, just outside the screen.
        return QRectF(x, hidden ? gy + h : gy + h - t - e, width, t);
    }
    case TessarineBarPosition::left:
        // A positive offset moves a vertical strip up the screen, as offsets along the edge always did.
        return QRectF(hidden ? gx - t : gx + oy, gy - ox, t, h);
    case TessarineBarPosition::right:
        return QRectF(hidden ? gx + w : gx + w - t - oy, gy - ox, t, h);
    }
    return QRectF(gx, gy, w, t);
}

QRectF reservedFrame(const StripSettings& settings, const QRectF& panelFrame)
{
    if (!isDockLayout(settings))
        return panelFrame;
    const StripMetrics metrics(settings);
    const double across = 6 * metrics.s + 8;
    const double along = metrics.dockChromeVerticalPadding;
    // At scale 1 this takes 14 off each side and 18 off top and bottom. The dock padding stays
    // inside the reserved part.
    return panelFrame.adjusted(across, along, -across, -along);
}

bool applyStripLayoutReport(const QVariantMap& userInfo, const StripSettings& settings,
                            std::optional<double> screenWidth, double& stripContentHeight, double& dockContentWidth)
{
    const std::optional<double> height = numberIn(userInfo, QStringLiteral("height"));
    // Returns before either output is written, so a rejected report leaves both stored values as
    // they were.
    if (!height || std::isnan(*height))
        return false;
    stripContentHeight = std::clamp(*height, 30.0, 280.0);
    const std::optional<double> width = numberIn(userInfo, QStringLiteral("width"));
    // A width that fails these tests keeps the old dock width, though the new height still counts.
    // Accepted widths are raised to at least 120, but the screen limit wins: 50 becomes 120 on a
    // 1920 wide screen and 80 on a 100 wide one.
    if (isDockLayout(settings) && width && std::isfinite(*width) && *width > 40 && screenWidth)
        dockContentWidth = std::min(std::max(*screenWidth - 24, 80.0), std::max(*width, 120.0));
    return true;
}

HotZoneStatus hotZoneStatus(TessarineBarPosition position, const QRect& screen, const QPoint& pointer)
{
    // Edges are measured as the original platform measured them: the far edge is x + width, not
    // QRect::right(), and a pointer on the last pixel row is one unit from the edge.
    const double minX = screen.x();
    const double minY = screen.y();
    const double maxX = screen.x() + double(screen.width());
    const double maxY = screen.y() + double(screen.height());
    const double px = pointer.x();
    const double py = pointer.y();

    HotZoneStatus status;
    if (isHorizontal(position)) {
        // Leaves out 35 % at each end: on a 1920 wide screen at x 0, the pointer must be between
        // about 672 and 1248. Elsewhere both flags stay false.
        const double margin = screen.width() * 0.7 * 0.5;
        if (px < minX + margin || px > maxX - margin)
            return status;
    } else {
        const double margin = screen.height() * 0.7 * 0.5;
        if (py < minY + margin || py > maxY - margin)
            return status;
    }
    switch (position) {
    case TessarineBarPosition::top:
        status = {py <= minY + 95, py <= minY + 4};
        break;
    case TessarineBarPosition::bottom:
        // On a 1080 high screen at y 0, reach begins at 985 and the edge at 1076, so the last row,
        // 1079, is at the edge.
        status = {py >= maxY - 95, py >= maxY - 4};
        break;
    case TessarineBarPosition::left:
        status = {px <= minX + 95, px <= minX + 4};
        break;
    case TessarineBarPosition::right:
        status = {px >= maxX - 95, px >= maxX - 4};
        break;
    }
    return status;
}

QRect hotZoneReach(TessarineBarPosition position, const QRect& screen)
{
    // Must equal the 95 in hotZoneStatus, as must the 0.7 below, or the frame and the test drift
    // apart.
    constexpr double kReach = 95;
    constexpr double kSpare = 4;
    const double minX = screen.x();
    const double minY = screen.y();
    const double maxX = screen.x() + double(screen.width());
    const double maxY = screen.y() + double(screen.height());
    const double alongX = screen.width() * 0.7 * 0.5;
    const double alongY = screen.height() * 0.7 * 0.5;
    QRectF zone;
    switch (position) {
    case TessarineBarPosition::top:
        zone = QRectF(QPointF(minX + alongX, minY), QPointF(maxX - alongX, minY + kReach));
        break;
    case TessarineBarPosition::bottom:
        zone = QRectF(QPointF(minX + alongX, maxY - kReach), QPointF(maxX - alongX, maxY));
        break;
    case TessarineBarPosition::left:
        zone = QRectF(QPointF(minX, minY + alongY), QPointF(minX + kReach, maxY - alongY));
        break;
    case TessarineBarPosition::right:
        zone = QRectF(QPointF(maxX - kReach, minY + alongY), QPointF(maxX, maxY - alongY));
        break;
    }
    // toAlignedRect rounds outward, so fractional margins never shrink the zone. A top zone 95
    // deep from y 0 runs from -4 to 99.
    return zone.adjusted(-kSpare, -kSpare, kSpare, kSpare).toAlignedRect();
}

QString swiftDoubleText(double value)
{
    // Handled apart because "nan" and "inf" hold neither a point nor an "e" and would get ".0"
    // appended below.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers gain ".0", so 3 becomes "3.0"; exponent forms such as "1e+20" are left alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Field order and number format are fixed, so equal inputs give equal keys. Since doubles go in as
// text, even a not-a-number scale matches itself from one key to the next.
QString layoutRebuildKey(const StripRebuildInputs& in)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{flag(in.videoAutohide),
                       flag(in.videoPlaying),
                       in.videoPageTitle,
                       flag(in.musicHasContent),
                       QString::number(in.upNextTrackCount),
                       swiftDoubleText(in.scale),
                       settings::toString(in.barPosition),
                       flag(in.dockMode),
                       swiftDoubleText(in.dockPadding)}
        .join(QLatin1Char('-'));
}

} // namespace tessarine::strip
