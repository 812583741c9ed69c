#pragma once

#include <QString>

#include <cstdint>

namespace tessarine::palette {

// A 64-bit summary of which characters a text holds: a, z and the digits have a bit each, every
// other character shares one of the remaining bits by its code. A text can only start with, equal
// or contain a query when every bit of the query's mask is also in the text's mask, so a search
// skips the full comparison for entries whose mask lacks one; two different characters sharing a
// bit only let an entry through to the full comparison, never drop one.
inline std::uint64_t characterMask(const QString& text)
{
    std::uint64_t mask = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        unsigned bit;
        if (code >= u'a' && code <= u'z')
            bit = code - u'a';
        else if (code >= u'0' && code <= u'9')
            bit = 26 + (code - u'0');
        else
            bit = 36 + code % 28;
        mask |= std::uint64_t(1) << bit;
    }
    return mask;
}

// The same for each pair of neighbouring characters: a text that starts with or contains a query
// holds each of the query's pairs too, in the same order, so it holds their bits. Stricter than the
// characters alone where many names share most letters.
inline std::uint64_t characterPairMask(const QString& text)
{
    std::uint64_t mask = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const std::uint32_t pair = (std::uint32_t(text.at(i - 1).unicode()) << 16) | text.at(i).unicode();
        // A multiplicative hash; its top six bits pick the bit.
        mask |= std::uint64_t(1) << ((pair * 0x9E3779B1u) >> 26);
    }
    return mask;
}

// Whether a text of mask `text` may hold every character (or pair) of a query of mask `query`.
inline bool mayContainAll(std::uint64_t text, std::uint64_t query)
{
    return (query & ~text) == 0;
}

} // namespace tessarine::palette
