#pragma once

#include "widgets/agenda/TodoViewServices.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

// The popover: the visible tasks, each ticked or unticked with one click.
class TodosMenuBarPopoverContent : public QWidget {
    Q_OBJECT
public:
    explicit TodosMenuBarPopoverContent(TodoViewServices services, QWidget* parent = nullptr);
    QList<QPushButton*> rows() const { return m_rows; }
    QLabel* emptyLabel() const { return m_empty; }

private:
    void rebuild();

    TodoViewServices m_services;
    QVBoxLayout* m_list = nullptr;
    QList<QPushButton*> m_rows;
    QLabel* m_empty = nullptr;
};

} // namespace tessarine::widgets::agenda
