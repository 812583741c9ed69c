#pragma once

#include "platform/symbols/IconThemeFiles.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tessarine::platform {

// Widgets name their pictures with the original platform's symbol names ("hourglass",
// "music.note"). This map turns them into freedesktop icon-theme names; a symbol nobody mapped, or
// whose theme icon is not installed, draws as a neutral glyph so a view never shows a hole.

// The icon-theme name standing for a symbol name, or an empty string when none is mapped.
QString themeIconNameForSymbol(const QString& symbol);

// Every symbol name this map can draw (mapped to a theme icon or drawn by us).
QStringList knownSymbolNames();

// True when the symbol draws as more than the neutral glyph: drawn by us, or its icon found in the
// desktop's theme (under its own or a symbolic name) or, failing that, in our own set (breeze). A theme
// that lacks one symbol does not take the others with it.
bool hasSymbol(const QString& symbol);

// The symbol's theme icon (its symbolic form first, one that stays a glyph when tinted), or the
// neutral glyph.
QIcon symbolIcon(const QString& symbol);

// An icon of the desktop's icon theme by its own name (an application's Icon= entry), with the theme
// we install as the fallback where no desktop names one. Null when no theme has it.
QIcon themeIcon(const QString& name);

// A neutral glyph: a rounded outline square, drawn in whatever colour the caller tints it.
QIcon neutralSymbolIcon();

// The symbol drawn into a square of `size` device-independent pixels and tinted with `color`
// (symbols are monochrome on the strip, like the text around them). The theme's symbolic icons come
// first; a full-colour picture is never tinted: its smaller line-art size stands in, else it is drawn
// in its own colours.
QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// The key under which symbolPixmap keeps the tinted symbol of `physical` device pixels in the pixmap
// cache, also where the workers' drawings go, so each finds what the other drew. The theme's names are
// part of it: a switch of icon theme draws afresh.
QString symbolPixmapCacheKey(const QString& symbol, int physical, const QColor& color, qreal devicePixelRatio);

// What symbolPixmap tints, drawn afresh: the symbol in a square of `pixelSize` device pixels, as an
// alpha mask (Format_Alpha8); null for a symbol drawn in its own colours.
QImage symbolMask(const QString& symbol, int pixelSize);

// What symbolPixmap draws before any tint, in the picture's own colours, and whether a tint is laid
// on it (false for a full-colour picture standing in where no glyph exists).
struct SymbolSource {
    QImage image;
    bool tinted = true;
};
SymbolSource symbolSource(const QString& symbol, int pixelSize);

// What drawing a symbol away from the GUI thread needs of the toolkit's settings, which live there:
// the icon themes, and the ratio the toolkit's icons draw at when they know no screen.
struct SymbolDrawingContext {
    IconThemes themes;
    qreal toolkitRatio = 1.0;
};
// The context now. GUI thread.
SymbolDrawingContext currentSymbolDrawingContext();

// True for a symbol the program draws itself (no file read, next to nothing to draw): symbolPixmap
// costs nothing for it.
bool isProgramDrawnSymbol(const QString& symbol);

// symbolSource for a symbol of the icon themes, found and drawn from their files as the toolkit's
// icons would draw them, on any thread: reads index files and the symbol's files (each a regular file
// within a bound), so workers only. Empty for a symbol the program draws itself.
SymbolSource symbolSourceFromFiles(const QString& symbol, int pixelSize, const SymbolDrawingContext& context);

// A picture file (a compiled-in ":/..." resource or a small file) as an icon made of it draws it in a
// square of `pixelSize` pixels: fitted, a bitmap never enlarged. Any thread; null when it does not draw.
QImage resourcePictureImage(const QString& path, int pixelSize, qreal toolkitRatio);

} // namespace tessarine::platform
