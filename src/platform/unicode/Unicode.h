#pragma once

#include <QString>
#include <QStringList>

namespace tessarine::platform::unicode {

// Unicode character data as the system's ICU gives it. The emoji widgets and the clipboard's text
// rules read it; everything follows the Unicode version of the installed ICU.

// "15.0" for Unicode 15, and so on.
QString version();

bool hasEmoji(char32_t scalar);
bool hasEmojiPresentation(char32_t scalar);
bool isEmojiModifierBase(char32_t scalar);
// A Unicode decimal digit (general category Nd).
bool isDecimalDigit(char32_t scalar);

// The Name property in upper case ("GRINNING FACE"), or an empty string when the code point has none.
QString characterName(char32_t scalar);

// The text cut into user-perceived characters (extended grapheme clusters), in order.
QStringList graphemes(const QString& text);
qsizetype graphemeCount(const QString& text);

// Normalization Form C.
QString nfc(const QString& text);
// True when `needle` occurs in `text` once both are brought to NFC, so canonically equivalent
// spellings (a precomposed letter or its base with a combining mark) match. Case-sensitive.
bool containsCanonically(const QString& text, const QString& needle);

} // namespace tessarine::platform::unicode
