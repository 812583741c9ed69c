/*
 * Loads, orders and filters the contacts a user can pick from, and offers a list of them to a Qt
 * view. loadPickableContacts reads the address book and sorts once; filteredContacts then narrows
 * such a list without changing its order, and setContacts hands a list to the model. Display names
 * from contactDisplayName serve for sorting, searching and the row text alike, so a change there
 * affects all three.
 */
#include "widgets/contacts/ContactListModel.h"

#include "platform/words/TextUnits.h"
#include "widgets/contacts/ContactFunctions.h"

#include <QCollator>

#include <algorithm>

namespace tessarine::widgets::contacts {

namespace {

// With every "+" removed, "+1 555" searches for "1555" and also finds numbers saved without the
// "+".
QString queryDigitsOf(const QString& text)
{
    // The digits of the query are those normalisation keeps of a text without a leading "+".
    return normalizePhoneNumber(QString(text).remove(QLatin1Char('+')));
}

} // namespace

std::expected<QList<platform::Contact>, QString> loadPickableContacts(const platform::AddressBook& book)
{
    std::expected<QList<platform::Contact>, QString> all = book.fetchAll();
    if (!all)
        return std::unexpected(all.error());
    QList<platform::Contact> withNumbers;
    withNumbers.reserve(all->size());
    for (platform::Contact& contact : *all) {
        if (!contact.phoneNumbers.isEmpty())
            withNumbers.append(std::move(contact));
    }
    // Cards come in file order; the book's own order is by given name, which the sort then keeps for
    // names that compare equal.
    std::stable_sort(withNumbers.begin(), withNumbers.end(),
                     [](const platform::Contact& a, const platform::Contact& b) { return a.givenName < b.givenName; });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are worked out once per contact rather than in each comparison. std::move is only a
    // cast here: the contact is moved when the pair is built, after its name has been read.
    QList<QPair<QString, platform::Contact>> keyed;
    keyed.reserve(withNumbers.size());
    for (platform::Contact& contact : withNumbers)
        keyed.append({contactDisplayName(contact), std::move(contact)});
    // Must be stable: "Anna" and "anna" compare equal here and keep the order of the sort above.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&collator](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    QList<platform::Contact> sorted;
    sorted.reserve(keyed.size());
    for (auto& pair : keyed)
        sorted.append(std::move(pair.second));
    return sorted;
}

QList<platform::Contact> filteredContacts(const QList<platform::Contact>& contacts, const QString& query)
{
    // Composing the characters lets "é" typed as one character match "e" with a combining accent;
    // the names below get the same treatment.
    const QString q = platform::trimmedWhitespaceAndNewlines(query).normalized(QString::NormalizationForm_C).toLower();
    if (q.isEmpty())
        return contacts;
    const QString digits = queryDigitsOf(q);
    QList<platform::Contact> result;
    for (const platform::Contact& contact : contacts) {
        bool match = contactDisplayName(contact).normalized(QString::NormalizationForm_C).toLower().contains(q);
        // Every string contains the empty string, so without the digits check a query such as
        // "ann" would match any contact with a number.
        if (!match && !digits.isEmpty()) {
            for (const platform::ContactPhoneNumber& number : contact.phoneNumbers) {
                if (normalizePhoneNumber(number.value).contains(digits)) {
                    match = true;
                    break;
                }
            }
        }
        if (match)
            result.append(contact);
    }
    return result;
}

void ContactListModel::setContacts(QList<platform::Contact> contacts)
{
    // The list may change only between these two calls; views drop their indexes and read the rows
    // again afterwards.
    beginResetModel();
    m_contacts = std::move(contacts);
    endResetModel();
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_contacts.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_contacts.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return contactDisplayName(m_contacts.at(index.row()));
    return {};
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactListModel.cpp"
