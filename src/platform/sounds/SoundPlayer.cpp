/*
 * Turns the name of a desktop sound into a file on disk and holds the program-wide player. A
 * look-up starts from a theme name, which desktopSoundThemeName takes from the desktop's settings,
 * and the base folders from soundThemeBaseDirs. findThemeSound then tries ever shorter forms of
 * the name, and for each one findInTheme walks a theme and its parents, going by the index.theme
 * of each theme it visits. These functions keep no results, so each look-up goes back to the file
 * system.
 */
#include "platform/sounds/SoundPlayer.h"

#include "platform/sounds/CanberraSoundPlayer.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace tessarine::platform {

namespace {

const QString kFallbackTheme = QStringLiteral("freedesktop");
const QStringList kExtensions = {QStringLiteral(".oga"), QStringLiteral(".ogg"), QStringLiteral(".wav")};

struct ThemeIndex {
    QStringList directories;
    QStringList inherits;
};

// The theme's index.theme in the first base folder that has one. Sub-folders meant for another output
// profile than stereo come last: a stereo device plays them too, just not as intended.
std::optional<ThemeIndex> readThemeIndex(const QString& theme, const QStringList& baseDirs)
{
    for (const QString& base : baseDirs) {
        const QString path = base + u'/' + theme + QStringLiteral("/index.theme");
        if (!QFileInfo::exists(path))
            continue;
        QSettings index(path, QSettings::IniFormat);
        ThemeIndex result;
        const QStringList directories = index.value(QStringLiteral("Sound Theme/Directories")).toStringList();
        result.inherits = index.value(QStringLiteral("Sound Theme/Inherits")).toStringList();
        QStringList others;
        for (const QString& dir : directories) {
            // A folder without an OutputProfile counts as stereo; both groups keep the order in
            // which the index lists them.
            const QString profile =
                index.value(dir + QStringLiteral("/OutputProfile"), QStringLiteral("stereo")).toString();
            (profile == QLatin1String("stereo") ? result.directories : others).append(dir.trimmed());
        }
        result.directories += others;
        for (QString& name : result.inherits)
            name = name.trimmed();
        return result;
    }
    return std::nullopt;
}

enum class Found { file, disabled, none };

// Searches depth first: the theme's own folders, then each parent with its whole ancestry before
// the next parent. `file` is set only when the result is Found::file. `none` lets the caller look
// further, while `disabled` has to end the whole search and so passes up through the recursion
// like a hit.
Found findInTheme(const QString& name, const QString& theme, const QStringList& baseDirs, QSet<QString>& visited,
                  QString& file)
{
    if (theme.isEmpty() || visited.contains(theme))
        return Found::none;
    // Themes may inherit each other in a circle; marking this one before its parents are searched
    // ends the recursion.
    visited.insert(theme);
    const auto index = readThemeIndex(theme, baseDirs);
    if (!index)
        return Found::none;
    for (const QString& dir : index->directories) {
        // The sub-folders come from one index.theme, but they are looked for under each base, so a
        // base without an index of its own can still supply or disable a sound.
        for (const QString& base : baseDirs) {
            const QString stem = base + u'/' + theme + u'/' + dir + u'/' + name;
            if (QFileInfo::exists(stem + QStringLiteral(".disabled")))
                return Found::disabled;
            for (const QString& extension : kExtensions) {
                if (QFileInfo(stem + extension).isFile()) {
                    file = stem + extension;
                    return Found::file;
                }
            }
        }
    }
    for (const QString& parent : index->inherits) {
        const Found found = findInTheme(name, parent, baseDirs, visited, file);
        if (found != Found::none)
            return found;
    }
    return Found::none;
}

} // namespace

SoundPlayer& SoundPlayer::shared()
{
    // Made on first use and never deleted, so its destructor, which waits for the sound thread,
    // does not run at exit.
    static auto* instance = new CanberraSoundPlayer;
    return *instance;
}

QStringList soundThemeBaseDirs()
{
    QStringList dirs;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    dirs.append(dataHome + QStringLiteral("/sounds"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        dirs.append(dir + QStringLiteral("/sounds"));
    dirs.removeDuplicates();
    return dirs;
}

std::optional<QString> findThemeSound(const QString& name, const QString& theme, const QStringList& baseDirs)
{
    // A name comes from the program, but keep it to one path component all the same.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return std::nullopt;
    QString candidate = name;
    while (!candidate.isEmpty()) {
        // Both themes are tried before the name is shortened, so an exact match in the fallback
        // theme wins over a shorter name in the chosen one.
        for (const QString& start : {theme, kFallbackTheme}) {
            QSet<QString> visited;
            QString file;
            const Found found = findInTheme(candidate, start, baseDirs, visited, file);
            if (found == Found::file)
                return file;
            if (found == Found::disabled)
                return std::nullopt;
        }
        const qsizetype dash = candidate.lastIndexOf(u'-');
        // For "dialog-error" the dash is at 6, which leaves "dialog"; that has no dash, so the
        // next candidate is empty and the loop ends. A leading dash, at 0, ends it too.
        candidate = dash > 0 ? candidate.left(dash) : QString();
    }
    return std::nullopt;
}

QString desktopSoundThemeName()
{
    if (X11Connection* x = X11Connection::forApplication()) {
        const QString name = readXSettings(*x).value(QStringLiteral("Net/SoundThemeName")).toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString gtkSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                + QStringLiteral("/gtk-3.0/settings.ini");
    if (QFileInfo::exists(gtkSettings)) {
        const QString name = QSettings(gtkSettings, QSettings::IniFormat)
                                 .value(QStringLiteral("Settings/gtk-sound-theme-name"))
                                 .toString()
                                 .trimmed();
        if (!name.isEmpty())
            return name;
    }
    return kFallbackTheme;
}

} // namespace tessarine::platform

#include "moc_SoundPlayer.cpp"
