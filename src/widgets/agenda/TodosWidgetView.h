/*
 * Declares a widget whose rows are held by a helper that the two accessors read, so both work once
 * the constructor has finished.
 */
#pragma once

#include "widgets/agenda/TodoRowLabel.h"
#include "widgets/agenda/TodoViewServices.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::agenda {

// The widget's full view: a hint and the visible tasks.
class TodosWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit TodosWidgetView(TodoViewServices services, QWidget* parent = nullptr);
    QList<QPushButton*> rows() const { return m_rows->rows(); }
    QLabel* emptyLabel() const { return m_rows->emptyLabel(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    TodoViewServices m_services;
    QVBoxLayout* m_list = nullptr;
    // Destroyed before the QWidget base deletes the layouts, so m_list still exists while the rows
    // are torn down.
    std::unique_ptr<TodoRows> m_rows;
};

} // namespace tessarine::widgets::agenda
