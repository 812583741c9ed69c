#include "widgets/git/GitStripStyle.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/StripItemChrome.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::git {

int stripPixels(double points)
{
    return std::max(1, int(std::lround(points)));
}

double stripScale(const settings::WidgetSettingsStore& store, bool preview)
{
    return preview ? 1.0 : store.tessarineMenuBarScale();
}

QColor labelColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryColor(const QWidget* widget)
{
    // The repository name ("Select repo" before one is picked) must read on a grey desktop in the
    // light look too.
    return strip::dimmedStripForeground(widget->palette(), strip::kStripSecondaryTextStrength, 0.85);
}

QColor pillColor(const QWidget* widget)
{
    QColor color = labelColor(widget);
    color.setAlphaF(0.22f);
    return color;
}

QColor warningColor(const QWidget* widget)
{
    // An orange that reads as text on the item's backing in either look, over any desktop: the light
    // look's darkens to a burnt orange on its grey capsule.
    const QColor text = widget->palette().color(QPalette::WindowText);
    return strip::readableStripAccent(text.lightnessF() > 0.5 ? QColor(0xff, 0xa6, 0x3d) : QColor(0xa8, 0x4d, 0x00),
                                      text);
}

QFont stripFont(double points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(stripPixels(points));
    font.setWeight(weight);
    return font;
}

QWidget* makeGap(QWidget* parent)
{
    auto* gap = new QWidget(parent);
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}

void setGapWidth(QWidget* gap, int width)
{
    gap->setFixedSize(std::max(0, width), 1);
}

} // namespace tessarine::widgets::git
