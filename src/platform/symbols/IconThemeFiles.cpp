/*
 * Finds icon files by name straight from the folders and index files of icon themes, so no icon
 * object of the toolkit is needed. A lookup reduces the name to a bare stem, puts the themes in
 * search order and takes each one's parsed index from a cache shared by all threads. It then joins
 * root, folder and stem into paths and asks the disk which of them exist. One search takes the
 * nearest design in pixels; the other mirrors the toolkit's choice, which also weighs screen scale
 * and puts bitmaps first.
 */
#include "platform/symbols/IconThemeFiles.h"

#include "platform/files/BoundedFile.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tessarine::platform {

namespace {

// An index file is a few kilobytes; breeze's, with every folder it has, about 60.
constexpr qint64 kMaxIndexBytes = 1024 * 1024;
// A theme inheriting a theme inheriting ...: past this many the rest is not followed.
constexpr int kMaxThemes = 16;

// One folder section of an index, with sizes in unscaled pixels. The kind decides which fields
// count: fixed uses `size` alone, scalable the range `minSize` to `maxSize`, threshold `size` plus
// or minus `threshold`.
struct ThemeFolder {
    QString path; // relative to the theme's folder
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    // Folders drawn for sharper screens hold the same designs at `scale` pixels per pixel.
    int scale = 1;
    enum class Kind { fixed, scalable, threshold } kind = Kind::threshold;
};

struct Theme {
    // Every search path's folder of this theme: icons of one theme may be spread over several.
    QStringList roots;
    QList<ThemeFolder> folders;
    QStringList inherits;
};

// Pixels between the asked size and the nearest size the folder serves, 0 when it serves it. A
// threshold folder of size 22 and threshold 2 serves 20 to 24, so asking for 32 gives 32 - 22 - 2
// = 8. `scale` plays no part, so callers must pass folders of scale 1 only.
int distanceOf(const ThemeFolder& folder, int size)
{
    switch (folder.kind) {
    case ThemeFolder::Kind::fixed:
        return std::abs(folder.size - size);
    case ThemeFolder::Kind::scalable:
        if (size < folder.minSize)
            return folder.minSize - size;
        if (size > folder.maxSize)
            return size - folder.maxSize;
        return 0;
    case ThemeFolder::Kind::threshold:
        if (size < folder.size - folder.threshold)
            return folder.size - folder.threshold - size;
        if (size > folder.size + folder.threshold)
            return size - folder.size - folder.threshold;
        return 0;
    }
    return 0;
}

// Without a readable index the result has its roots but no folders, so lookups find nothing in
// that theme and move on to the next.
Theme readTheme(const QString& name, const QStringList& searchPaths)
{
    Theme theme;
    QString index;
    for (const QString& base : searchPaths) {
        // The toolkit's own resource folders are no folders on disk.
        if (base.startsWith(u':'))
            continue;
        const QString root = base + u'/' + name;
        if (!QFileInfo(root).isDir())
            continue;
        theme.roots.append(root);
        // The first root with an acceptable index describes the theme for all roots; later roots
        // only add places to look for files. Search path order therefore matters.
        if (index.isEmpty() && checkRegularFile(root + QStringLiteral("/index.theme"), kMaxIndexBytes))
            index = root + QStringLiteral("/index.theme");
    }
    if (index.isEmpty())
        return theme;
    const auto bytes = readRegularFile(index, kMaxIndexBytes);
    if (!bytes)
        return theme;
    // Keys grouped by section header. A key repeated in a section keeps its last value, and lines
    // before the first header are dropped.
    QHash<QString, QHash<QString, QString>> sections;
    QString section;
    for (const QByteArray& raw : bytes->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !section.isEmpty())
            sections[section].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    const QHash<QString, QString> head = sections.value(QStringLiteral("Icon Theme"));
    for (const QString& each : head.value(QStringLiteral("Inherits")).split(u',', Qt::SkipEmptyParts))
        theme.inherits.append(each.trimmed());
    // Folders for sharper screens may be listed apart.
    const QStringList listed = head.value(QStringLiteral("Directories")).split(u',', Qt::SkipEmptyParts)
                               + head.value(QStringLiteral("ScaledDirectories")).split(u',', Qt::SkipEmptyParts);
    for (const QString& raw : listed) {
        const QString path = raw.trimmed();
        const QHash<QString, QString> keys = sections.value(path);
        ThemeFolder folder;
        // A missing, unreadable or zero scale becomes 1, because toInt() gives 0 for text that is
        // no number.
        folder.scale = qMax(1, keys.value(QStringLiteral("Scale"), QStringLiteral("1")).toInt());
        folder.path = path;
        folder.size = keys.value(QStringLiteral("Size")).toInt();
        // Also drops a folder that is listed but has no section of its own, since its size then
        // reads as 0.
        if (folder.size <= 0)
            continue;
        // Both limits default to the nominal size, so a scalable folder that gives neither serves
        // just that one size.
        folder.minSize = keys.value(QStringLiteral("MinSize"), QString::number(folder.size)).toInt();
        folder.maxSize = keys.value(QStringLiteral("MaxSize"), QString::number(folder.size)).toInt();
        folder.threshold = keys.value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
        const QString kind = keys.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
        // An unknown type counts as Threshold, the same as a missing one.
        folder.kind = kind == QLatin1String("Fixed")      ? ThemeFolder::Kind::fixed
                      : kind == QLatin1String("Scalable") ? ThemeFolder::Kind::scalable
                                                          : ThemeFolder::Kind::threshold;
        theme.folders.append(folder);
    }
    return theme;
}

// Each theme read once per set of search paths.
std::shared_ptr<const Theme> theme(const QString& name, const QStringList& searchPaths)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Theme>> themes;
    // The paths go into the key in their order, since that order decides which index is read and
    // which root is tried first.
    const QString key = searchPaths.join(u'\n') + u'\t' + name;
    {
        QMutexLocker lock(&mutex);
        if (const auto found = themes.constFind(key); found != themes.cend())
            return *found;
    }
    // Read outside the lock, so a slow disk does not hold up threads that want other themes. Two
    // threads may read the same theme at once; the later insert replaces the earlier entry, and
    // each caller's shared pointer keeps its own copy alive.
    auto read = std::make_shared<const Theme>(readTheme(name, searchPaths));
    QMutexLocker lock(&mutex);
    // Entries stay until the program ends, including the empty ones of themes that were not found.
    themes.insert(key, read);
    return read;
}

// The order is the preference within one folder: existing() returns the first extension that is
// there.
const QStringList& pictureExtensions()
{
    static const QStringList extensions{QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};
    return extensions;
}

QString existing(const QString& stem)
{
    for (const QString& extension : pictureExtensions()) {
        const QString file = stem + extension;
        if (QFileInfo(file).exists())
            return file;
    }
    return {};
}

// `order` points into `theme.folders`, so the theme must outlive the call; only a path is
// returned.
QString findInTheme(const Theme& theme, const QStringList& names, int pixelSize)
{
    // Nearest design first; of two as near, the larger (scaled down, it keeps its detail).
    QList<const ThemeFolder*> order;
    // Folders drawn for sharper screens hold the same designs at more pixels each: sizes here are
    // pixels, so they are not needed.
    for (const ThemeFolder& folder : theme.folders) {
        if (folder.scale == 1)
            order.append(&folder);
    }
    // Being stable, the sort leaves full ties in index order.
    std::stable_sort(order.begin(), order.end(), [pixelSize](const ThemeFolder* a, const ThemeFolder* b) {
        const int da = distanceOf(*a, pixelSize);
        const int db = distanceOf(*b, pixelSize);
        if (da != db)
            return da < db;
        // Asked for 28, fixed folders of 24 and 32 are both 4 away and 32 goes first. Asked for
        // 32, a scalable folder of 16 to 256 and a fixed one of 32 are both at 0, and the scalable
        // one goes first because 256 is larger.
        return std::max(a->size, a->maxSize) > std::max(b->size, b->maxSize);
    });
    // Names are the outermost loop: an earlier name at a distant size beats a later name at the
    // exact size.
    for (const QString& name : names) {
        for (const ThemeFolder* folder : std::as_const(order)) {
            for (const QString& root : theme.roots) {
                if (QString file = existing(root + u'/' + folder->path + u'/' + name); !file.isEmpty())
                    return file;
            }
        }
    }
    return {};
}

// A name to look up in a theme: without a picture extension, never a path.
QString plainName(QString name)
{
    // Just one extension is removed, so "foo.svg.png" becomes "foo.svg".
    for (const QString& extension :
         {QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm"), QStringLiteral(".svgz")}) {
        if (name.endsWith(extension, Qt::CaseInsensitive)) {
            name.chop(extension.size());
            break;
        }
    }
    // The name is joined into a file path later, where a slash could lead out of the theme's
    // folder. A bare ".png" ends up empty here.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..") || name == QLatin1String("."))
        return {};
    return name;
}

// The desktop's theme and what it inherits, breadth first, then ours and what it inherits; hicolor
// last, which every theme inherits in the end.
QStringList themeOrder(const IconThemes& themes)
{
    QStringList order;
    QStringList waiting;
    for (const QString& start : {themes.theme, themes.fallbackTheme}) {
        if (!start.isEmpty())
            waiting.append(start);
        // The limit counts the themes of both starts together. If A inherits B and C, B inherits
        // D, and the fallback is E, the order is A, B, C, D, E, hicolor.
        while (!waiting.isEmpty() && order.size() < kMaxThemes) {
            const QString next = waiting.takeFirst();
            // Skipping themes already listed also ends cycles, such as two themes that inherit
            // each other.
            if (order.contains(next) || next == QLatin1String("hicolor"))
                continue;
            order.append(next);
            waiting.append(theme(next, themes.searchPaths)->inherits);
        }
        waiting.clear();
    }
    // Added outside the limit, so it is searched even when the list is full.
    order.append(QStringLiteral("hicolor"));
    return order;
}

} // namespace

QList<int> themeIconDesignSizes(const QString& name, const IconThemes& themes)
{
    const QString plain = plainName(name);
    if (plain.isEmpty())
        return {};
    for (const QString& each : themeOrder(themes)) {
        const std::shared_ptr<const Theme> found = theme(each, themes.searchPaths);
        QList<int> sizes;
        // A folder counts once however many roots hold the icon, but two folders of equal size
        // list that size twice. Folders of a higher scale are included with their nominal size.
        for (const ThemeFolder& folder : found->folders) {
            for (const QString& root : found->roots) {
                if (!existing(root + u'/' + folder.path + u'/' + plain).isEmpty()) {
                    sizes.append(folder.size);
                    break;
                }
            }
        }
        if (!sizes.isEmpty())
            return sizes;
    }
    return {};
}

namespace {

// `size` is in unscaled pixels and the scale must be equal: a folder of 32 at scale 1 does not
// match 16 at scale 2, though both are 32 device pixels.
bool toolkitMatches(const ThemeFolder& folder, int size, int scale)
{
    if (folder.scale != scale)
        return false;
    switch (folder.kind) {
    case ThemeFolder::Kind::fixed:
        return folder.size == size;
    case ThemeFolder::Kind::scalable:
        return size >= folder.minSize && size <= folder.maxSize;
    case ThemeFolder::Kind::threshold:
        return size >= folder.size - folder.threshold && size <= folder.size + folder.threshold;
    }
    return false;
}

// Compares in device pixels, so folders of different scales can be ranked together. For 16 at
// scale 2, which is 32, a fixed 32 at scale 1 is at 0 and a fixed 24 at scale 2 is at 48 - 32 =
// 16.
int toolkitDistance(const ThemeFolder& folder, int size, int scale)
{
    const int scaled = size * scale;
    switch (folder.kind) {
    case ThemeFolder::Kind::fixed:
        return std::abs(folder.size * folder.scale - scaled);
    case ThemeFolder::Kind::scalable:
        if (scaled < folder.minSize * folder.scale)
            return folder.minSize * folder.scale - scaled;
        if (scaled > folder.maxSize * folder.scale)
            return scaled - folder.maxSize * folder.scale;
        return 0;
    case ThemeFolder::Kind::threshold:
        if (scaled < (folder.size - folder.threshold) * folder.scale)
            return (folder.size - folder.threshold) * folder.scale - scaled;
        if (scaled > (folder.size + folder.threshold) * folder.scale)
            return scaled - (folder.size + folder.threshold) * folder.scale;
        return 0;
    }
    return 0;
}

} // namespace

QString toolkitThemeIconFile(const QString& name, const IconThemes& themes, int size, int scale)
{
    const QString plain = plainName(name);
    if (plain.isEmpty())
        return {};
    for (const QString& each : themeOrder(themes)) {
        const std::shared_ptr<const Theme> found = theme(each, themes.searchPaths);
        // The toolkit lists a theme's bitmaps before its drawings.
        QList<std::pair<const ThemeFolder*, QString>> bitmaps;
        QList<std::pair<const ThemeFolder*, QString>> drawings;
        for (const QString& root : found->roots) {
            for (const ThemeFolder& folder : found->folders) {
                const QString stem = root + u'/' + folder.path + u'/' + plain;
                // A .png hides an .svg of the same name in that folder. Bitmaps are prepended and
                // so end up in reverse order, while drawings keep theirs; this decides which of
                // several exact matches is returned.
                if (QFileInfo(stem + QStringLiteral(".png")).exists())
                    bitmaps.prepend({&folder, stem + QStringLiteral(".png")});
                else if (QFileInfo(stem + QStringLiteral(".svg")).exists())
                    drawings.append({&folder, stem + QStringLiteral(".svg")});
            }
        }
        const QList<std::pair<const ThemeFolder*, QString>> entries = bitmaps + drawings;
        // The first theme that has the name settles the search, even if a later theme has a closer
        // size.
        if (entries.isEmpty())
            continue;
        for (const auto& [folder, file] : entries) {
            if (toolkitMatches(*folder, size, scale))
                return file;
        }
        // Of two as near, the larger design (scaled down, it keeps its detail), as the toolkit
        // compares them: by nominal size, whatever their scale.
        int nearest = INT_MAX;
        // Points into `entries`, which must stay unchanged until the return. Asked for 24 at scale
        // 1, fixed designs of 16 and 32 are both 8 away, and 32 wins the tie.
        const std::pair<const ThemeFolder*, QString>* best = nullptr;
        for (const auto& entry : entries) {
            const int distance = toolkitDistance(*entry.first, size, scale);
            if (distance < nearest || (distance == nearest && entry.first->size > best->first->size)) {
                nearest = distance;
                best = &entry;
            }
        }
        return best->second;
    }
    return {};
}

QString themeIconFile(const QStringList& names, const IconThemes& themes, int pixelSize)
{
    QStringList plain;
    for (const QString& name : names) {
        // Duplicates are dropped after the extension is removed, so "foo" and "foo.png" are
        // searched once.
        if (QString each = plainName(name); !each.isEmpty() && !plain.contains(each))
            plain.append(each);
    }
    if (plain.isEmpty())
        return {};
    // Themes come before names here: a later name found in the desktop's theme beats the first
    // name found in the fallback.
    for (const QString& name : themeOrder(themes)) {
        if (QString file = findInTheme(*theme(name, themes.searchPaths), plain, pixelSize); !file.isEmpty())
            return file;
    }
    // Loose pictures have no sizes to compare, so name order and then folder order decide.
    for (const QString& name : std::as_const(plain)) {
        for (const QString& folder : themes.pictureFolders) {
            if (folder.startsWith(u':'))
                continue;
            if (QString file = existing(folder + u'/' + name); !file.isEmpty())
                return file;
        }
    }
    return {};
}

} // namespace tessarine::platform
