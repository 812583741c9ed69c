#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace tessarine::settings {
class WidgetSettingsStore;
}

// How both git strip items are drawn: the live item and the configure window's preview. Sizes are in
// points (one point is one pixel on the strip) multiplied by the item's scale.
namespace tessarine::widgets::git {

// The factor strip sizes are multiplied by: the menu-bar scale, or 1 in the configure preview.
double stripScale(const settings::WidgetSettingsStore& store, bool preview);

// The label colour the strip gives an item, the secondary colour and the pill fill derived from it.
QColor labelColor(const QWidget* widget);
QColor secondaryColor(const QWidget* widget);
QColor pillColor(const QWidget* widget);
// What draws the eye to a repository that needs the user: an operation left half done, a folder gone,
// a failed push.
QColor warningColor(const QWidget* widget);

// A size in points as whole pixels, never below one.
int stripPixels(double points);

// The text sizes of the strip, in points: branches and counts, and the repository name over the
// branch (the caption-2 text style).
inline constexpr double kStripBranchPoints = 13;
inline constexpr double kStripNamePoints = 11;

// The system font at a size in points.
QFont stripFont(double points, QFont::Weight weight = QFont::Normal);

// "—": what stands for a branch that is empty.
inline constexpr char16_t kNoBranch = u'\u2014';

// An empty spacer of a fixed width.
QWidget* makeGap(QWidget* parent);
void setGapWidth(QWidget* gap, int width);

} // namespace tessarine::widgets::git
