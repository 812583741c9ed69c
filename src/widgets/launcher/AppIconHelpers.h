#pragma once

#include "widgets/launcher/FavouriteApp.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QPainter;
class QWidget;

namespace tessarine::widgets::launcher {

class AppLauncherManager;

// Lets the user pick a PNG, JPEG or ICNS picture (starting in the Pictures folder when there is one)
// without blocking; a chosen file goes to setCustomIcon with the group id `groupId` gives at that
// moment. Returns the open chooser.
QFileDialog* chooseCustomIcon(AppLauncherManager& manager, const FavouriteApp& app,
                              std::function<std::optional<QString>()> groupId, QWidget* parent = nullptr);

// How a favourite's picture is fitted into its square.
enum class IconFit { aspectFit, aspectFill };

// Draws the favourite's picture into `square`, clipped to a rounded rectangle of `cornerRadius` (a
// radius of half the side clips to a circle); a favourite whose entry file is gone shows the
// question-mark symbol of `symbolSize` points instead, in `symbolColor`.
void paintFavouriteIcon(QPainter& painter, const QRectF& square, const QIcon& icon, bool fileExists,
                        double cornerRadius, IconFit fit, double symbolSize, const QColor& symbolColor);

// The text fitted into `width` on at most `lines` lines, shortened in the middle when it does not fit.
QString middleElided(const QString& text, const QFont& font, int width, int lines);

// Fonts of the launcher's texts, relative to the application font.
QFont captionFont();
QFont caption2Font();

} // namespace tessarine::widgets::launcher
