// The vCard reader and the address book over fixture files in tests/data/contacts.
#include "ContactsFixture.h"

#include "platform/contacts/VCardReader.h"
#include "widgets/contacts/ContactFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace tessarine;
using namespace tessarine::widgets::contacts;
using platform::Contact;

namespace {

// Runs platform::readVCards over vCard 2.1, 3.0 and 4.0 fixtures and deliberately damaged text,
// then platform::AddressBook over files and folders. The reader tests mostly load a fixture with
// cards(), pick a card and compare its fields. The address book tests look at what a list of
// sources gives: an access status, all contacts, or one contact by identifier. The last test
// depends on file times, so its order of writing, waiting and reading must stay as it is.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Reports a failed open without stopping, since gtest's ASSERT macros need a function that
    // returns void; the caller then gets empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QList<Contact> cards(const QString& name)
{
    // The path goes in beside the bytes because a card without a UID gets its identifier partly
    // from it.
    return platform::readVCards(readFile(contactsData(name)), contactsData(name));
}

// The pointer leads into the list passed in, so that list must outlive it; a temporary from
// cards() would leave it dangling. Gives null when no card has the identifier, which the tests
// check before using it.
const Contact* byId(const QList<Contact>& contacts, const QString& id)
{
    for (const Contact& contact : contacts) {
        if (contact.identifier == id)
            return &contact;
    }
    return nullptr;
}

QStringList labelWords(const Contact& contact)
{
    QStringList words;
    for (const auto& number : contact.phoneNumbers)
        words << phoneLabelName(number.label);
    return words;
}

TEST(VCardReaderTest, Version21QuotedPrintableBareTypesAndFoldedPicture)
{
    const QList<Contact> contacts = cards(QStringLiteral("v21.vcf"));
    ASSERT_EQ(contacts.size(), 1);
    const Contact& c = contacts.first();
    EXPECT_EQ(c.familyName, QStringLiteral("Müller")) << "soft line break joined, then decoded as UTF-8";
    EXPECT_EQ(c.givenName, QStringLiteral("Jürgen"));
    ASSERT_EQ(c.phoneNumbers.size(), 2);
    EXPECT_EQ(c.phoneNumbers[0].value, QStringLiteral("+49 170 1234567"));
    EXPECT_EQ(labelWords(c), QStringList({"mobile", "work"}));
    ASSERT_TRUE(c.imageData.has_value());
    EXPECT_EQ(QImage::fromData(*c.imageData).size(), QSize(4, 2)) << "Base64 folded over indented lines";
    EXPECT_EQ(c.thumbnailImageData, c.imageData);
    // Without a UID the identifier comes from the file and the card, the same on every read.
    EXPECT_TRUE(c.identifier.startsWith(QStringLiteral("vcard-")));
    EXPECT_EQ(cards(QStringLiteral("v21.vcf")).first().identifier, c.identifier);
    // The same bytes under another path give another identifier, so equal cards without a UID in
    // two files stay apart.
    EXPECT_NE(platform::readVCards(readFile(contactsData("v21.vcf")), "/elsewhere.vcf").first().identifier,
              c.identifier);
}

TEST(VCardReaderTest, Version30LabelsFoldingAndCardsWithoutNamesOrNumbers)
{
    const QList<Contact> contacts = cards(QStringLiteral("v30.vcf"));
    // The card cut short at the end of the file is left out; the others load.
    ASSERT_EQ(contacts.size(), 4);
    EXPECT_EQ(byId(contacts, "cut-short"), nullptr);

    const Contact* ann = byId(contacts, "ann-lee-1");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(labelWords(*ann), QStringList({"mobile", "Front desk", "iPhone", "home", "phone", "main"}));
    EXPECT_FALSE(ann->imageData.has_value()) << "a picture link is never fetched";

    const Contact* folded = byId(contacts, "folded-1");
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(folded->familyName, QStringLiteral("Winston"));
    EXPECT_EQ(folded->givenName, QStringLiteral("Maria")) << "a tab continues a line as a space does";
    EXPECT_TRUE(folded->imageData.has_value());

    const Contact* noName = byId(contacts, "no-name-1");
    ASSERT_NE(noName, nullptr);
    // With no name on the card, the number itself serves as the name shown.
    EXPECT_EQ(contactDisplayName(*noName), QStringLiteral("+44 20 7946 0000"));
    const Contact* noNumber = byId(contacts, "no-number-1");
    ASSERT_NE(noNumber, nullptr);
    EXPECT_TRUE(noNumber->phoneNumbers.isEmpty());
}

TEST(VCardReaderTest, Version40UrisInlinePicturesAndAccents)
{
    const QList<Contact> contacts = cards(QStringLiteral("v40.vcf"));
    ASSERT_EQ(contacts.size(), 3);
    const Contact* jose = byId(contacts, "urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1");
    ASSERT_NE(jose, nullptr);
    ASSERT_EQ(jose->phoneNumbers.size(), 2);
    EXPECT_EQ(jose->phoneNumbers[0].value, QStringLiteral("+1-555-010-8000"));
    EXPECT_EQ(jose->phoneNumbers[1].value, QStringLiteral("+1-555-010-8001"))
        << "the extension is no part of the number";
    EXPECT_EQ(labelWords(*jose), QStringList({"mobile", "work"}));
    ASSERT_TRUE(jose->imageData.has_value());
    EXPECT_FALSE(QImage::fromData(*jose->imageData).isNull());

    // A name written with combining accents reads as the composed name.
    const Contact* renee = byId(contacts, "decomposed-1");
    ASSERT_NE(renee, nullptr);
    // Strings are compared code unit by code unit, so this holds only for the single character
    // U+00E9 and not for an e followed by U+0301.
    EXPECT_EQ(renee->givenName, QStringLiteral("Ren\u00e9e"));
    // A card with only a formatted name (an organisation) shows under it.
    const Contact* org = byId(contacts, "org-only");
    ASSERT_NE(org, nullptr);
    EXPECT_EQ(contactDisplayName(*org), QStringLiteral("Acme Plumbing"));
}

TEST(VCardReaderTest, DamagedInputLosesOnlyTheDamagedCard)
{
    const QByteArray good = "BEGIN:VCARD\nVERSION:3.0\nUID:good\nN:Good;Gail;;;\nTEL:555 1000\nEND:VCARD\n";
    // Each text is put in front of the good card. The binary one gives its length, 19, because it
    // starts with a zero byte, where a plain C string would end.
    const struct {
        const char* name;
        QByteArray before;
    } cases[] = {
        {"no colon and stray lines", "BEGIN:VCARD\nthis line has no colon\n:\n;;;\nEND:VCARD\n"},
        {"an END without BEGIN", "END:VCARD\nEND:VCARD\n"},
        {"binary noise", QByteArray("\x00\xff\xfe BEGIN:VCARD\r\x01\x02\n", 19)},
        {"a card cut short before the next", "BEGIN:VCARD\nN:Open;O;;;\nTEL:555 2000\n"},
        {"nested agent card",
         "BEGIN:VCARD\nN:Outer;O;;;\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nN:Inner;I;;;\nEND:VCARD\nEND:VCARD\n"},
    };
    for (const auto& c : cases) {
        const QList<Contact> contacts = platform::readVCards(c.before + good, "x.vcf");
        // How many contacts the damaged part yields is left open; what must hold is that the good
        // card after it still comes out, last.
        ASSERT_FALSE(contacts.isEmpty()) << c.name;
        EXPECT_EQ(contacts.last().identifier, QStringLiteral("good")) << c.name;
        for (const Contact& contact : contacts)
            EXPECT_NE(contact.familyName, QStringLiteral("Inner")) << c.name;
    }
}

TEST_F(ContactsTest, AddressBookAccessFollowsItsSources)
{
    using Status = platform::AddressBook::AuthorizationStatus;
    QDir().mkpath(home.dataHome() + "/empty-book");
    const QString locked = unreadableSource();
    const struct {
        const char* name;
        QStringList sources;
        Status status;
    } cases[] = {
        {"nothing configured", {}, Status::unavailable},
        {"a path that is not there", {home.path() + "/missing.vcf"}, Status::unavailable},
        {"a readable file", {contactsData("v30.vcf")}, Status::authorized},
        {"an empty folder", {home.dataHome() + "/empty-book"}, Status::authorized},
        {"an unreadable file", {locked}, Status::denied},
        {"unreadable beside readable", {locked, contactsData("book")}, Status::authorized},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::AddressBook(c.sources).authorizationStatus(), c.status) << c.name;
    // No access gives no value at all, which a caller can tell from an address book that is merely
    // empty.
    EXPECT_FALSE(platform::AddressBook({locked}).fetchAll().has_value());
}

TEST_F(ContactsTest, AddressBookReadsFoldersAndTheConfiguredSources)
{
    // The default folder, then the user's own sources; a relative path is not a source.
    QDir().mkpath(platform::AddressBook::defaultFolder());
    QFile::copy(contactsData("v40.vcf"), platform::AddressBook::defaultFolder() + "/mine.vcf");
    defaults->setStringArray(platform::AddressBook::kSourcesKey, {contactsData("book"), "relative/book.vcf"});
    const platform::AddressBook book(platform::AddressBook::configuredSources(*defaults));
    // Three candidates, the default folder, the book folder and the relative path, leave two
    // sources.
    EXPECT_EQ(book.sources().size(), 2);
    const auto all = book.fetchAll();
    ASSERT_TRUE(all.has_value());
    QStringList ids;
    for (const Contact& contact : *all)
        ids << contact.identifier;
    // The first three identifiers are skipped because v40.vcf, copied into the default folder,
    // holds three cards; finding joanna and two right after them shows that the default folder is
    // read first.
    EXPECT_EQ(ids.mid(3), QStringList({"joanna", "two"})) << "folder files in name order, the text file skipped";
    ASSERT_TRUE(book.contact("two").has_value());
    EXPECT_EQ(book.contact("two")->givenName, QStringLiteral("Sam"));
    EXPECT_FALSE(book.contact("nobody").has_value());
}

// An address book export of gigabytes in a source folder is skipped with a warning; the other files
// still give their contacts.
TEST_F(ContactsTest, AddressBookSkipsAFileTooLargeToBeAnAddressBook)
{
    const QString folder = platform::AddressBook::defaultFolder();
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(contactsData("v40.vcf"), folder + "/mine.vcf"));
    QFile huge(folder + "/huge.vcf");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // A complete card at the very start: were even the first part of the file parsed, the
    // identifier huge would turn up.
    huge.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:huge\r\nFN:Huge\r\nEND:VCARD\r\n");
    // Grows the file to 3 GiB, 3,221,225,472 bytes, without writing them, as a hole where the file
    // system allows it. The LL matters: 3 << 30 does not fit in a 32-bit int.
    ASSERT_TRUE(huge.resize(3LL << 30));
    huge.close();

    const auto all = platform::AddressBook({folder}).fetchAll();
    ASSERT_TRUE(all.has_value());
    EXPECT_FALSE(all->isEmpty());
    for (const Contact& contact : *all)
        EXPECT_NE(contact.identifier, QStringLiteral("huge"));
}

// The book keeps what it parsed of a file until the file changes: a change that keeps the size and
// puts the modification time back is still seen, whether the file was written in place or replaced.
TEST_F(ContactsTest, AddressBookReadsAFileAgainOnceItChanges)
{
    // Ann, Bob and Cal are equally long, so the cards differ in content but not in size.
    const auto card = [](const char* given) {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:one\r\nN:Lee;") + given
               + ";;;\r\nTEL:555 0100\r\nEND:VCARD\r\n";
    };
    // A new AddressBook is made for each look, so anything remembered between two looks must
    // outlive a single book. A null string means the card was not found.
    const auto givenName = [](const QString& path) {
        const std::optional<Contact> contact = platform::AddressBook({path}).contact("one");
        return contact ? contact->givenName : QString();
    };
    const QString inPlace = file("in-place.vcf", card("Ann"));
    const QString replaced = file("replaced.vcf", card("Ann"));
    // The book keeps only files that have not changed for a moment (a change stamps a file with a
    // coarse clock): let both settle, then read them, so both are kept.
    QThread::sleep(3);
    ASSERT_EQ(givenName(inPlace), "Ann");
    ASSERT_EQ(givenName(replaced), "Ann");
    ASSERT_EQ(givenName(inPlace), "Ann") << "read again unchanged";

    const QDateTime written = QFileInfo(inPlace).lastModified();
    // Sets a file's modification time back to when the first card was written.
    const auto putBack = [written](const QString& path) {
        QFile changed(path);
        // setFileTime needs an open file, and ReadWrite opens it without emptying it.
        return changed.open(QIODevice::ReadWrite) && changed.setFileTime(written, QFileDevice::FileModificationTime);
    };
    QFile rewritten(inPlace);
    // ReadWrite does not truncate; the new card overwrites the old one byte for byte in the same
    // file, with nothing left over.
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    rewritten.write(card("Bob"));
    // Closed before the time is put back, since flushing the buffered bytes later would stamp the
    // file anew.
    rewritten.close();
    ASSERT_TRUE(putBack(inPlace));
    // Size and modification time are now what they were at the last read, so neither can give the
    // change away.
    ASSERT_EQ(QFileInfo(inPlace).lastModified(), written);
    EXPECT_EQ(givenName(inPlace), "Bob") << "rewritten in place";

    const QString replacement = file("replacement.vcf", card("Cal"));
    ASSERT_TRUE(putBack(replacement));
    // ::rename puts the new file in the place of the existing one, which QFile::rename refuses to
    // do.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(replaced).constData()), 0);
    EXPECT_EQ(givenName(replaced), "Cal") << "replaced by a rename";

    ASSERT_TRUE(QFile::remove(replaced));
    EXPECT_EQ(givenName(replaced), QString()) << "gone";
}

} // namespace
