#pragma once

#include <QFont>

class QWidget;

// Small pieces the media widgets' views share.
namespace tessarine::widgets::media {

// The default font at a pixel size, at least one pixel.
QFont pixelSizedFont(double pixelSize, QFont::Weight weight = QFont::Normal);
// The widget's text in the secondary colour of its palette.
void makeSecondary(QWidget* widget);
// The digits keep their width, so a running time does not make its neighbours jump.
QFont monospacedDigits(const QFont& font);

} // namespace tessarine::widgets::media
