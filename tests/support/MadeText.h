#pragma once

#include <QString>

namespace tessarine::testing {

// Three hundred different emoji in a row, as a user copies a whole block of them from a chart (U+1F4FE,
// unassigned, left out): each a colour picture inside the emoji font, none repeated for a cache to share.
inline QString threeHundredEmoji()
{
    QString row;
    for (char32_t emoji = 0x1F400; emoji <= 0x1F4FD; ++emoji)
        row += QString::fromUcs4(&emoji, 1);
    for (char32_t emoji = 0x1F600; emoji < 0x1F600 + 46; ++emoji)
        row += QString::fromUcs4(&emoji, 1);
    return row;
}

} // namespace tessarine::testing
