#pragma once

#include <QString>

class QLabel;

namespace tessarine::platform {

// Text from outside the program (a player's title, a task from another program's file, a service's
// answer, what the user typed) is kept whole in its model, but what a label, a tool tip or an
// animation is handed of it is cut to this many characters: more than any popover line shows, and
// cheap to lay out at every redraw.
inline constexpr qsizetype kOutsideTextChars = 1000;

// `text` cut to at most `maxChars` UTF-16 units between two user-perceived characters, ending in "…"
// when cut. Short text comes back as it is; a long one costs only its start.
QString boundedOutsideText(const QString& text, qsizetype maxChars = kOutsideTextChars);

// A tool tip that shows `text`, bounded, as the characters it is. The toolkit reads a tool tip as rich
// text when it looks like markup, and then loads the pictures it names on the main thread; such text
// is escaped inside a rich-text frame (line breaks kept), other text is handed on as it is.
QString plainToolTip(const QString& text);

// A menu entry's or button's text: "&" shown as itself rather than marking a shortcut key.
QString plainMenuText(const QString& text);

// Makes `label` show `text`, bounded, as the characters it is (never as markup).
void setPlainLabelText(QLabel* label, const QString& text);

} // namespace tessarine::platform
