#pragma once

#include "widgets/git/GitOutput.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarine::widgets::git {

class GitManager;
class GitOperationLine;
class GitOutputBox;

// A title, the message field and "Cancel" / "Commit". Return in the field commits nothing. The
// message stays until git has taken it: the popover closes once the commit is made; when git refuses
// it, the popover stays open with the message and git's reason. While a commit of the repository runs
// (a hook that takes its time), "Stop Commit" ends it. A push, pull or fetch under way is named, with
// its own Stop, and never holds the commit back. What is typed outlives the popover as the draft of
// the repository it was typed for (the manager's), until it is committed or cancelled; another
// repository's popover shows that repository's own draft.
class GitCommitPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;

    GitCommitPopoverContent(std::function<void()> onCommit, GitManager& manager, QWidget* parent = nullptr);

    void commitAndClose();
    // Nothing but spaces and tabs (line breaks count as text).
    static bool isBlank(const QString& message);

    QLineEdit* messageField() const { return m_message; }
    QPushButton* commitButton() const { return m_commit; }
    QPushButton* cancelButton() const { return m_cancel; }
    // "Stop Commit", shown while a commit of the repository runs.
    QPushButton* stopButton() const { return m_stop; }
    // "Committing…", or why the last attempt failed; "" otherwise.
    QString commitStatusText() const;
    GitOperationLine* operationLine() const { return m_operation; }
    // What git printed when the last attempt failed (a pre-commit hook's lines).
    GitOutputBox* outputBox() const { return m_output; }
    bool isCommitting() const { return m_committing; }

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // A commit attempt started here has ended (the popover may be closing).
    void commitFinished(const GitOperationStatus& outcome);

private:
    void setCommitting(bool committing);
    void updateCommitButton();
    // Follows a commit of the repository that runs or ended without this popover's asking (started
    // before it opened): its "Committing…", its Stop, how it ended.
    void followRunningCommit();
    // Takes the draft of the repository selected now.
    void bindToSelectedRepository();

    std::function<void()> m_onCommit;
    GitManager& m_manager;
    QLineEdit* m_message = nullptr;
    QLabel* m_status = nullptr;
    GitOutputBox* m_output = nullptr;
    GitOperationLine* m_operation = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_commit = nullptr;
    QPushButton* m_stop = nullptr;
    // The repository whose draft the field holds.
    QString m_repo;
    bool m_committing = false;
    bool m_followingOther = false;
};

} // namespace tessarine::widgets::git
