#pragma once

#include "strip/PopoverAnchor.h"
#include "strip/TextStyle.h"

#include <QFont>
#include <QFrame>
#include <QSize>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// What the git strip item's popovers share: their size rule, margins, text styles and dividers.
namespace tessarine::widgets::git {

// The stage and commit popovers: at least `least` and grown to what they list, in the strip's own look.
strip::PopoverAnchor::Options growingPopoverOptions(QSize least);

// The margin around a popover's contents.
inline constexpr int kPopoverMargin = 16;

// The text styles the popovers use, from the kit's type ramp.
inline QFont popoverHeadlineFont()
{
    return strip::textStyleFont(strip::TextStyle::headline);
}
inline QFont popoverSubheadlineFont(QFont::Weight weight = QFont::Normal)
{
    return strip::textStyleFont(strip::TextStyle::subheadline, weight);
}
inline QFont popoverCalloutFont()
{
    return strip::textStyleFont(strip::TextStyle::callout);
}

// A plain-text label in `font`, in the secondary colour when `secondary`.
QLabel* makePopoverText(const QString& text, const QFont& font, bool secondary, QWidget* parent);
// A sunken line of `shape` (horizontal or vertical).
QFrame* makePopoverDivider(QFrame::Shape shape, QWidget* parent);
// The frame of the stage and commit contents: default margins, rows 12 apart, sized to fit, a title.
QVBoxLayout* makeTitledPopoverLayout(QWidget* content, const QString& title);

} // namespace tessarine::widgets::git
