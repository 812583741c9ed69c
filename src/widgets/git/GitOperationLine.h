#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessarine::widgets::git {

class GitManager;
class GitOutputBox;

// One line of a git popover about the operations: what runs or how the last one went, in git's own
// words with its explanation (the refs a push had rejected, its hints), and "Stop Push" (or Pull,
// Fetch, Commit) while one runs. Hidden while there is nothing to tell.
class GitOperationLine : public QWidget {
    Q_OBJECT
public:
    enum class Shows {
        // Whatever the strip item's badge shows.
        everything,
        // Only a push, pull or fetch under way (the commit popover tells its own commit apart).
        runningRemote,
    };

    GitOperationLine(GitManager& manager, Shows shows, QWidget* parent = nullptr);

    QString text() const;
    QPushButton* cancelButton() const { return m_cancel; }
    // What git printed about the failure shown, scrollable; hidden without one.
    GitOutputBox* outputBox() const { return m_output; }

private:
    void refreshText();

    GitManager& m_manager;
    Shows m_shows;
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
    GitOutputBox* m_output = nullptr;
};

} // namespace tessarine::widgets::git
