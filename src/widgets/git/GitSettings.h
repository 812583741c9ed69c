#pragma once

#include "settings/SettingDeclaration.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The git widget's own settings. The token is a credential and stays with the shared store, which
// keeps it in the secret store.
namespace tessarine::widgets::git::gitSettings {

// Bookmarks of the folders repositories are looked for under, stored as a JSON array of Base64 texts.
inline const settings::DeclaredSetting<QByteArrayList> watchedFolderBookmarks{
    "gitWatchedFolderBookmarks", "git.watchedFolderBookmarks", QByteArrayList()};
// Change it through setSelectedRepoPath: clearing the path clears its bookmark too.
inline const settings::DeclaredSetting<std::optional<QString>> selectedRepoPath{"gitSelectedRepoPath",
                                                                                "git.selectedRepoPath", std::nullopt};
inline const settings::DeclaredSetting<std::optional<QByteArray>> selectedRepoBookmark{
    "gitSelectedRepoBookmark", "git.selectedRepoBookmark", std::nullopt};
inline const settings::DeclaredSetting<bool> showBranch{"gitShowBranch", "git.showBranch", true};
inline const settings::DeclaredSetting<bool> showAheadBehind{"gitShowAheadBehind", "git.showAheadBehind", true};
inline const settings::DeclaredSetting<bool> showChangedCount{"gitShowChangedCount", "git.showChangedCount", true};
inline const settings::DeclaredSetting<bool> stage{"gitStage", "git.stage", true};
inline const settings::DeclaredSetting<bool> commit{"gitCommit", "git.commit", true};
inline const settings::DeclaredSetting<bool> pushPull{"gitPushPull", "git.pushPull", true};
inline const settings::DeclaredSetting<bool> usesTool{"gitUsesTool", "git.usesTool", false};
// A hand-edited path may carry blanks or a newline around it: they are dropped when it is read, and a
// path of blanks only reads as none. Change it through setToolAppPath.
QVariant loadToolAppPath(const platform::UserDefaults& defaults, const settings::SettingDeclaration& declaration);
inline const settings::DeclaredSetting<std::optional<QString>> toolAppPath{
    "gitToolAppPath", "git.toolAppPath", std::nullopt, std::nullopt, std::nullopt, &loadToolAppPath};
inline const settings::DeclaredSetting<QString> username{"gitUsername", "git.username", QString()};

// Every setting the strip item and the widget show, for views that redraw on any of them.
QStringList displayKeys();
// Runs `onChange` after a change of any setting named in `keys`, for as long as `context` lives.
QMetaObject::Connection onAnyChange(settings::WidgetSettingsStore& store, const QObject* context, QStringList keys,
                                    std::function<void()> onChange);

// Selects a repository; none also forgets the bookmark that granted access to the one selected before.
void setSelectedRepoPath(settings::WidgetSettingsStore& store, const std::optional<QString>& path);
// None and the empty text both forget the app; any other text is kept as given.
void setToolAppPath(settings::WidgetSettingsStore& store, const std::optional<QString>& path);

// The path of each watched folder, in order; "Unknown" for a bookmark that no longer resolves. Resolved
// anew on each call (a folder may have moved since).
using BookmarkResolver = std::function<std::optional<QString>(const QByteArray& bookmark)>;
QStringList watchedFolderPaths(const settings::WidgetSettingsStore& store, const BookmarkResolver& resolve = {});

// Removes what earlier versions kept under keys of their own: the folder list of paths, which goes once
// no readable bookmark list is stored, and a non-empty single repository path. Their contents are never
// read.
void removeLegacyKeys(platform::UserDefaults& defaults);

} // namespace tessarine::widgets::git::gitSettings
