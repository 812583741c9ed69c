#pragma once

#include <QString>

namespace tessarine::platform {

// True when the text is exactly one user-perceived character (one extended grapheme cluster) and at
// least one code point of it carries the Unicode Emoji property. Note that plain digits, '#' and '*'
// carry that property too, so a single "7" counts.
bool isSingleEmoji(const QString& text);

} // namespace tessarine::platform
