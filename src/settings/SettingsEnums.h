#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tessarine::settings {

// Raw-valued enumerations persisted by their raw value. fromString is an exact, case-sensitive match;
// anything else gives none, and each caller picks its own fallback.

enum class TessarineBarPosition { top, bottom, left, right };

inline constexpr std::array<TessarineBarPosition, 4> kAllTessarineBarPositions{
    TessarineBarPosition::top, TessarineBarPosition::bottom, TessarineBarPosition::left, TessarineBarPosition::right};

inline QString toString(TessarineBarPosition value)
{
    switch (value) {
    case TessarineBarPosition::top:
        return QStringLiteral("top");
    case TessarineBarPosition::bottom:
        return QStringLiteral("bottom");
    case TessarineBarPosition::left:
        return QStringLiteral("left");
    case TessarineBarPosition::right:
        return QStringLiteral("right");
    }
    return QStringLiteral("top");
}

inline std::optional<TessarineBarPosition> tessarineBarPositionFromString(const QString& raw)
{
    for (TessarineBarPosition value : kAllTessarineBarPositions) {
        if (toString(value) == raw)
            return value;
    }
    return std::nullopt;
}

// Left and right strips run along the screen's height.
inline bool isVertical(TessarineBarPosition value)
{
    return value == TessarineBarPosition::left || value == TessarineBarPosition::right;
}

enum class TessarineStripAppearance { minimal, dock, notch };

inline constexpr std::array<TessarineStripAppearance, 3> kAllTessarineStripAppearances{
    TessarineStripAppearance::minimal, TessarineStripAppearance::dock, TessarineStripAppearance::notch};

inline QString toString(TessarineStripAppearance value)
{
    switch (value) {
    case TessarineStripAppearance::minimal:
        return QStringLiteral("minimal");
    case TessarineStripAppearance::dock:
        return QStringLiteral("dock");
    case TessarineStripAppearance::notch:
        return QStringLiteral("notch");
    }
    return QStringLiteral("minimal");
}

inline std::optional<TessarineStripAppearance> tessarineStripAppearanceFromString(const QString& raw)
{
    for (TessarineStripAppearance value : kAllTessarineStripAppearances) {
        if (toString(value) == raw)
            return value;
    }
    return std::nullopt;
}

// The browser the web-search and maps widgets open their searches in. "chrome" stands for Chrome or
// Chromium; "safari" stays a valid stored value and means the desktop's default browser.
enum class WebSearchBrowser { safari, chrome };

inline constexpr std::array<WebSearchBrowser, 2> kAllWebSearchBrowsers{WebSearchBrowser::safari,
                                                                       WebSearchBrowser::chrome};

inline QString toString(WebSearchBrowser value)
{
    switch (value) {
    case WebSearchBrowser::safari:
        return QStringLiteral("safari");
    case WebSearchBrowser::chrome:
        return QStringLiteral("chrome");
    }
    return QStringLiteral("safari");
}

inline std::optional<WebSearchBrowser> webSearchBrowserFromString(const QString& raw)
{
    for (WebSearchBrowser value : kAllWebSearchBrowsers) {
        if (toString(value) == raw)
            return value;
    }
    return std::nullopt;
}

// Hashing by raw value, so these can key QHash / QSet the way the raw values do.
inline size_t qHash(TessarineBarPosition value, size_t seed = 0)
{
    return ::qHash(toString(value), seed);
}
inline size_t qHash(TessarineStripAppearance value, size_t seed = 0)
{
    return ::qHash(toString(value), seed);
}
inline size_t qHash(WebSearchBrowser value, size_t seed = 0)
{
    return ::qHash(toString(value), seed);
}

} // namespace tessarine::settings
