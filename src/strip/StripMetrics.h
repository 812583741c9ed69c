#pragma once

#include "settings/SettingsEnums.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessarine::strip {

using settings::TessarineBarPosition;

enum class StripSeparatorStyle { line, bullet, space };

// The strip-wide settings the strip view and the panel read, taken from the settings store and the
// separator settings in one go so the layout rules stay pure functions of plain values.
struct StripSettings {
    double menuBarScale = 1.0;
    TessarineBarPosition barPosition = TessarineBarPosition::top;
    bool dockMode = false;
    bool notchBackground = false;
    double dockPadding = 3.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    bool autoHide = false;
    bool showBackground = false;
    bool backgroundUseSystem = true;
    bool backgroundPerWidget = false;
    double backgroundCornerRadius = 8.0;
    QColor backgroundColor = QColor(0, 0, 0, 64);
    bool widgetMagnifyOnHover = false;
    bool videoAutohide = false;
    bool musicAutohide = true;
    // Separator settings.
    bool separatorsEnabled = false;
    StripSeparatorStyle separatorStyle = StripSeparatorStyle::line;
    double widgetSpacing = 8.0;
};

// The metrics of the strip view, computed from the settings (and, for two of them, from view state).
struct StripMetrics {
    // `messageLines`: how many lines the shown message takes (0 when none; a message has at least one).
    explicit StripMetrics(const StripSettings& settings, int messageLines = 0, bool notchStripHovered = false);

    const StripSettings& settings;
    double s;
    bool isDockLayout;
    bool isNotchLayout;
    double scaledDockPadding;
    double stripThickness;
    double messageExtraHeight;
    double notchHoverPadding;
    double rowHorizontalPadding;
    double widgetCornerRadius;
    double dockChromeVerticalPadding;

    // Thickness of the whole view: the bar plus the message band.
    double totalThickness() const { return stripThickness + messageExtraHeight; }
    // "height" of the layout report.
    double reportedHeight() const;
};

// The height of the message's pill at scale `s`: 26 x s for one line, half as much again for each
// line more.
inline double messagePillHeight(int lines, double s)
{
    return (26 + 13 * (lines > 1 ? lines - 1 : 0)) * s;
}

bool isDockLayout(const StripSettings& settings);
// How far a dock-style panel reaches past its screen edge: s x 2 + s x 6 + 10 + padding x s.
double dockOverhang(const StripSettings& settings);
// Clamp of a stored menu-bar scale; not-a-number gives 1.
double clampMenuBarScale(double value);

// The layout report posted as tessarineMenuBarStripLayoutChanged: "height" always, "width" in the dock
// style once a dock chrome width above 1 was measured.
QVariantMap stripLayoutReport(const StripMetrics& metrics, double lastDockChromeWidth);

// Magnification of an item of unmagnified width layoutWidth (0 before it was measured).
double magnifyScale(bool magnifyOnHover, bool hovered, double widgetSpacing, double layoutWidth);

// --- Panel geometry. Everything below is in Qt's global coordinates (top-left origin, y down). ---

// Width of a dock-style panel on a screen of the given width.
double dockWidth(double screenWidth, double dockContentWidth);

// The panel's shown or hidden frame on a screen. thickness is the strip's content height.
QRectF panelFrame(const StripSettings& settings, const QRectF& screen, double thickness, double dockContentWidth,
                  bool hidden);

// The part of a shown panel's frame the strip keeps other windows out of: all of it, except in the dock
// style, where the frame also holds the room around the dock's body (for its shadow), which stays free.
QRectF reservedFrame(const StripSettings& settings, const QRectF& panelFrame);

// Applies a size report to the stored height and dock width. Returns false when the report carries
// no usable "height" (it is then ignored entirely).
bool applyStripLayoutReport(const QVariantMap& userInfo, const StripSettings& settings,
                            std::optional<double> screenWidth, double& stripContentHeight, double& dockContentWidth);

struct HotZoneStatus {
    bool withinReach = false;
    bool atEdge = false;
    bool operator==(const HotZoneStatus&) const = default;
};

// Where the pointer stands against the middle 30 % of the strip's edge of one screen.
HotZoneStatus hotZoneStatus(TessarineBarPosition position, const QRect& screen, const QPoint& pointer);
// The frame of a screen in which hotZoneStatus finds the pointer within reach, with a few points to
// spare on every side.
QRect hotZoneReach(TessarineBarPosition position, const QRect& screen);

// The rebuild key of the strip content: nine fields joined by "-".
struct StripRebuildInputs {
    bool videoAutohide = false;
    bool videoPlaying = false;
    QString videoPageTitle;
    bool musicHasContent = false;
    int upNextTrackCount = 0;
    double scale = 1.0;
    TessarineBarPosition barPosition = TessarineBarPosition::top;
    bool dockMode = false;
    double dockPadding = 3.0;
};
QString layoutRebuildKey(const StripRebuildInputs& inputs);

// Shortest decimal text that reads back to the same double, always with a fractional part ("1.0").
QString swiftDoubleText(double value);

} // namespace tessarine::strip
