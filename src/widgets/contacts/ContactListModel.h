#pragma once

#include "platform/contacts/AddressBook.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <expected>

namespace tessarine::widgets::contacts {

// The contacts the pick sheet lists: those with at least one number, in display-name order (case
// ignored, by the locale's rules; equal names keep the book's order). Reads the disk.
std::expected<QList<platform::Contact>, QString> loadPickableContacts(const platform::AddressBook& book);
// The contacts whose name contains the query, or whose normalised number contains the query's digits.
QList<platform::Contact> filteredContacts(const QList<platform::Contact>& contacts, const QString& query);

// The rows of the pick sheet.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setContacts(QList<platform::Contact> contacts);
    const QList<platform::Contact>& contacts() const { return m_contacts; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<platform::Contact> m_contacts;
};

} // namespace tessarine::widgets::contacts
