#pragma once

#include "widgets/contacts/ContactFavorite.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;

namespace tessarine::widgets::contacts {

// A modal sheet asking which of a contact's numbers to keep.
class PhoneChoiceSheet : public QDialog {
    Q_OBJECT
public:
    PhoneChoiceSheet(PendingPhoneChoice pending, std::function<void(const QString& normalized)> onPick,
                     std::function<void()> onCancel, QWidget* parent = nullptr);

    QList<QPushButton*> rows() const { return m_rows; }
    QLabel* title() const { return m_title; }
    // Cancel, Escape and closing the window all drop the pending choice.
    void reject() override;

private:
    PendingPhoneChoice m_pending;
    std::function<void(const QString&)> m_onPick;
    std::function<void()> m_onCancel;
    bool m_answered = false;
    QLabel* m_title = nullptr;
    QList<QPushButton*> m_rows;
};

} // namespace tessarine::widgets::contacts
