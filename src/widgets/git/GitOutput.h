#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What git prints, read into values, and the small text rules the git widget applies to paths and to
// git's error output. Pure functions: no process, no file system.
namespace tessarine::widgets::git {

// One entry of the repository's status, as the stage popover lists it.
struct ChangedFile {
    // Equal to `path`.
    QString id;
    // The file's path relative to the repository; for a rename or copy the old path, " -> " and the
    // new path.
    QString path;
    // The new path in full for a rename, else the path's last component.
    QString displayName;
    // The index column shows a change (anything but a space, "?" or "!").
    bool staged = false;
    // The paths to hand git for this entry, byte for byte as git printed them (a name need not be
    // UTF-8): the old and the new path for a rename, else the one path.
    QList<QByteArray> gitPaths;

    friend bool operator==(const ChangedFile&, const ChangedFile&) = default;
};

// An operation git stopped in the middle of, waiting for the user to finish or abort it.
enum class GitRepoState {
    ready,
    rebasing,
    merging,
    cherryPicking,
    reverting,
    bisecting,
};

struct GitRepoProgress {
    GitRepoState state = GitRepoState::ready;
    // The branch a rebase works on ("feature" while HEAD is detached on the commits being replayed);
    // empty otherwise.
    QString rebasedBranch;

    friend bool operator==(const GitRepoProgress&, const GitRepoProgress&) = default;
};

// What one status run reads: the four values git prints, and what the repository's own files say is
// in progress.
struct GitStatusSnapshot {
    QString branch;
    qint64 ahead = 0;
    qint64 behind = 0;
    qint64 changedCount = 0;
    GitRepoProgress progress;
    // Why git could not read the counts (a query that timed out, a status git refused); while set,
    // the counts are unknown, not zero.
    std::optional<QString> failure;

    friend bool operator==(const GitStatusSnapshot&, const GitStatusSnapshot&) = default;
};

// What the last operation the user started (push, pull, fetch, commit, checkout, and a stage or
// unstage that failed) is doing or did.
struct GitOperationStatus {
    enum class Kind { none, push, pull, fetch, commit, checkout, stage, unstage };
    enum class Phase { idle, running, succeeded, failed, cancelled };

    Kind kind = Kind::none;
    Phase phase = Phase::idle;
    // Why it failed, in git's words (firstErrorLine); empty otherwise.
    QString detail;
    // What git added to explain it (failureExplanation): the refs it rejected and its hints.
    QString explanation;
    // Everything git printed about the failure (shownGitOutput): a hook's own lines, the file and
    // line it names. Empty otherwise.
    QString output{};

    // "Pushing…", "Pushed", "Push failed: <detail>", "Push cancelled"; empty while idle.
    QString text() const;
    // The text, then git's explanation on lines of their own.
    QString fullText() const;

    friend bool operator==(const GitOperationStatus&, const GitOperationStatus&) = default;
};

// UTF-8 text, or none when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// `branch --show-current`: the output trimmed of white space and line breaks; empty without output.
QString parseCurrentBranch(const std::optional<QString>& output);

// `rev-list --count`: the trimmed output read as a decimal integer with an optional sign; absent
// output, text that is not a number and negative numbers give 0.
qint64 parseCount(const std::optional<QString>& output);

// `status --porcelain -z`: how many paths changed; a rename or copy counts once.
qint64 countStatusEntries(const QByteArray& output);

// `status --porcelain -z`, entry by entry in git's order. Names come through exactly: no quoting, no
// escapes, and " -> " inside a name is part of the name.
QList<ChangedFile> parseChangedFiles(const QByteArray& output);

// `branch --format=%(refname)`: the local branches in git's order, without the entry git adds for a
// detached HEAD.
QStringList parseBranchNames(const QByteArray& output);

// Whether git's error output says it needed credentials it could not get (exact case).
bool isCredentialPromptFailure(const QString& standardError);

// The line of git's error output that says what went wrong, in git's words: the first line starting
// with "error:" or "fatal:" (without that word), else the first line that is not a hint or a
// progress line. URL user information is masked and the line is cut to a length a view can show.
QString firstErrorLine(const QString& standardError);

// The last line of git's standard output that is not empty: its summary of why a commit made nothing
// ("nothing to commit, working tree clean"), masked and cut like firstErrorLine.
QString lastOutputLine(const QString& standardOutput);

// What git said besides its error line about why an operation failed: the refs it rejected
// ("! [rejected] main -> main (fetch first)") one a line, then its hints as one paragraph. URL user
// information is masked and the text is cut to a length a popover can show; empty when git said none.
QString failureExplanation(const QString& standardError);

// What git printed as a terminal would have shown it, for a failure's reader: each line as its
// last carriage return left it (progress counters gone), the padding git adds after a remote's
// lines dropped, empty lines at both ends dropped, URL user information masked; at most
// kShownOutputLines lines and kShownOutputChars characters: of more, its start and its end (where a
// hook or git says why it refused), the cut between them marked.
inline constexpr int kShownOutputLines = 200;
inline constexpr int kShownOutputChars = 16 * 1024;
QString shownGitOutput(const QString& output);

// How the views name an operation in progress: "Rebasing feature", "Merging", "Cherry-picking"...;
// empty when none is.
QString repoProgressText(const GitRepoProgress& progress);

// Whether a commit message is nothing but horizontal white space (line breaks count as text).
bool isBlankCommitMessage(const QString& message);

// Every entry holding " -> " split into its trimmed, non-empty sides; other entries unchanged.
QStringList expandRenamedPaths(const QStringList& paths);

// Text with the user information of every URL in it ("https://user:secret@host") replaced by "***",
// for logging git's arguments and output.
QString maskUrlUserInfo(const QString& text);

// A leading "~" expanded to the home folder; "." and ".." components, doubled and trailing separators
// removed.
QString standardizedPath(const QString& path);

// The last component of a path ("a/b/" gives "b").
QString lastPathComponent(const QString& path);

} // namespace tessarine::widgets::git
