#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tessarine::widgets::git {

class GitManager;

// A title, the message field and "Cancel" / "Commit". Return in the field commits nothing; the
// popover closes after cancelling and after every commit attempt.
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

private:
    std::function<void()> m_onCommit;
    GitManager& m_manager;
    QLineEdit* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_commit = nullptr;
};

} // namespace tessarine::widgets::git
