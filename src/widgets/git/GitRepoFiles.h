#pragma once

#include "widgets/git/GitOutput.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a repository's own files say without running git: where its git folder is, whether an
// operation (rebase, merge, cherry-pick...) was left half done, whether a folder is a submodule's
// checkout, and which folders change when its branch, index or refs change. Reads touch only the
// repository's small control files, each bounded in size; call them off the GUI thread.
namespace tessarine::widgets::git {

struct GitDirectories {
    // The folder holding HEAD and the index: "<repo>/.git", or what a ".git" file names (a linked
    // work tree's or a submodule's).
    QString gitDir;
    // The folder holding the refs shared by all work trees; the git folder itself unless it names
    // another one.
    QString commonDir;
};

// The git folders of the repository whose working tree is `repoPath`; none when it has no readable
// ".git".
std::optional<GitDirectories> gitDirectoriesOf(const QString& repoPath);

// What the git folder says is in progress.
GitRepoProgress readRepoProgress(const QString& gitDir);

// Whether `folder` is the checkout of another repository's submodule: its ".git" is a file naming a
// git folder kept inside a superproject's "modules" folder.
bool isSubmoduleCheckout(const QString& folder);

// The folders whose entries change when the branch, the index, a local branch or a remote-tracking
// branch changes, or when an operation starts or ends: the working tree's top, the git folder, the
// common folder and its refs. Only those that exist.
QStringList repoWatchPaths(const QString& repoPath, const GitDirectories& directories);

} // namespace tessarine::widgets::git
