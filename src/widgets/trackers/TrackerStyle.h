#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace tessarine::widgets::trackers {

// The text styles and foreground shades the tracker views and dashboards are drawn with, relative to
// the application's font and to the palette's text colour, so they follow the light and dark looks.
enum class TextStyle { title2, headline, body, subheadline, caption, caption2 };
QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);

enum class Shade { primary, secondary, tertiary, quaternary };
QColor shadeColor(const QPalette& palette, Shade shade);

// Sets the widget's font and text colour (the palette's grey for every shade but the primary one).
void applyTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight = QFont::Normal, Shade shade = Shade::primary);

} // namespace tessarine::widgets::trackers
