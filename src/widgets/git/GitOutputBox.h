#pragma once

#include <QPlainTextEdit>

namespace tessarine::widgets::git {

// What git printed about a failure, as it printed it: read-only, in a fixed-width font so a hook's
// columns and "file:line" stay as written, a few lines high and scrolled for the rest. Hidden while
// there is nothing to show. The text it gets is already bounded (shownGitOutput).
class GitOutputBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kShownLines = 7;

    explicit GitOutputBox(QWidget* parent = nullptr);

    void setOutput(const QString& output);
    QString output() const { return toPlainText(); }
};

} // namespace tessarine::widgets::git
