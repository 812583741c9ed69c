#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

// The one type ramp and the one ladder of text shades every view outside the strip bar draws with
// (popovers, widget views, settings pages, dashboards). Sizes are fractions of the application font,
// so a user who picks a larger font gets larger captions and titles everywhere alike; shades are the
// palette's text colour at fixed strengths, so they follow the light and dark looks.
namespace tessarine::strip {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

// The style's size as a fraction of the application font's.
double textStyleScale(TextStyle style);

// The application font at the style's size. A headline is at least demibold.
QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);

// Text (primary), secondary and tertiary text, and the faintest (quaternary) shade that separators
// and fills are made from.
enum class TextShade { primary, secondary, tertiary, quaternary };
QColor textShade(const QPalette& palette, TextShade shade);

// A hairline between rows or groups.
QColor separatorColor(const QPalette& palette);
// The background of a row, tile or well: half the quaternary shade.
QColor fillColor(const QPalette& palette);

// Where each line of `text` starts once it is broken into lines at most `width` wide in `font`: at
// spaces where it can be, inside a word (a long path) where it cannot.
QList<qsizetype> wrappedLineStarts(const QString& text, const QFont& font, double width);

} // namespace tessarine::strip
