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

struct ThemeFolder {
    QString path; // relative to the theme's folder
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    enum class Kind { fixed, scalable, threshold } kind = Kind::threshold;
};

struct Theme {
    // Every search path's folder of this theme: icons of one theme may be spread over several.
    QStringList roots;
    QList<ThemeFolder> folders;
    QStringList inherits;
};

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
        if (index.isEmpty() && checkRegularFile(root + QStringLiteral("/index.theme"), kMaxIndexBytes))
            index = root + QStringLiteral("/index.theme");
    }
    if (index.isEmpty())
        return theme;
    const auto bytes = readRegularFile(index, kMaxIndexBytes);
    if (!bytes)
        return theme;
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
    // Folders drawn for sharper screens (a scale past 1) hold the same designs at more pixels each:
    // sizes here are pixels, so they are not needed.
    for (const QString& raw : head.value(QStringLiteral("Directories")).split(u',', Qt::SkipEmptyParts)) {
        const QString path = raw.trimmed();
        const QHash<QString, QString> keys = sections.value(path);
        if (keys.value(QStringLiteral("Scale"), QStringLiteral("1")).toInt() > 1)
            continue;
        ThemeFolder folder;
        folder.path = path;
        folder.size = keys.value(QStringLiteral("Size")).toInt();
        if (folder.size <= 0)
            continue;
        folder.minSize = keys.value(QStringLiteral("MinSize"), QString::number(folder.size)).toInt();
        folder.maxSize = keys.value(QStringLiteral("MaxSize"), QString::number(folder.size)).toInt();
        folder.threshold = keys.value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
        const QString kind = keys.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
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
    const QString key = searchPaths.join(u'\n') + u'\t' + name;
    {
        QMutexLocker lock(&mutex);
        if (const auto found = themes.constFind(key); found != themes.cend())
            return *found;
    }
    auto read = std::make_shared<const Theme>(readTheme(name, searchPaths));
    QMutexLocker lock(&mutex);
    themes.insert(key, read);
    return read;
}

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

QString findInTheme(const Theme& theme, const QStringList& names, int pixelSize)
{
    // Nearest design first; of two as near, the larger (scaled down, it keeps its detail).
    QList<const ThemeFolder*> order;
    for (const ThemeFolder& folder : theme.folders)
        order.append(&folder);
    std::stable_sort(order.begin(), order.end(), [pixelSize](const ThemeFolder* a, const ThemeFolder* b) {
        const int da = distanceOf(*a, pixelSize);
        const int db = distanceOf(*b, pixelSize);
        if (da != db)
            return da < db;
        return std::max(a->size, a->maxSize) > std::max(b->size, b->maxSize);
    });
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
    for (const QString& extension :
         {QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm"), QStringLiteral(".svgz")}) {
        if (name.endsWith(extension, Qt::CaseInsensitive)) {
            name.chop(extension.size());
            break;
        }
    }
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..") || name == QLatin1String("."))
        return {};
    return name;
}

} // namespace

QString themeIconFile(const QStringList& names, const IconThemes& themes, int pixelSize)
{
    QStringList plain;
    for (const QString& name : names) {
        if (QString each = plainName(name); !each.isEmpty() && !plain.contains(each))
            plain.append(each);
    }
    if (plain.isEmpty())
        return {};
    // The desktop's theme and what it inherits, breadth first, then ours and what it inherits; hicolor
    // last, which every theme inherits in the end.
    QStringList order;
    QStringList waiting;
    for (const QString& start : {themes.theme, themes.fallbackTheme}) {
        if (!start.isEmpty())
            waiting.append(start);
        while (!waiting.isEmpty() && order.size() < kMaxThemes) {
            const QString next = waiting.takeFirst();
            if (order.contains(next) || next == QLatin1String("hicolor"))
                continue;
            order.append(next);
            waiting.append(theme(next, themes.searchPaths)->inherits);
        }
        waiting.clear();
    }
    order.append(QStringLiteral("hicolor"));
    for (const QString& name : std::as_const(order)) {
        if (QString file = findInTheme(*theme(name, themes.searchPaths), plain, pixelSize); !file.isEmpty())
            return file;
    }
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
