#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/agenda/NoteInputField.h"
#include "widgets/agenda/QuickNoteViewServices.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

// The popover and the widget's full view: the input (with the keyboard) and the notes, each with copy
// and delete.
class QuickNoteWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickNoteWidgetView(QuickNoteViewServices services, QWidget* parent = nullptr);

    // max(1, min("quicknote.maxCount", 50)).
    qint64 effectiveMaxNotes() const;
    NoteInputField* inputField() const { return m_input; }
    QPushButton* addButton() const { return m_add; }
    QLabel* emptyLabel() const { return m_empty; }
    // The rows shown, newest first.
    QList<QWidget*> rows() const { return m_rows.widgets(); }
    void submitNote();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void inputChanged();

    QuickNoteViewServices m_services;
    NoteInputField* m_input = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    strip::KeyedWidgets<QWidget> m_rows;
};

} // namespace tessarine::widgets::agenda
