#pragma once

#include "strip/SymbolView.h"
#include "widgets/agenda/TodoViewServices.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::agenda {

using strip::SymbolView;

// The strip line's animation phase. Two phases are equal with the same kind and equal payloads.
struct TodoDisplayPhase {
    enum class Kind { idle, completed, clearing, typing };
    Kind kind = Kind::idle;
    TodoItem task;
    // Characters shown while typing.
    qsizetype typed = 0;

    static TodoDisplayPhase idle() { return {}; }
    friend bool operator==(const TodoDisplayPhase& a, const TodoDisplayPhase& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::idle)
            return true;
        return a.task == b.task && (a.kind != Kind::typing || a.typed == b.typed);
    }
};

// The strip line: the first open task behind a check circle, "All done" without one. A click
// completes the task and plays the sequence (ticked for 1 s, erased, the next task typed in); a right
// click opens the task list.
class TodosMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{260, 260};
    static constexpr qint64 kCompletedMs = 1000;
    static constexpr qint64 kEraseStepMs = 30;
    static constexpr qint64 kTypeStepMs = 40;
    static constexpr int kTextWidth = 80;

    TodosMenuBarView(TodoViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~TodosMenuBarView() override;

    std::optional<TodoItem> firstIncompleteTodo() const;
    QString displayedText() const;
    const TodoDisplayPhase& phase() const { return m_phase; }
    int completionCounter() const { return m_completionCounter; }
    qsizetype clearingIndex() const { return m_clearingIndex; }
    bool isAllDone() const;
    double symbolPixelSize() const;
    double textPixelSize() const;

    void completeCurrentTodo();
    bool showRightClickPopover() const { return m_showRightClickPopover; }
    void setShowRightClickPopover(bool show);
    QWidget* popover() const;
    QPushButton* taskButton() const { return m_button; }
    QLabel* textLabel() const { return m_text; }
    SymbolView* symbol() const { return m_symbol; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setPhase(TodoDisplayPhase phase);
    void redraw();
    void updatePopover();
    // The steps of the completion sequence; each goes on only while `token` is the newest completion.
    void beginClearing(int token, const TodoItem& task);
    void eraseStep(int token, const TodoItem& task);
    void beginTyping(int token);
    void typeStep(int token, const TodoItem& next, qsizetype shown);

    TodoViewServices m_services;
    bool m_preview;
    TodoDisplayPhase m_phase;
    int m_completionCounter = 0;
    qsizetype m_clearingIndex = 0;
    bool m_showRightClickPopover = false;
    QPushButton* m_button = nullptr;
    SymbolView* m_symbol = nullptr;
    QLabel* m_text = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::agenda
