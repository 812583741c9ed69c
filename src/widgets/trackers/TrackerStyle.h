#pragma once

#include "strip/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tessarine::widgets::trackers {

// The tracker views and dashboards draw with the kit's type ramp and text shades.
using strip::TextStyle;
using strip::textStyleFont;
using Shade = strip::TextShade;
inline QColor shadeColor(const QPalette& palette, Shade shade)
{
    return strip::textShade(palette, shade);
}

// Sets the widget's font and text colour (the palette's grey for every shade but the primary one).
void applyTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight = QFont::Normal,
                    Shade shade = Shade::primary);

// A button's symbol at the height of its text, in its text colour.
void setButtonSymbol(QPushButton* button, const QString& symbol);

// Runs `draw` now and again at each change of `widget`'s palette (a switch of look): for symbols drawn
// into pixmaps in the palette's colours, which would otherwise keep the look they were drawn in.
void drawInEveryLook(QWidget* widget, std::function<void()> draw);

// Strip items: a row of children 4 apart, vertically centred, the item as large as the row; and a
// symbol drawn 17 x scale in the label colour (that of the palette the strip gives the item).
QHBoxLayout* makeStripItemRow(QWidget* item);
void setStripSymbol(QLabel* label, const QString& symbol, double scale, const QColor& labelColor);
// The strip's time text size: 13 x scale.
void setStripTextSize(QWidget* text, double scale);

// A widget view's top: its headline, then the centred text shown while it has nothing to list
// (returned, to be shown or hidden), both added to layout.
QLabel* addViewHeading(QVBoxLayout* layout, QWidget* owner, const QString& heading, const QString& emptyText,
                       const QString& emptyObjectName);

} // namespace tessarine::widgets::trackers
