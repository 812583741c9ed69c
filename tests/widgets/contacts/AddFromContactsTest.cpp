// Adding favourites from the address book: the access messages, the pick sheet's list and search, the
// number choice, and the whole flow on the settings page from the button to the stored favourite.
#include "ContactsFixture.h"
#include "support/WaitUntil.h"

#include "widgets/contacts/AddFromContactsFlow.h"
#include "widgets/contacts/ContactFavoritesSettingsPage.h"
#include "widgets/contacts/ContactFunctions.h"
#include "widgets/contacts/ContactPickSheet.h"
#include "widgets/contacts/PhoneChoiceSheet.h"
#include "strip/TextRowList.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

using namespace tessarine;
using namespace tessarine::widgets::contacts;
using platform::Contact;

namespace {

// Compares contacts by the name a user would see, so that expected lists stay readable.
QStringList names(const QList<Contact>& contacts)
{
    QStringList result;
    for (const Contact& contact : contacts)
        result << contactDisplayName(contact);
    return result;
}

// Every number is added without a label. The contact exists in memory alone; a flow that looks its
// id up in an address book will not find it unless a source has the same id.
Contact person(const QString& id, const QString& given, const QString& family, QStringList numbers)
{
    Contact contact{id, given, family, {}, {}, {}};
    for (const QString& number : numbers)
        contact.phoneNumbers.append({std::nullopt, number});
    return contact;
}

// Builds flows and settings pages over address books made from chosen source paths, and holds the
// waits that the asynchronous parts need: loading the pick sheet, and reading a picked card again.
class AddFromContactsTest : public ContactsTest {
protected:
    AddFromContactsFlow::AddressBookSource bookOf(QStringList sources)
    {
        // Returns a factory, not a book: the paths are captured by value and a new AddressBook is
        // made on each call, so a later call reads the sources as they are then.
        return [sources] { return platform::AddressBook(sources); };
    }
    std::unique_ptr<ContactFavoritesSettingsPage> page(ContactFavoritesSettingsPage::Kind kind, QStringList sources)
    {
        // The cast gives both branches of the conditional the common base type, which the page
        // takes by reference.
        ContactFavoritesManager& manager = kind == ContactFavoritesSettingsPage::Kind::faceTime
                                               ? static_cast<ContactFavoritesManager&>(*faceTime)
                                               : *quickText;
        auto view = std::make_unique<ContactFavoritesSettingsPage>(kind, manager, *defaults, bookOf(sources));
        view->resize(560, 520);
        return view;
    }
    static bool waitLoaded(ContactPickSheet* sheet)
    {
        // The sheet may have finished before the test gets here. A spy set up after the signal
        // would wait for one that is never sent, so the state is checked first.
        if (!sheet->isLoading())
            return true;
        QSignalSpy loaded(sheet, &ContactPickSheet::loaded);
        return loaded.wait(tessarine::testing::kEventBoundMs);
    }
    // A pick reads the card again on a worker; waits until every pick asked for is acted on.
    static bool settled(AddFromContactsFlow& flow)
    {
        return tessarine::testing::waitUntil([&flow] { return !flow.isLookingUp(); });
    }
    static int rowOf(ContactPickSheet* sheet, const QString& name)
    {
        // Gives -1 when no shown contact has the name.
        return static_cast<int>(names(sheet->shownContacts()).indexOf(name));
    }
};

TEST_F(AddFromContactsTest, AccessMessagesFollowTheSources)
{
    const QString locked = unreadableSource();
    const struct {
        const char* name;
        QStringList sources;
        std::optional<QString> message;
    } cases[] = {
        {"no source", {home.path() + "/none"}, contactsUnavailableMessage()},
        {"unreadable file", {locked}, contactsDeniedMessage()},
        {"readable file", {contactsData("v30.vcf")}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new flow for each case, so that a message from one source cannot carry over to the
        // next.
        AddFromContactsFlow flow(*faceTime, bookOf(c.sources));
        flow.addFromContactsTapped();
        EXPECT_EQ(flow.contactsAccessMessage(), c.message) << c.name;
        // The message and the browser exclude each other: the sheet opens exactly when there is
        // nothing to explain.
        EXPECT_EQ(flow.showContactBrowser(), !c.message.has_value()) << c.name;
    }
    // Contacts are files here: the message points at the file, not at a settings pane.
    EXPECT_EQ(contactsDeniedMessage(), "Allow Tessarine to read your contacts file to pick favorites.");
}

TEST_F(AddFromContactsTest, APickedContactBecomesAFavoriteOrAskForItsNumber)
{
    AddFromContactsFlow flow(*quickText, bookOf({contactsData("v30.vcf"), contactsData("book")}));
    // A second book over the same sources supplies the contacts handed to the flow, which makes
    // its own book through the factory.
    const platform::AddressBook book({contactsData("v30.vcf"), contactsData("book")});

    // One usable number: the favourite takes that number, even though the contact's preferred
    // (work, first) entry is the one without digits.
    flow.handlePickedContact(*book.contact("folded-1"));
    ASSERT_TRUE(settled(flow));
    ASSERT_EQ(quickText->favorites().size(), 1);
    EXPECT_EQ(quickText->favorites().first().phoneNumber, "5550100");
    EXPECT_EQ(quickText->favorites().first().displayName, "Maria Winston");
    EXPECT_TRUE(quickText->favorites().first().thumbnailData.has_value());
    EXPECT_FALSE(flow.pendingPhones().has_value());

    // Several: the choice waits for the user; picking one adds it and ends the choice.
    flow.handlePickedContact(*book.contact("two"));
    ASSERT_TRUE(settled(flow));
    ASSERT_TRUE(flow.pendingPhones().has_value());
    EXPECT_EQ(flow.pendingPhones()->displayName, "Sam Park");
    // Both numbers are offered with their labels, in this order, and neither has become a favorite
    // yet; the list grows when one is picked.
    EXPECT_EQ(flow.pendingPhones()->options, QList<PhoneOption>({{"home", "5553331000"}, {"work", "5553332000"}}));
    flow.handlePickedPhone("5553332000", *flow.pendingPhones());
    ASSERT_TRUE(settled(flow));
    EXPECT_EQ(quickText->favorites().last().phoneNumber, "5553332000");
    EXPECT_EQ(quickText->favorites().last().localizedPhoneLabel, "work");
    EXPECT_FALSE(flow.pendingPhones().has_value());

    // A number no longer on the card, or a contact gone: nothing added, the choice dropped.
    flow.handlePickedContact(*book.contact("two"));
    ASSERT_TRUE(settled(flow));
    ASSERT_TRUE(flow.pendingPhones().has_value());
    // This number is not among the options. The pick is checked against the card as it is read
    // again, so nothing is stored and the choice ends in the same way as after a valid pick.
    flow.handlePickedPhone("5550000000", *flow.pendingPhones());
    ASSERT_TRUE(settled(flow));
    EXPECT_EQ(quickText->favorites().size(), 2);
    EXPECT_FALSE(flow.pendingPhones().has_value());
    // The contact carries a number, but its id is in neither source. What counts is the card found
    // on the second read, so the number in the passed copy is not used and no access message
    // appears.
    flow.handlePickedContact(person("gone", "Gone", "", {"1"}));
    ASSERT_TRUE(settled(flow));
    EXPECT_EQ(quickText->favorites().size(), 2);
    EXPECT_FALSE(flow.contactsAccessMessage().has_value());

    // No number with a digit.
    const QString noDigits = file("nodigits.vcf", "BEGIN:VCARD\nUID:nd\nN:Digits;No;;;\nTEL:ask me\nEND:VCARD\n");
    AddFromContactsFlow other(*quickText, bookOf({noDigits}));
    other.handlePickedContact(*platform::AddressBook({noDigits}).contact("nd"));
    ASSERT_TRUE(settled(other));
    EXPECT_EQ(other.contactsAccessMessage(), kNoPhoneNumbersMessage);
}

TEST(ContactPickListTest, SortedByNameAndSearchedByNameOrDigits)
{
    // Kept in an order that is not sorted, because the filter is expected to preserve the order it
    // is given; sorting belongs to loadPickableContacts, tested below.
    const QList<Contact> contacts{
        person("1", "Joanna", "Smith", {"+1 (555) 222-1000"}),
        person("2", QString::fromUtf8("Jos\u00e9"), "Ruiz", {"555 777"}),
        person("3", "Ren\u00e9e", "Dupont", {"+33 1 23"}),
        person("4", "bob", "", {"444"}),
        person("5", "Bob", "", {"445"}),
    };
    // A contact matches by name or by the digits of the query. "x2221" is reduced to 2221, which
    // lies within 15552221000, and "smith 555" finds both people through 555. A query without
    // digits must not match by number, or "jose" would find everyone. Accents count, but a letter
    // with a combining accent equals its composed form.
    const struct {
        QString query;
        QStringList found;
    } cases[] = {
        {"   ", names(contacts)},
        {"ann", {"Joanna Smith"}},
        {"ANN", {"Joanna Smith"}},
        {"jose", {}},
        {QString::fromUtf8("jose\u0301"), {QString::fromUtf8("Jos\u00e9 Ruiz")}},
        {"+1 (555) 222", {"Joanna Smith"}},
        {"x2221", {"Joanna Smith"}},
        {"555 7", {QString::fromUtf8("Jos\u00e9 Ruiz")}},
        {"bob", {"bob", "Bob"}},
        {"smith 555", {"Joanna Smith", QString::fromUtf8("Jos\u00e9 Ruiz")}},
        {"ren", {QString::fromUtf8("Ren\u00e9e Dupont")}},
        {"zzz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(filteredContacts(contacts, c.query)), c.found) << c.query.toStdString();

    // Sorting follows the user's language; the test fixes one.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString dir = QDir::tempPath() + "/pick-sort";
    // Clears what an earlier, interrupted run may have left, since any extra card in the folder
    // would change the expected list.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile out(dir + "/all.vcf");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Written out of order on purpose: "bob" precedes "Bob" in the file, so the expected "Bob",
    // "bob" comes from the tie-break and not from file order. Aaron has no TEL and is left out.
    // The bytes c3 81 are the UTF-8 form of the accented capital A.
    out.write("BEGIN:VCARD\nUID:z\nN:;zed;;;\nTEL:1\nEND:VCARD\n"
              "BEGIN:VCARD\nUID:none\nN:;Aaron;;;\nEND:VCARD\n"
              "BEGIN:VCARD\nUID:b2\nN:;bob;;;\nTEL:2\nEND:VCARD\n"
              "BEGIN:VCARD\nUID:b1\nN:;Bob;;;\nTEL:3\nEND:VCARD\n"
              "BEGIN:VCARD\nUID:a\nN:;\xc3\x81lvaro;;;\nTEL:4\nEND:VCARD\n");
    // Closing flushes the buffered cards to disk before the address book reads the folder.
    out.close();
    const auto sorted = loadPickableContacts(platform::AddressBook({dir}));
    ASSERT_TRUE(sorted.has_value());
    EXPECT_EQ(names(*sorted), QStringList({QString::fromUtf8("\u00c1lvaro"), "Bob", "bob", "zed"}))
        << "case ignored, accents by the locale, equal names in given-name order, no contacts without numbers";
    QDir(dir).removeRecursively();
    QLocale::setDefault(before);
}

TEST_F(AddFromContactsTest, TheFlowOnThePageFromTheButtonToTheStoredFavorite)
{
    auto view = page(ContactFavoritesSettingsPage::Kind::faceTime, {contactsData("v30.vcf"), contactsData("book")});
    view->show();
    ASSERT_TRUE(view->addButton()->isEnabled());
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ContactPickSheet* sheet = view->contactSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitLoaded(sheet));
    // Only contacts with numbers, by name.
    EXPECT_EQ(names(sheet->shownContacts()),
              QStringList({"+44 20 7946 0000", "Ann Lee", "Joanna Smith", "Maria Winston", "Sam Park"}));
    sheet->setQuery("sam");
    ASSERT_EQ(sheet->shownContacts().size(), 1);
    // visualRect is in viewport coordinates, which is why the click below goes to the viewport and
    // not to the list itself.
    const QRect row = sheet->list()->visualRect(sheet->list()->model()->index(0, 0));
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, row.center());
    // Runs the events still queued after the click, so that the sheet's closing has been handled
    // before it is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->flow().showContactBrowser()) << "the sheet closed";
    ASSERT_TRUE(settled(view->flow()));

    // Available after settled() and not directly after the click: the card is read again first,
    // and its two numbers are what call for this sheet.
    PhoneChoiceSheet* choice = view->phoneSheet();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->title()->text(), "Choose a number for Sam Park");
    ASSERT_EQ(choice->rows().size(), 2);
    // The second row is the "work" number, 5553332000, the same order of options as in the flow's
    // own test.
    QTest::mouseClick(choice->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(settled(view->flow()));
    ASSERT_EQ(faceTime->favorites().size(), 1);
    EXPECT_EQ(faceTime->favorites().first().phoneNumber, "5553332000");
    EXPECT_FALSE(view->flow().pendingPhones().has_value());

    // The row: name, "work · number", "Show in widget" off.
    ASSERT_EQ(view->rows().size(), 1);
    QWidget* rowWidget = view->rows().first();
    EXPECT_EQ(rowWidget->findChild<QLabel*>("favoriteDetail")->text(), "work · 5553332000");
    auto* show = rowWidget->findChild<QCheckBox*>("showInWidgetToggle");
    EXPECT_FALSE(show->isChecked());
    // The toggle starts off, so one click turns it on and the favorite joins the widget's list.
    show->click();
    EXPECT_EQ(faceTime->widgetFavorites().size(), 1);

    // Cancelling a choice adds nothing.
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLoaded(view->contactSheet()));
    // Picks by name through rowOf, so the test does not depend on where Sam Park stands in the
    // unfiltered list.
    view->contactSheet()->pick(rowOf(view->contactSheet(), "Sam Park"));
    ASSERT_TRUE(settled(view->flow()));
    ASSERT_NE(view->phoneSheet(), nullptr);
    // Rejecting the sheet must also clear the flow's pending choice, not just close the window.
    // The one favorite from the first round stays as it was.
    view->phoneSheet()->reject();
    EXPECT_FALSE(view->flow().pendingPhones().has_value());
    EXPECT_EQ(faceTime->favorites().size(), 1);
}

TEST_F(AddFromContactsTest, WithoutReadableContactsThePageSaysWhy)
{
    const QString locked = unreadableSource();
    const struct {
        QStringList sources;
        QString message;
    } cases[] = {
        {{}, contactsUnavailableMessage()},
        {{locked}, contactsDeniedMessage()},
    };
    for (const auto& c : cases) {
        auto view = page(ContactFavoritesSettingsPage::Kind::quickText, c.sources);
        // The page has to be shown, because isVisible() on the message is false as long as its
        // window is hidden.
        view->show();
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        EXPECT_EQ(view->contactSheet(), nullptr);
        EXPECT_TRUE(view->accessMessage()->isVisible());
        EXPECT_EQ(view->accessMessage()->text(), c.message);
    }
    // An empty book opens the sheet with its empty line.
    QDir().mkpath(home.path() + "/empty");
    auto view = page(ContactFavoritesSettingsPage::Kind::quickText, {home.path() + "/empty"});
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLoaded(view->contactSheet()));
    EXPECT_EQ(view->contactSheet()->messageLabel()->text(), "No contacts with phone numbers.");
}

TEST_F(AddFromContactsTest, SourcesAddedOnThePageFeedTheAddressBook)
{
    // The factory reads the configured sources from defaults on every call, so a source added on
    // the page counts the next time Add is used, without building the page again.
    ContactFavoritesSettingsPage view(ContactFavoritesSettingsPage::Kind::quickText, *quickText, *defaults, [this] {
        return platform::AddressBook(platform::AddressBook::configuredSources(*defaults));
    });
    view.flow().addFromContactsTapped();
    EXPECT_EQ(view.flow().contactsAccessMessage(), contactsUnavailableMessage()) << "no default folder, nothing added";

    QString answer = contactsData("v30.vcf");
    bool askedForFolder = true;
    // Stands in for the file dialog. The answer is captured by reference, so assigning it below
    // changes what the next call returns; the flag tells whether a file or a folder was asked for.
    view.setChooseSource([&](QWidget*, bool folder) {
        askedForFolder = folder;
        return answer;
    });
    view.addSource(false);
    EXPECT_FALSE(askedForFolder);
    // The path cleans to ".../book". Adding it twice must leave one entry, which requires
    // comparing the cleaned paths.
    answer = contactsData("book/../book");
    view.addSource(true);
    view.addSource(true);
    EXPECT_EQ(view.addedSources(), QStringList({contactsData("v30.vcf"), contactsData("book")}))
        << "cleaned, once each";
    EXPECT_EQ(view.sourceRows().size(), 2);
    view.flow().addFromContactsTapped();
    EXPECT_TRUE(view.flow().showContactBrowser());
    ASSERT_NE(view.contactSheet(), nullptr);
    ASSERT_TRUE(waitLoaded(view.contactSheet()));
    EXPECT_EQ(view.contactSheet()->contacts().size(), 5);
    // Closes the sheet before the test goes on to work with the page's source list.
    view.contactSheet()->reject();

    EXPECT_EQ(view.sourceRows(), QStringList({contactsData("v30.vcf"), contactsData("book")}));
    view.show();
    // Clicks the remove area of row 0, the file added first. Both the stored array and the shown
    // rows must lose it and keep the folder.
    QTest::mouseClick(view.sourceList()->viewport(), Qt::LeftButton, {}, view.sourceList()->removeRectOf(0).center());
    EXPECT_EQ(defaults->stringArray(platform::AddressBook::kSourcesKey), QStringList({contactsData("book")}));
    EXPECT_EQ(view.sourceRows(), QStringList({contactsData("book")}));
}

TEST_F(AddFromContactsTest, PageRowsPicturesLimitAndTheUnavailableAutoPress)
{
    // Stored before the page is built, to show that the page leaves the saved value true while
    // displaying the toggle as off.
    defaults->setBool(kFaceTimeAutoPressCallKey, true);
    // Nineteen is one below the limit, so the next addition reaches twenty and disables the
    // button, and a single removal enables it again.
    for (int i = 0; i < 19; ++i)
        faceTime->addFavorite(favorite(QString("c%1").arg(i), QString::number(i), QString("Person %1").arg(i)));
    auto view = page(ContactFavoritesSettingsPage::Kind::faceTime, {});
    EXPECT_TRUE(view->addButton()->isEnabled());
    // A favourite coming or going leaves the other favourites' rows the widgets they were.
    const QList<QWidget*> nineteen = view->rows();
    faceTime->addFavorite(favorite("c19", "19"));
    EXPECT_FALSE(view->addButton()->isEnabled()) << "twenty is the limit";
    EXPECT_EQ(view->rows().mid(0, 19), nineteen);
    faceTime->removeFavorite(faceTime->favorites().first().id);
    EXPECT_TRUE(view->addButton()->isEnabled());
    ASSERT_EQ(view->rows().size(), 19);
    // With c0 gone, the rows for c1 to c18 have moved up one place and are still the same widgets;
    // the nineteenth row is the one for c19.
    EXPECT_EQ(view->rows().mid(0, 18), nineteen.mid(1));

    // The automatic Call press is shown off and cannot be turned on; the stored choice stays.
    EXPECT_FALSE(view->autoPressToggle()->isChecked());
    EXPECT_FALSE(view->autoPressToggle()->isEnabled());
    EXPECT_EQ(defaults->boolValue(kFaceTimeAutoPressCallKey), true);
    EXPECT_EQ(page(ContactFavoritesSettingsPage::Kind::quickText, {})->autoPressToggle(), nullptr);

    // Choosing a picture puts it on every row of the contact and on the other widget's page.
    const ContactFavorite target = faceTime->favorites().first();
    // The same contact in the other manager with another number: the picture belongs to the
    // contact identifier, not to a single favorite.
    quickText->addFavorite(favorite(target.contactIdentifier, "99"));
    auto other = page(ContactFavoritesSettingsPage::Kind::quickText, {});
    const QString picture = file("p.png", pngBytes({64, 64}, Qt::green));
    view->setChoosePhoto([&](QWidget*) { return picture; });
    view->rows().first()->findChild<QToolButton*>("favoritePictureButton")->click();
    // Read and encoded on a worker.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        return avatars->avatarData(target.contactIdentifier).has_value()
               && other->rows().first()->findChild<QToolButton*>("useContactPhotoButton") != nullptr;
    }));
    // Going back to the contact's photo on one page drops the shared picture, so the button must
    // disappear from the first page too.
    other->rows().first()->findChild<QToolButton*>("useContactPhotoButton")->click();
    EXPECT_FALSE(avatars->avatarData(target.contactIdentifier).has_value());
    EXPECT_EQ(view->rows().first()->findChild<QToolButton*>("useContactPhotoButton"), nullptr);

    // A cancelled chooser changes nothing; remove takes the row away at once.
    view->setChoosePhoto([](QWidget*) { return QString(); });
    view->rows().first()->findChild<QToolButton*>("favoritePictureButton")->click();
    EXPECT_FALSE(avatars->avatarData(target.contactIdentifier).has_value());
    view->rows().first()->findChild<QToolButton*>("removeFavoriteButton")->click();
    EXPECT_EQ(view->rows().size(), 18);
}

} // namespace
