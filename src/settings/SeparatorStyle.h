/*
 * Turns separator styles into their stored text and back. Parsing searches the style list through
 * toString, so each spelling lives in one place.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tessarine::settings {

// The separator drawn between neighbouring strip items, stored by its raw value.
enum class SeparatorStyle { line, bullet, space };

// separatorStyleFromString searches this list, so a style missing here would still print but never
// parse.
inline constexpr std::array<SeparatorStyle, 3> kAllSeparatorStyles{SeparatorStyle::line, SeparatorStyle::bullet,
                                                                   SeparatorStyle::space};

inline QString toString(SeparatorStyle value)
{
    switch (value) {
    case SeparatorStyle::line:
        return QStringLiteral("line");
    case SeparatorStyle::bullet:
        return QStringLiteral("bullet");
    case SeparatorStyle::space:
        return QStringLiteral("space");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it prints as
    // "line".
    return QStringLiteral("line");
}

// Exact, case-sensitive match of a raw value.
inline std::optional<SeparatorStyle> separatorStyleFromString(const QString& raw)
{
    for (SeparatorStyle style : kAllSeparatorStyles) {
        if (toString(style) == raw)
            return style;
    }
    return std::nullopt;
}

inline size_t qHash(SeparatorStyle value, size_t seed = 0)
{
    return ::qHash(toString(value), seed);
}

} // namespace tessarine::settings
