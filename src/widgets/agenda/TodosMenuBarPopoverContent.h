#pragma once

#include "widgets/agenda/TodoRowLabel.h"
#include "widgets/agenda/TodoViewServices.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

// The popover: the visible tasks, each ticked or unticked with one click.
class TodosMenuBarPopoverContent : public QWidget {
    Q_OBJECT
public:
    explicit TodosMenuBarPopoverContent(TodoViewServices services, QWidget* parent = nullptr);
    QList<QPushButton*> rows() const { return m_rows->rows(); }
    QLabel* emptyLabel() const { return m_rows->emptyLabel(); }

private:
    void rebuild();

    TodoViewServices m_services;
    QVBoxLayout* m_list = nullptr;
    std::unique_ptr<TodoRows> m_rows;
};

} // namespace tessarine::widgets::agenda
