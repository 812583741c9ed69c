#include "platform/symbols/EmojiText.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace tessarine::platform {

bool isSingleEmoji(const QString& text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    const qsizetype end = finder.toNextBoundary();
    if (end != text.size())
        return false;
    for (const char32_t scalar : text.toUcs4()) {
        if (u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI))
            return true;
    }
    return false;
}

} // namespace tessarine::platform
