#pragma once

#include <QString>

namespace tessarine::platform {

// Lengths the user sees: user-perceived characters (extended grapheme clusters), never bytes or
// UTF-16 code units. A flag, a family emoji or a letter with combining accents is one character.
qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters; empty for a count of 0 or less.
QString graphemePrefix(const QString& text, qsizetype count);

// Trimmed of white space and line breaks at both ends (Unicode white space).
QString trimmedWhitespaceAndNewlines(const QString& text);
// Trimmed of spaces and tabs at both ends; line breaks stay.
QString trimmedSpacesAndTabs(const QString& text);

} // namespace tessarine::platform
