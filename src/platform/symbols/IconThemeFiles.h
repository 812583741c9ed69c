#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessarine::platform {

// The icon themes an icon name is looked up in, as the toolkit has them now: the desktop's theme, the
// theme we install as its fallback, and the folders both are searched in. Read on the GUI thread (the
// toolkit's settings live there) and handed to a worker with the names to find.
struct IconThemes {
    QString theme;
    QString fallbackTheme;
    QStringList searchPaths;
    // Folders of loose pictures looked in last (/usr/share/pixmaps).
    QStringList pictureFolders;

    bool operator==(const IconThemes&) const = default;
};

// The themes now; sets the fallback theme up first when nothing did yet. GUI thread.
IconThemes currentIconThemes();

// The file that draws the first of `names` any theme has, following the freedesktop icon theme
// lookup: the desktop's theme and the themes it inherits, then our fallback and hicolor, each for the
// design nearest `pixelSize` (a larger one before a smaller one at the same distance), then the loose
// picture folders. A name given with a picture extension ("foo.png", as some entries write it) is
// looked up without it. Empty when none is found. Reads index files (bounded) and asks the file system
// whether files exist: workers only. Index files are read once per theme and kept.
QString themeIconFile(const QStringList& names, const IconThemes& themes, int pixelSize);

// The file the toolkit's own theme lookup picks for `name` asked at `size` pixels for a screen of
// `scale` (an integer, rounded up) pixels per pixel: the first theme of the order above that has the
// name, a folder of that exact size and scale if any, else the nearest in pixels, bitmaps first.
// Workers only, as themeIconFile.
QString toolkitThemeIconFile(const QString& name, const IconThemes& themes, int size, int scale);

// The design sizes the first theme of that lookup that has `name` draws it at, in its index's order
// (the sizes the toolkit's icon of that name lists). Workers only, as themeIconFile.
QList<int> themeIconDesignSizes(const QString& name, const IconThemes& themes);

} // namespace tessarine::platform
