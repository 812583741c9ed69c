#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::widgets::desk {

// Where a desktop's themes live: GTK themes under "themes" and KDE colour schemes under
// "color-schemes" of each data folder, GTK themes also in ~/.themes.
struct ThemeFolders {
    // Searched in order; the first folder that has the theme wins, as the desktop's own lookup does.
    QStringList dataFolders;
    QString home;

    // The session's: $XDG_DATA_HOME, then $XDG_DATA_DIRS, and $HOME.
    static ThemeFolders standard();
};

// The window background a GTK theme defines (its gtk-3.0 style sheet and what it imports from its own
// folder, else its gtk-2.0 colour scheme); none when the theme is not found or names no such colour.
// Reads at most a few megabytes; runs off the main thread.
std::optional<QColor> gtkThemeBackground(const QString& theme, const ThemeFolders& folders);

// A KDE colour scheme's window background ([Colors:Window] BackgroundNormal); none when the scheme's
// file is not found or has none.
std::optional<QColor> kdeColorSchemeBackground(const QString& scheme, const ThemeFolders& folders);

// Whether a theme is a dark one, told by what it looks like: its window background darker than the
// middle. The toolkit's built-in themes (Adwaita, HighContrast and their dark forms) are known; a theme
// whose colours cannot be read is told by its name holding "dark", the only hint left.
bool gtkThemeLooksDark(const QString& theme, const ThemeFolders& folders);
bool kdeColorSchemeLooksDark(const QString& scheme, const ThemeFolders& folders);

// One colour in a GTK style sheet's notation ("#263238", "rgb(38, 50, 56)", "white", "shade(@bg,
// 0.9)", ...), with `@name` looked up through `lookup`. None for what it cannot read.
std::optional<QColor> parseGtkColor(const QString& text,
                                    const std::function<std::optional<QColor>(const QString&)>& lookup);

} // namespace tessarine::widgets::desk
