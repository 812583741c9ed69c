#pragma once

#include "platform/contacts/AddressBook.h"
#include "widgets/contacts/ContactFavorite.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tessarine::widgets::contacts {

class ContactFavoritesManager;

// The messages of the add flow, with this desktop's words for the original platform's places.
QString contactsDeniedMessage();
QString contactsRefusedMessage();
QString contactsUnavailableMessage();
inline const QString kNoPhoneNumbersMessage = QStringLiteral("That contact has no phone numbers.");

// Everything between a favourites page's "Add from Contacts…" and the new favourite in the store:
// the access check, the picked contact, and the number chosen among several. The page shows the
// sheets and the message this state asks for.
class AddFromContactsFlow : public QObject {
    Q_OBJECT
public:
    using AddressBookSource = std::function<platform::AddressBook()>;

    AddFromContactsFlow(ContactFavoritesManager& manager, AddressBookSource addressBook, QObject* parent = nullptr);

    platform::AddressBook addressBook() const { return m_addressBook(); }

    bool showContactBrowser() const { return m_showContactBrowser; }
    void setShowContactBrowser(bool show);
    const std::optional<PendingPhoneChoice>& pendingPhones() const { return m_pendingPhones; }
    const std::optional<QString>& contactsAccessMessage() const { return m_contactsAccessMessage; }

    void addFromContactsTapped();
    // Both read the picked card again on a worker and go on when it is read.
    void handlePickedContact(const platform::Contact& contact);
    void handlePickedPhone(const QString& normalized, const PendingPhoneChoice& pending);
    // Whether a picked card is still being read.
    bool isLookingUp() const { return m_lookUps > 0; }
    void cancelPhoneChoice();

signals:
    void showContactBrowserChanged(bool show);
    void pendingPhonesChanged();
    void contactsAccessMessageChanged();
    // Every picked card asked for has been read and acted on.
    void lookUpsFinished();

private:
    void setPendingPhones(std::optional<PendingPhoneChoice> pending);
    void setContactsAccessMessage(std::optional<QString> message);
    void lookUp(const QString& identifier, std::function<void(std::optional<platform::Contact>)> then);

    ContactFavoritesManager& m_manager;
    AddressBookSource m_addressBook;
    bool m_showContactBrowser = false;
    std::optional<PendingPhoneChoice> m_pendingPhones;
    std::optional<QString> m_contactsAccessMessage;
    int m_lookUps = 0;
};

} // namespace tessarine::widgets::contacts
