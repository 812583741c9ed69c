/*
 * Reads and writes the git widget's settings where a plain get or set is not enough. Two setters
 * keep stored values consistent, a loader tidies the tool path on reading, and onAnyChange narrows
 * the store's change signal to chosen keys. The rest turns folder bookmarks into paths for display
 * and clears out old keys, working on the raw defaults for the latter.
 */
#include "widgets/git/GitSettings.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/WidgetSettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessarine::widgets::git::gitSettings {

namespace {

// Whether the stored folder list reads as the store reads it: a JSON array of padded standard Base64
// texts.
bool gitFolderListDecodes(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString())
            return false;
        const QString text = element.toString();
        const QByteArray encoded = text.toLatin1();
        // Padded Base64 comes in groups of four: "QUI=" passes, "QUI" does not. toLatin1 replaces
        // characters it cannot hold, so the comparison back with the text catches those.
        if (encoded.size() % 4 != 0 || QString::fromLatin1(encoded) != text)
            return false;
        // Without the abort flag, Qt skips illegal characters and decodes the rest, and a damaged
        // text would pass.
        if (!QByteArray::fromBase64Encoding(encoded,
                                            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors))
            return false;
    }
    return true;
}

} // namespace

QVariant loadToolAppPath(const platform::UserDefaults& defaults, const settings::SettingDeclaration& declaration)
{
    const QString trimmed = defaults.string(declaration.key, QString()).trimmed();
    // An invalid QVariant stands for no value. "  /opt/tool\n" gives "/opt/tool".
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

QStringList displayKeys()
{
    // The watched folders, the selected repository and the user name are not in this list, so a
    // view listening on these keys alone does not hear them change.
    return {showBranch.key(), showChangedCount.key(), showAheadBehind.key(), stage.key(),
            commit.key(),     pushPull.key(),         usesTool.key(),        toolAppPath.key()};
}

QMetaObject::Connection onAnyChange(settings::WidgetSettingsStore& store, const QObject* context, QStringList keys,
                                    std::function<void()> onChange)
{
    // Passing `context` makes Qt drop the connection when it is destroyed. `onChange` is called
    // without a check, so it must not be empty.
    return QObject::connect(&store, &settings::WidgetSettingsStore::settingChanged, context,
                            [keys = std::move(keys), onChange = std::move(onChange)](const QString& changed) {
                                if (keys.contains(changed))
                                    onChange();
                            });
}

void setSelectedRepoPath(settings::WidgetSettingsStore& store, const std::optional<QString>& path)
{
    selectedRepoPath.set(store, path);
    // Choosing another repository leaves the old bookmark stored; GitScope::open passes over one
    // that resolves elsewhere.
    if (!path)
        selectedRepoBookmark.set(store, std::nullopt);
}

void setToolAppPath(settings::WidgetSettingsStore& store, const std::optional<QString>& path)
{
    // A text of blanks is stored as given, but loadToolAppPath reads it back as none.
    toolAppPath.set(store, path && !path->isEmpty() ? path : std::nullopt);
}

QStringList watchedFolderPaths(const settings::WidgetSettingsStore& store, const BookmarkResolver& resolve)
{
    QStringList paths;
    for (const QByteArray& bookmark : watchedFolderBookmarks.get(store)) {
        std::optional<QString> path;
        // A resolver that is passed in replaces the platform lookup entirely: when it returns
        // none, the platform is not asked.
        if (resolve) {
            path = resolve(bookmark);
        } else if (const auto resolved = platform::Bookmarks::resolve(bookmark)) {
            // Staleness is ignored: a folder replaced at the same path is still listed by that path.
            path = resolved->path;
        }
        // Each bookmark adds exactly one entry, so an index in this list is also the index of its
        // bookmark.
        paths.append(path.value_or(QStringLiteral("Unknown")));
    }
    return paths;
}

// The two keys are handled independently, and each is tested before it is removed, so calling this
// again is harmless.
void removeLegacyKeys(platform::UserDefaults& defaults)
{
    const QString legacyFolders = QStringLiteral("git.watchedFolders");
    if (defaults.contains(legacyFolders)) {
        const std::optional<QByteArray> json = defaults.data(watchedFolderBookmarks.key());
        if (!json || !gitFolderListDecodes(*json))
            defaults.remove(legacyFolders);
    }
    const QString legacyRepoPath = QStringLiteral("git.repoPath");
    const std::optional<QString> repoPath = defaults.string(legacyRepoPath);
    if (repoPath && !repoPath->isEmpty())
        defaults.remove(legacyRepoPath);
}

} // namespace tessarine::widgets::git::gitSettings
