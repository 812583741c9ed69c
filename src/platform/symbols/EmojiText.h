#pragma once

#include <QString>

namespace tessarine::platform {

// True when the text is exactly one user-perceived character (one extended grapheme cluster) and at
// least one code point of it carries the Unicode Emoji property. Note that plain digits, '#' and '*'
// carry that property too, so a single "7" counts.
bool isSingleEmoji(const QString& text);

// The colour emoji font the program draws emoji with.
QString colourEmojiFamily();

// Plain text as rich text for a label, every character escaped, with each emoji shown as one (a
// character with emoji presentation, or one asked for with the emoji variation selector or a keycap)
// set in the colour emoji font. Text fonts often carry monochrome drawings of the same characters, which
// the font fallback would otherwise pick. Spaces and line breaks are kept as they are.
QString richTextWithColourEmoji(const QString& plain);

} // namespace tessarine::platform
