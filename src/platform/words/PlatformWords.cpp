/*
 * Rewrites on-screen text by running an ordered table of phrases over it, each found by a regular
 * expression made from the table's entry at the same index. The table and the patterns are built
 * on first use and kept, so the mount folder found at that moment serves for the rest of the
 * process. Each pass works on the result of the one before, which makes the order of the entries
 * part of the behaviour.
 */
#include "platform/words/PlatformWords.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

// Asks the password database for the effective user first and falls back to the environment, so
// the result can be empty when neither has a name.
QString userName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString mountRoot()
{
    const QString user = userName();
    // With an empty name the test below would look at "/run/media/" itself and return that shared
    // folder as if it were the user's own.
    if (!user.isEmpty()) {
        for (const QString& base : {QStringLiteral("/run/media/"), QStringLiteral("/media/")}) {
            if (QFileInfo(base + user).isDir())
                return base + user;
        }
    }
    return QStringLiteral("/media");
}

const std::vector<PlatformWord>& platformWordTable()
{
    // A phrase must stand before any shorter one inside it. If "System Settings" ran first, "Open
    // Calendar in System Settings" would become "Open Calendar in Settings" and its own entry
    // would no longer match.
    static const std::vector<PlatformWord> table = {
        // Calendars are files here, and the button leads to the folder they are read from.
        {QStringLiteral("Open Calendar in System Settings"), QStringLiteral("Open Calendars Folder")},
        {QStringLiteral("System Settings"), QStringLiteral("Settings")},
        {QStringLiteral("If Safari or Chrome isn’t installed, the system default browser is used."),
         QStringLiteral("If Chrome isn’t installed, the default browser is used.")},
        {QStringLiteral("in Safari or Chrome"), QStringLiteral("in the default browser or Chrome")},
        {QStringLiteral("Safari"), QStringLiteral("Default browser")},
        {QStringLiteral("Raises the overlay above Apple’s desktop widgets (still below normal windows and the menu bar). "
                        "Turn off if the overlay behaves oddly on your macOS version."),
         QStringLiteral("Raises the overlay above the desktop’s icons and widgets (still below normal windows and "
                        "the strip). Turn off if the overlay behaves oddly on your desktop.")},
        {QStringLiteral("Apple Reminders"), QStringLiteral("Calendar Tasks")},
        // The share menu stands where the system's sharing services were.
        {QStringLiteral("AirDrop, Messages, Mail"), QStringLiteral("e-mail, copy, open with")},
        {QStringLiteral("If macOS never reports the share"), QStringLiteral("If a share is never reported")},
        {QStringLiteral("Finder"), QStringLiteral("Files")},
        {QStringLiteral("Spotlight"), QStringLiteral("search")},
        {QStringLiteral("Macintosh HD"), QStringLiteral("File System")},
        {QStringLiteral("/Volumes"), mountRoot()},
        {QStringLiteral(".app"), QStringLiteral("application")},
    };
    return table;
}

QString platformWords(const QString& text)
{
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> out;
        // The patterns are made in table order because platformWords() pairs the two lists by
        // index. An underscore blocks a match too, and "Notes.app" stays whole because a letter
        // touches the dot.
        for (const PlatformWord& word : platformWordTable()) {
            // A word counts only when no letter or digit touches it on either side.
            out.emplace_back(QStringLiteral("(?<![\\p{L}\\p{N}_])") + QRegularExpression::escape(word.original)
                             + QStringLiteral("(?![\\p{L}\\p{N}_])"));
        }
        return out;
    }();
    QString result = text;
    const auto& table = platformWordTable();
    for (size_t i = 0; i < table.size(); ++i)
        result.replace(patterns[i], table[i].replacement);
    return result;
}

} // namespace tessarine::platform
