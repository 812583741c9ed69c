#pragma once

#include "platform/symbols/SymbolMap.h"

#include <QIcon>
#include <QString>
#include <QStringList>

namespace tessarine::platform::testing {

// Sets the desktop's icon theme and the fallback theme its session names, as the desktop's platform
// integration does, for one test, and puts the previous ones back.
class IconThemeGuard {
public:
    explicit IconThemeGuard(const QString& theme, const QString& fallback = QStringLiteral("hicolor"))
    {
        // The map's own start-up settings first, so they cannot undo ours and are what comes back.
        hasSymbol(QStringLiteral("hourglass"));
        m_theme = QIcon::themeName();
        m_fallback = QIcon::fallbackThemeName();
        m_paths = QIcon::themeSearchPaths();
        QIcon::setThemeName(theme);
        QIcon::setFallbackThemeName(fallback);
    }
    ~IconThemeGuard()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackThemeName(m_fallback);
        QIcon::setThemeName(m_theme);
    }
    IconThemeGuard(const IconThemeGuard&) = delete;
    IconThemeGuard& operator=(const IconThemeGuard&) = delete;

private:
    QString m_theme;
    QString m_fallback;
    QStringList m_paths;
};

} // namespace tessarine::platform::testing
