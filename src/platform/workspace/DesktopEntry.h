#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::platform {

// One application as the desktop knows it: a `.desktop` file of type Application. Its identity is the
// desktop-file id ("org.gnome.Nautilus"), which stands where the original platform used a bundle
// identifier; the file itself stands where it used the application bundle.
struct DesktopEntry {
    // The desktop-file id without ".desktop": the path below an applications folder with "/" turned
    // into "-", or the file name for a file outside every applications folder.
    QString id;
    QString filePath;

    QString type; // "Application", "Link", "Directory"
    QString name; // Name in the reader's language, else Name
    QString icon; // a theme icon name or an absolute path
    QString exec; // the Exec value with the string escapes undone, quoting still in place
    QString tryExec;
    QString workingDirectory; // the Path key
    QString startupWMClass;
    bool noDisplay = false;
    bool hidden = false;
    bool terminal = false;
    bool dbusActivatable = false;
    // The program ends the launch's startup notification itself once its window shows.
    bool startupNotify = false;
    // Desktop names (as in $XDG_CURRENT_DESKTOP) the entry is meant for, or not meant for.
    QStringList onlyShowIn;
    QStringList notShowIn;
    // The MIME types the program says it opens.
    QStringList mimeTypes;

    bool isApplication() const { return type == QLatin1String("Application"); }
    // The name a person sees: Name, else the file name without its extension.
    QString displayName() const;
    // Whether a menu of this desktop lists it: its OnlyShowIn and NotShowIn against the desktop's
    // names (each of $XDG_CURRENT_DESKTOP's colon-separated names when not given).
    bool isShownIn(const QStringList& desktopNames) const;

    bool operator==(const DesktopEntry&) const = default;
};

// The file extension of an application file, compared case-sensitively.
inline constexpr const char* kDesktopFileExtension = "desktop";
bool hasDesktopFileExtension(const QString& path);

// The XDG applications folders in their order of precedence: $XDG_DATA_HOME/applications first, then
// each of $XDG_DATA_DIRS. Read from the environment on every call.
QStringList applicationDirs();

// The desktop-file id of a file (without ".desktop"), given the applications folders.
QString desktopFileId(const QString& filePath, const QStringList& dirs);

// The language tags a localised key is looked up under, most specific first, from the message
// locale ("de_DE.UTF-8@euro" gives de_DE@euro, de_DE, de@euro, de). Empty for "C" and "POSIX".
QStringList localeKeysFor(const QString& messageLocale);
// The message locale from LC_ALL, LC_MESSAGES or LANG, the first that is set.
QString currentMessageLocale();

// Reads the [Desktop Entry] group of a file's bytes. None when the text has no such group as its
// first group. Unknown keys and other groups (actions) are skipped.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QStringList& localeKeys = {});

// Reads the file at `path` as a desktop entry, with its id relative to `dirs`. None when the file
// cannot be read, is not named "*.desktop" or holds no entry.
std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QStringList& dirs = applicationDirs(),
                                             const QStringList& localeKeys = localeKeysFor(currentMessageLocale()));

// The application of a desktop-file id ("org.gnome.Calls.desktop", the extension optional) as the
// desktops find it: the first applications folder's file of that name, where a "-" of the id may stand
// for one subfolder ("kde-foo.desktop" is "kde/foo.desktop"). A readable entry hides the id's files in
// later folders: when it is hidden (how a user removes an application) or no application, there is none.
// Reads the file: off the main thread.
std::optional<DesktopEntry>
applicationEntryForId(const QString& id, const QStringList& dirs = applicationDirs(),
                      const QStringList& localeKeys = localeKeysFor(currentMessageLocale()));

} // namespace tessarine::platform
