/*
 * Runs the steps from a request to add a contact to a stored favorite. The access check either
 * opens the browser or sets a message; a picked card is read again, then added directly when it
 * has one usable number or parked as a pending choice when it has several. The chosen number
 * triggers another read before the favorite is made. State changes go through setters that signal
 * only on a real change, and a counter tracks the reads still running.
 */
#include "widgets/contacts/AddFromContactsFlow.h"

#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/ContactFunctions.h"

#include "platform/work/WorkerPool.h"

namespace tessarine::widgets::contacts {

QString contactsDeniedMessage()
{
    return QStringLiteral("Allow Tessarine to read your contacts file to pick favorites.");
}

QString contactsRefusedMessage()
{
    return QStringLiteral("Contacts access was denied. Make your contacts file readable to Tessarine.");
}

QString contactsUnavailableMessage()
{
    return QStringLiteral("Contacts access isn’t available.");
}

AddFromContactsFlow::AddFromContactsFlow(ContactFavoritesManager& manager, AddressBookSource addressBook,
                                         QObject* parent)
    : QObject(parent), m_manager(manager), m_addressBook(std::move(addressBook))
{
}

void AddFromContactsFlow::setShowContactBrowser(bool show)
{
    // An unchanged value emits nothing, so a page may write the state back from its own handler
    // for the signal without starting a loop.
    if (m_showContactBrowser == show)
        return;
    m_showContactBrowser = show;
    emit showContactBrowserChanged(show);
}

void AddFromContactsFlow::setPendingPhones(std::optional<PendingPhoneChoice> pending)
{
    if (m_pendingPhones == pending)
        return;
    m_pendingPhones = std::move(pending);
    emit pendingPhonesChanged();
}

void AddFromContactsFlow::setContactsAccessMessage(std::optional<QString> message)
{
    if (m_contactsAccessMessage == message)
        return;
    m_contactsAccessMessage = std::move(message);
    emit contactsAccessMessageChanged();
}

void AddFromContactsFlow::addFromContactsTapped()
{
    using Status = platform::AddressBook::AuthorizationStatus;
    // Clears the message of an earlier attempt first, so a tap that now succeeds leaves no old
    // refusal on the page.
    setContactsAccessMessage(std::nullopt);
    switch (addressBook().authorizationStatus()) {
    case Status::authorized:
        setShowContactBrowser(true);
        return;
    case Status::restricted:
    case Status::denied:
        setContactsAccessMessage(contactsDeniedMessage());
        return;
    case Status::notDetermined:
        // Files need no prompt: asking again is reading the status again.
        if (addressBook().authorizationStatus() == Status::authorized)
            setShowContactBrowser(true);
        else
            setContactsAccessMessage(contactsRefusedMessage());
        return;
    case Status::unavailable:
        setContactsAccessMessage(contactsUnavailableMessage());
        return;
    }
}

void AddFromContactsFlow::lookUp(const QString& identifier, std::function<void(std::optional<platform::Contact>)> then)
{
    // The card is taken as the book holds it now (it may have changed since the sheet listed it), read
    // on a worker: the book's files are parsed once and again only when they change, and a book of
    // thousands of cards with photos takes seconds to parse.
    ++m_lookUps;
    // The address book is fetched here, on the calling thread, and captured by value, so the
    // worker never touches this object's members.
    platform::runInBackground(
        this, [book = addressBook(), identifier] { return book.contact(identifier); },
        [this, then = std::move(then)](std::optional<platform::Contact> contact) {
            // The result is acted on before the count drops, so listeners to lookUpsFinished see
            // the final state. Reads can overlap: with two running, the count goes 2, 1, 0 and the
            // signal comes once, after the second.
            then(std::move(contact));
            if (--m_lookUps == 0)
                emit lookUpsFinished();
        });
}

void AddFromContactsFlow::handlePickedContact(const platform::Contact& picked)
{
    lookUp(picked.identifier, [this](const std::optional<platform::Contact>& contact) {
        if (!contact)
            return;
        // Only numbers that normalize to something count here, so a card whose numbers are all
        // unusable gets the same message as one with none.
        const QList<PhoneOption> options = phoneOptions(*contact);
        if (options.isEmpty()) {
            setContactsAccessMessage(kNoPhoneNumbersMessage);
            return;
        }
        if (options.size() == 1) {
            // The number the one option came from: the preferred number may be one without digits.
            for (const platform::ContactPhoneNumber& number : contact->phoneNumbers) {
                if (normalizePhoneNumber(number.value) == options.first().normalized) {
                    m_manager.addFavorite(makeFavorite(number, *contact));
                    return;
                }
            }
            return;
        }
        // Keeps the identifier and options, not the card itself; handlePickedPhone uses the
        // identifier to read the card again.
        setPendingPhones(PendingPhoneChoice{contact->identifier, contactDisplayName(*contact), options});
    });
}

void AddFromContactsFlow::handlePickedPhone(const QString& normalized, const PendingPhoneChoice& pending)
{
    // An empty number means nothing was chosen, so the choice closes without a read.
    if (normalized.isEmpty()) {
        setPendingPhones(std::nullopt);
        return;
    }
    // Only the number is captured, not `pending`: that reference may point into m_pendingPhones,
    // which can be replaced before the read ends.
    lookUp(pending.contactIdentifier, [this, normalized](const std::optional<platform::Contact>& contact) {
        if (contact) {
            for (const platform::ContactPhoneNumber& number : contact->phoneNumbers) {
                // Compares normalized forms because the card holds the number as typed. The first
                // match wins, and the loop stops so that one choice adds one favorite.
                if (normalizePhoneNumber(number.value) == normalized) {
                    m_manager.addFavorite(makeFavorite(number, *contact));
                    break;
                }
            }
        }
        // Runs whether or not the card or number was still there, so the choice always closes once
        // the read is handled.
        setPendingPhones(std::nullopt);
    });
}

void AddFromContactsFlow::cancelPhoneChoice()
{
    setPendingPhones(std::nullopt);
}

} // namespace tessarine::widgets::contacts

#include "moc_AddFromContactsFlow.cpp"
