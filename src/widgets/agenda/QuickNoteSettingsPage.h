/*
 * Declares a settings page that keeps its own bundle of quick note services and exposes its text
 * field, buttons and manage section through plain accessors.
 */
#pragma once

#include "widgets/agenda/QuickNoteViewServices.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tessarine::widgets::agenda {

// The quick notes page in the configure window: preview, limits, adding, clearing.
class QuickNoteSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit QuickNoteSettingsPage(QuickNoteViewServices services, QWidget* parent = nullptr);

    QLineEdit* newNoteField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }
    QWidget* manageSection() const { return m_manage; }
    QPushButton* clearButton() const { return m_clear; }
    void submitNote();

private:
    // The bundle holds references to the manager and the store, so both must outlive the page.
    QuickNoteViewServices m_services;
    QLineEdit* m_field = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_manage = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace tessarine::widgets::agenda
