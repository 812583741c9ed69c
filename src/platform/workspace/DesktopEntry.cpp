/*
 * Reads desktop entry files into DesktopEntry values and finds an application's entry from its id.
 * A file passes an extension check and a size-bounded read, then the parser, and last gets its
 * path and id, which the parser cannot know from the text alone. Lookup by id turns the id back
 * into candidate paths and reads the first that fits through the same route. Failures come back as
 * an empty optional, and the locale keys passed in decide which translated name is taken.
 */
#include "platform/workspace/DesktopEntry.h"

#include "platform/files/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessarine::platform {

namespace {

// Larger files are not desktop entries; reading one whole would only waste memory.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// Undoes the escapes of string values (\s \n \t \r \\). Any other backslash pair is kept as it is,
// so the Exec value's own quoting escapes ("\"" inside quotes) survive for the Exec parser.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has no partner and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[i + 1];
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(c);
            out.append(next);
            break;
        }
        // The second character of the pair is consumed here, so it cannot start another escape:
        // two backslashes and an "n" give one backslash and an "n", not a line break.
        ++i;
    }
    return out;
}

// Only the exact lower-case word counts; "True", "1" and an empty value are all false.
bool boolValue(const QString& value)
{
    return value == QLatin1String("true");
}

} // namespace

QString DesktopEntry::displayName() const
{
    if (!name.isEmpty())
        return name;
    // Only the last suffix is removed, so "org.example.Viewer.desktop" shows as
    // "org.example.Viewer".
    return QFileInfo(filePath).completeBaseName();
}

bool DesktopEntry::isShownIn(const QStringList& desktopNames) const
{
    const auto named = [&desktopNames](const QStringList& list) {
        for (const QString& name : desktopNames) {
            if (list.contains(name))
                return true;
        }
        return false;
    };
    // An empty OnlyShowIn list sets no limit. A filled one needs a match, so an empty
    // `desktopNames` hides the entry. NotShowIn is still asked afterwards, and a desktop named in
    // both lists does not show it.
    if (!onlyShowIn.isEmpty() && !named(onlyShowIn))
        return false;
    return !named(notShowIn);
}

bool hasDesktopFileExtension(const QString& path)
{
    return QFileInfo(path).suffix() == QLatin1String(kDesktopFileExtension);
}

QStringList applicationDirs()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// Builds the id from the path below the first folder in `dirs` that contains the file, with
// slashes turned into dashes: "/usr/share/applications/kde/foo.desktop" under
// "/usr/share/applications" gives "kde-foo".
QString desktopFileId(const QString& filePath, const QStringList& dirs)
{
    const QString clean = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    QString relative;
    for (const QString& dir : dirs) {
        // The closing slash keeps a folder such as "/usr/share/applications-old" from passing as
        // part of "/usr/share/applications". Both sides are cleaned first, since the comparison is
        // plain text.
        const QString prefix = QDir::cleanPath(dir) + QLatin1Char('/');
        if (clean.startsWith(prefix)) {
            relative = clean.mid(prefix.size());
            break;
        }
    }
    // A file outside all the folders is known by its bare file name.
    if (relative.isEmpty())
        relative = QFileInfo(clean).fileName();
    relative.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString suffix = QStringLiteral(".") + QLatin1String(kDesktopFileExtension);
    if (relative.endsWith(suffix))
        relative.chop(suffix.size());
    return relative;
}

// Lists the keys a translated value may carry, most specific first; the position in the list is
// the rank the parser compares. "sr_RS.UTF-8@latin" gives "sr_RS@latin", "sr_RS", "sr@latin" and
// "sr". The untranslated locales give an empty list, which leaves only the plain name.
QStringList localeKeysFor(const QString& messageLocale)
{
    QString locale = messageLocale;
    if (locale.isEmpty() || locale == QLatin1String("C") || locale.startsWith(QLatin1String("C."))
        || locale == QLatin1String("POSIX"))
        return {};
    QString modifier;
    // The modifier is taken off before the encoding because it stands after it; cutting at the dot
    // first would throw "@latin" away along with ".UTF-8".
    if (const qsizetype at = locale.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = locale.mid(at + 1);
        locale.truncate(at);
    }
    if (const qsizetype dot = locale.indexOf(QLatin1Char('.')); dot >= 0)
        locale.truncate(dot);
    QString lang = locale;
    QString country;
    if (const qsizetype underscore = locale.indexOf(QLatin1Char('_')); underscore >= 0) {
        lang = locale.left(underscore);
        country = locale.mid(underscore + 1);
    }
    if (lang.isEmpty())
        return {};
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty())
        keys << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty())
        keys << lang + QLatin1Char('@') + modifier;
    keys << lang;
    return keys;
}

// The first variable that is set and not empty wins, so LC_ALL overrides LC_MESSAGES, and LANG is
// the last resort.
QString currentMessageLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return QString::fromLocal8Bit(value);
    }
    return {};
}

// Goes through the lines once and fills the entry from the first group, which has to be "[Desktop
// Entry]"; any other first group rejects the text. Unknown keys are passed over, and when an
// untranslated key is repeated the last one stands.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QStringList& localeKeys)
{
    DesktopEntry entry;
    bool inEntryGroup = false;
    bool sawGroup = false;
    // Best localised name so far: its rank in localeKeys (lower wins), or none.
    qsizetype nameRank = -1;
    // The untranslated name is kept apart so that it cannot overwrite a translated one, whichever
    // comes first in the file.
    QString plainName;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inEntryGroup)
                break; // the entry's own keys end where the next group starts
            if (sawGroup)
                return std::nullopt;
            sawGroup = true;
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            if (!inEntryGroup)
                return std::nullopt;
            continue;
        }
        // A key before the first group belongs to nothing and is ignored.
        if (!inEntryGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" and lines whose key is empty.
        if (eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        QString locale;
        // Splits "Name[de]" into key and locale: the bracket is at 4 and the length is 8, so 8 - 4
        // - 2 = 2 characters from position 5 give "de".
        if (const qsizetype bracket = key.indexOf(QLatin1Char('[')); bracket > 0 && key.endsWith(QLatin1Char(']'))) {
            locale = key.mid(bracket + 1, key.size() - bracket - 2);
            key.truncate(bracket);
        }
        if (key == QLatin1String("Name")) {
            if (locale.isEmpty()) {
                plainName = value;
            } else if (const qsizetype rank = localeKeys.indexOf(locale);
                       rank >= 0 && (nameRank < 0 || rank < nameRank)) {
                // With the keys "de_DE" and "de", a "Name[de]" sets rank 1 and a later
                // "Name[de_DE]" replaces it with rank 0, but not the other way round. Of two names
                // with the same locale the first stays.
                nameRank = rank;
                entry.name = value;
            }
            continue;
        }
        // Other keys are read only in their untranslated form; otherwise an "Icon[de]" line would
        // overwrite the plain icon whatever the user's language.
        if (!locale.isEmpty())
            continue;
        if (key == QLatin1String("Type"))
            entry.type = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = value;
        else if (key == QLatin1String("Path"))
            entry.workingDirectory = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = boolValue(value);
        else if (key == QLatin1String("Hidden"))
            entry.hidden = boolValue(value);
        else if (key == QLatin1String("Terminal"))
            entry.terminal = boolValue(value);
        else if (key == QLatin1String("DBusActivatable"))
            entry.dbusActivatable = boolValue(value);
        else if (key == QLatin1String("StartupNotify"))
            entry.startupNotify = boolValue(value);
        else if (key == QLatin1String("OnlyShowIn"))
            entry.onlyShowIn = value.split(u';', Qt::SkipEmptyParts);
        else if (key == QLatin1String("NotShowIn"))
            entry.notShowIn = value.split(u';', Qt::SkipEmptyParts);
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
    }
    // Reached without the group when the text is empty or holds only comments and stray lines.
    if (!inEntryGroup)
        return std::nullopt;
    // The rank is asked rather than the name, so a matching translation that is empty is not
    // replaced by the plain name here.
    if (nameRank < 0)
        entry.name = plainName;
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QStringList& dirs,
                                             const QStringList& localeKeys)
{
    // The name is checked before anything is opened, so other files in the folder cost no read.
    if (!hasDesktopFileExtension(path))
        return std::nullopt;
    // A FIFO under an entry's name would hold the reader (a worker of the pool) for good.
    const auto bytes = readRegularFile(path, kMaxEntryBytes);
    if (!bytes)
        return std::nullopt;
    auto entry = parseDesktopEntry(*bytes, localeKeys);
    if (!entry)
        return std::nullopt;
    entry->filePath = QFileInfo(path).absoluteFilePath();
    // The id is derived from the absolute path stored just above, so the two steps cannot be
    // swapped.
    entry->id = desktopFileId(entry->filePath, dirs);
    return entry;
}

// Undoes desktopFileId(): a dash in an id may be part of the file name or stand for a folder, so
// both readings are tried. The id may come with or without the ".desktop" ending.
std::optional<DesktopEntry> applicationEntryForId(const QString& id, const QStringList& dirs,
                                                  const QStringList& localeKeys)
{
    // A slash could lead the path built below out of the application folders.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString name = id.endsWith(QLatin1String(".desktop")) ? id : id + QLatin1String(".desktop");
    QStringList relatives{name};
    // Adds one candidate for each dash turned into a slash: "a-b-c" is looked for as
    // "a-b-c.desktop", "a/b-c.desktop" and "a-b/c.desktop". A dash at the very start ends the
    // loop, as it would leave an empty folder name.
    for (qsizetype dash = name.indexOf(QLatin1Char('-')); dash > 0; dash = name.indexOf(QLatin1Char('-'), dash + 1))
        relatives << name.left(dash) + QLatin1Char('/') + name.mid(dash + 1);
    // Folders come first and spellings second, so any match in an earlier folder wins over every
    // match in a later one.
    for (const QString& dir : dirs) {
        for (const QString& relative : std::as_const(relatives)) {
            const QString path = dir + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile()) {
                std::optional<DesktopEntry> entry = readDesktopEntry(path, dirs, localeKeys);
                // A file that cannot be read or parsed does not end the search; the next candidate
                // gets its turn.
                if (!entry)
                    continue;
                if (entry->isApplication() && !entry->hidden)
                    return entry;
                // A readable entry that is hidden or not an application ends the search, so a
                // hidden copy in an earlier folder masks the entry of the same id in a later one.
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

} // namespace tessarine::platform
