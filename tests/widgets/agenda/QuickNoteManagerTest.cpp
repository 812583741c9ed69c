/*
 * Checks the quick-note store from two sides: the list in memory, read through notes(), and the
 * JSON saved under "tessarine_quicknotes", read through stored(). New notes go on top, so first()
 * is the latest and last() the oldest. A relaunch makes the store read the saved JSON again, which
 * is how sorting on load is reached. Times come from the fixture's clock, so a test moves it
 * between notes when their order matters.
 */
#include "AgendaFixture.h"
#include "widgets/agenda/QuickNoteSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace tessarine::widgets::agenda;

namespace {

QStringList texts(const QList<QuickNoteItem>& notes)
{
    QStringList out;
    for (const QuickNoteItem& note : notes)
        out << note.text;
    return out;
}

class QuickNoteManagerTest : public tessarine::widgets::agenda::testing::AgendaTest {
protected:
    // The key must have been written before this is called, because the result is dereferenced
    // unchecked; bytes that are not a JSON array come back as an empty array.
    QJsonArray stored() const { return QJsonDocument::fromJson(*defaults->data("tessarine_quicknotes")).array(); }
};

TEST_F(QuickNoteManagerTest, AddingTrimsCutsToTheCharacterLimitAndPutsTheNoteOnTop)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString accented = QStringLiteral("e\u0301");
    // The limit counts characters as the user sees them, not UTF-16 units: the family emoji is 11
    // units and the accented letter 2, yet limit 3 keeps emoji, letter and emoji, 24 units in all,
    // and drops the "x".
    const struct {
        qint64 limit;
        QString text;
        QString stored;
    } cases[] = {
        {14, "  hello world, this is long  \n", "hello world, t"},
        {6, "hello world", "hello "}, // the cut is not trimmed again
        {3, family + accented + family + "x", family + accented + family},
        {0, "abc", "a"}, // at least one character
        {-5, "abc", "a"},
        {5000, QString(2500, u'z'), QString(2000, u'z')},
    };
    for (const auto& c : cases) {
        quickNoteSettings::maxCharacters.set(settings(), c.limit);
        // The setter keeps its own range; the store's cut works on whatever it reads.
        notes().addNote(c.text);
        EXPECT_EQ(notes().notes().first().text, c.stored) << c.limit;
    }
    notes().addNote(" \n\t ");
    EXPECT_EQ(notes().notes().size(), 6) << "an empty text adds nothing";
    EXPECT_EQ(stored().first().toObject().keys(), (QStringList{"createdAt", "id", "text"}));
}

TEST_F(QuickNoteManagerTest, TheFiftyFirstNotePushesTheOldestOut)
{
    for (int i = 1; i <= 51; ++i) {
        notes().addNote(QString::number(i));
        clock.advanceSeconds(1);
    }
    EXPECT_EQ(notes().notes().size(), 50);
    EXPECT_EQ(notes().notes().first().text, "51");
    EXPECT_EQ(notes().notes().last().text, "2");
    EXPECT_EQ(stored().size(), 50);

    // An assignment stores what it is given, whatever its length.
    QList<QuickNoteItem> many = notes().notes();
    many.append(many.first());
    many.last().id = QUuid::createUuid();
    notes().setNotes(many);
    EXPECT_EQ(stored().size(), 51);
}

TEST_F(QuickNoteManagerTest, DeleteClearAndOrderAfterARelaunch)
{
    notes().addNote("old");
    clock.advanceSeconds(5);
    notes().addNote("new");
    // Copied before the delete, so the second deleteNote gets a note the list no longer holds.
    const QuickNoteItem old = notes().notes().last();
    QSignalSpy changed(&notes(), &QuickNoteManager::notesChanged);
    notes().deleteNote(old);
    EXPECT_EQ(texts(notes().notes()), QStringList{"new"});
    notes().deleteNote(old);
    EXPECT_EQ(changed.count(), 1) << "deleting nothing saves but does not notify";

    clock.advanceSeconds(5);
    notes().addNote("newest");
    // Stored out of order by hand: read back newest first and saved so.
    QJsonArray reversed;
    // Prepending turns newest-first into oldest-first, so the stored array is "new", "newest"
    // before the relaunch.
    for (const QuickNoteItem& note : notes().notes())
        reversed.prepend(note.toJson());
    defaults->setData("tessarine_quicknotes", QJsonDocument(reversed).toJson());
    relaunch();
    EXPECT_EQ(texts(notes().notes()), (QStringList{"newest", "new"}));
    EXPECT_EQ(stored().first().toObject()["text"].toString(), "newest");

    notes().setNotes({});
    EXPECT_EQ(stored().size(), 0);
}

TEST_F(QuickNoteManagerTest, AStoredListThatDoesNotDecodeIsShownEmptyAndKeptAside)
{
    // The id is not a UUID, so the record does not decode.
    defaults->setData("tessarine_quicknotes", "[{\"id\":\"nope\",\"text\":\"x\",\"createdAt\":1}]");
    EXPECT_TRUE(notes().notes().isEmpty());
    notes().addNote("fresh");
    EXPECT_EQ(*defaults->data("tessarine_quicknotes.unreadable"),
              QByteArray("[{\"id\":\"nope\",\"text\":\"x\",\"createdAt\":1}]"));
    EXPECT_EQ(texts(notes().notes()), QStringList{"fresh"});
}

TEST(QuickNoteItem, DisplayText)
{
    EXPECT_EQ((QuickNoteItem{QUuid::createUuid(), " \n\t", {}}).displayText(), "(empty)");
    EXPECT_EQ((QuickNoteItem{QUuid::createUuid(), "  line\n", {}}).displayText(), "line");
}

} // namespace
