// The palette's rows for quick notes, todos, quick files, quick actions and the clipboard, over the
// widgets' real managers on in-memory preferences and a temporary HOME.
#include "widgets/agenda/AgendaPaletteRows.h"
#include "widgets/desk/ClipboardPaletteRows.h"
#include "widgets/files/FilesPaletteRows.h"
#include "widgets/quickactions/QuickActionsPaletteRows.h"
#include "palette/CommandRowIds.h"

#include "palette/QuickCommandCatalogue.h"
#include "platform/clipboard/Pasteboard.h"
#include "widgets/desk/ClipboardManager.h"

#include "support/QtPrinters.h"
#include "support/WaitUntil.h"
#include "widgets/agenda/AgendaFixture.h"
#include "widgets/files/FilesFixture.h"
#include "widgets/quickactions/QuickActionsFixture.h"
#include "widgets/agenda/QuickNoteSettings.h"

#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessarine;
using palette::QuickCommand;

namespace {

using tessarine::palette::testing::idsOf;

QStringList titlesOf(const QList<QuickCommand>& rows)
{
    QStringList titles;
    for (const QuickCommand& row : rows)
        titles.append(row.title);
    return titles;
}

// QUuid writes its digits in lower case and in braces by default, while the rows' ids have upper
// case and no braces.
QString upper(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// --- Quick notes and todos ------------------------------------------------------------------------

class NoteAndTodoRows : public widgets::agenda::testing::AgendaTest {
protected:
    // Makes a note with a new id but does not store it; the test hands its notes to the manager
    // itself.
    widgets::agenda::QuickNoteItem note(const QString& text) { return {QUuid::createUuid(), text, clock.now()}; }
    QList<QuickCommand> noteRows(const QString& filter)
    {
        // The copy goes to a list instead of a clipboard, so the tests can see the exact text a
        // row passes on.
        return widgets::agenda::quickNoteCommands(
            notes(), [this](const QString& text) { copied.append(text); }, filter);
    }
    QStringList copied;
};

TEST_F(NoteAndTodoRows, NotesListNewestFirstAfterTheAddRowAndMatchTextOrDisplayText)
{
    const auto milk = note(QStringLiteral("Buy MILK"));
    const auto blank = note(QStringLiteral("   "));
    const auto bob = note(QStringLiteral("\n call bob \n"));
    // The rows follow the order of this list, so the first note here is the first row.
    notes().setNotes({milk, blank, bob});
    const QString milkId = QStringLiteral("qn-") + upper(milk.id);
    const QString blankId = QStringLiteral("qn-") + upper(blank.id);
    const QString bobId = QStringLiteral("qn-") + upper(bob.id);
    // With no filter there is nothing to add, so the add row is left out. With one it comes first,
    // even when a note matches. "milk" finds "Buy MILK" whatever the case, and "empty" finds the
    // blank note through the "(empty)" it is shown as, a word its text does not contain.
    const struct {
        const char* filter;
        QStringList ids;
    } cases[] = {
        {"", {milkId, blankId, bobId}},
        {"milk", {"qn-add", milkId}},
        {"empty", {"qn-add", blankId}},
        {"zebra", {"qn-add"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(noteRows(QString::fromLatin1(c.filter))), c.ids) << c.filter;

    const auto rows = noteRows({});
    // Titles show the trimmed text: "\n call bob \n" reads "call bob", and a note of three spaces
    // has nothing left and reads "(empty)".
    EXPECT_EQ(titlesOf(rows), (QStringList{"Copy: Buy MILK", "Copy: (empty)", "Copy: call bob"}));
    // The keyword is the note's text in lower case, while the title keeps the case as typed.
    EXPECT_EQ(rows[0].keywords, (QStringList{"copy", "note", "buy milk"}));
    EXPECT_EQ(rows[0].icon, QStringLiteral("doc.on.clipboard"));
    // The copy is the note as stored, spaces and all.
    rows[1].action();
    rows[2].action();
    EXPECT_EQ(copied, (QStringList{"   ", "\n call bob \n"}));
    EXPECT_TRUE(notes().notes().size() == 3) << "copying changes no note";
}

TEST_F(NoteAndTodoRows, TheAddRowShowsFiftyCharactersAndAddsTheWholeText)
{
    // Fifty-one characters, one more than the title shows, and the last one differs so that its
    // loss or survival can be seen.
    const QString text = QString(50, u'a') + u'b';
    widgets::agenda::quickNoteSettings::maxCharacters.set(settings(),
                                                          2000); // the note manager's own cut stays out of the way
    const auto rows = noteRows(text);
    ASSERT_EQ(idsOf(rows), QStringList{"qn-add"});
    // The title stops after the fifty letters "a" and puts an ellipsis where the "b" was.
    EXPECT_EQ(rows[0].title, QStringLiteral("Add note: ") + QString(50, u'a') + QStringLiteral("\u2026"));
    EXPECT_EQ(rows[0].keywords, (QStringList{"add", "quicknote"}));
    EXPECT_EQ(rows[0].icon, QStringLiteral("plus.circle.fill"));
    rows[0].action();
    ASSERT_EQ(notes().notes().size(), 1);
    // The shortening is for display: the stored note still ends in "b".
    EXPECT_EQ(notes().notes()[0].text, text);
    // Exactly fifty characters fit, so the title has no ellipsis. Just the first row is looked at,
    // because the note stored above holds the same fifty letters.
    EXPECT_EQ(noteRows(QString(50, u'a'))[0].title, QStringLiteral("Add note: ") + QString(50, u'a'));
}

TEST_F(NoteAndTodoRows, TodosShowTheirMarkAfterTheAddRowAndToggleTheTaskTheyWereBuiltFor)
{
    todos().addTodo(QStringLiteral("Water plants"));
    todos().addTodo(QStringLiteral("Pay rent"));
    // Only the second task is completed, so the rows show one of each state.
    todos().toggleTodo(todos().localTodos()[1]);
    // The pair holds copies of both tasks, and the reference keeps it alive to the end of the
    // test. The ids below therefore do not depend on the manager's list, which the actions change.
    const auto& [plants, rent] = std::pair(todos().localTodos()[0], todos().localTodos()[1]);
    const QString plantsId = QStringLiteral("todo-") + upper(plants.id);
    const QString rentId = QStringLiteral("todo-") + upper(rent.id);
    // "rent" is found in one title and "a" in both, and the tasks keep the manager's order in
    // either case.
    const struct {
        const char* filter;
        QStringList ids;
    } cases[] = {
        {"", {plantsId, rentId}},
        {"rent", {"todo-add", rentId}},
        {"a", {"todo-add", plantsId, rentId}},
        {"✓", {"todo-add"}}, // the mark is not part of the title
    };
    // UTF-8, unlike the other tables here, because the tick in the last case lies outside Latin-1.
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(widgets::agenda::todoCommands(todos(), QString::fromUtf8(c.filter))), c.ids) << c.filter;

    const auto rows = widgets::agenda::todoCommands(todos(), {});
    EXPECT_EQ(titlesOf(rows), (QStringList{"Water plants", "\u2713 Pay rent"}));
    EXPECT_EQ(rows[0].icon, QStringLiteral("circle"));
    EXPECT_EQ(rows[1].icon, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(rows[1].keywords, (QStringList{"todo", "toggle", "pay rent"}));
    // The rows were built before either toggle and are run in reverse order. The finished task is
    // opened again and the open one finished, so an earlier toggle does not turn a row towards
    // another task.
    rows[1].action();
    EXPECT_FALSE(todos().localTodos()[1].isCompleted);
    rows[0].action();
    EXPECT_TRUE(todos().localTodos()[0].isCompleted);
}

TEST_F(NoteAndTodoRows, ATaskTypedAfterTheWidgetNameIsAddedLowerCasedThroughTheRouting)
{
    palette::PaletteServices services;
    services.widgetProviders.insert(QStringLiteral("todos"), [this](const QString& filter) {
        return widgets::agenda::todoCommands(todos(), filter);
    });
    // The provider is filed under "quicknote", yet the query below begins with "notes": the
    // catalogue's routing knows the widget by that word too.
    services.widgetProviders.insert(QStringLiteral("quicknote"),
                                    [this](const QString& filter) { return noteRows(filter); });
    palette::QuickCommandCatalogue catalogue(services);

    // Two spaces after the name, capitals and a trailing space: the routing takes the name off,
    // trims the rest and lowers its case, so the provider gets "call mum".
    catalogue.setQuery(QStringLiteral("todos  Call MUM "));
    auto rows = catalogue.filteredCommands();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].title, QStringLiteral("Add todo: call mum"));
    rows[0].action();
    ASSERT_EQ(todos().localTodos().size(), 1);
    // The task is stored as the provider received it, so the capitals typed are gone from the task
    // as well as from the title.
    EXPECT_EQ(todos().localTodos()[0].title, QStringLiteral("call mum"));

    catalogue.setQuery(QStringLiteral("notes Ring Bob"));
    rows = catalogue.filteredCommands();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].id, QStringLiteral("qn-add"));
    rows[0].action();
    ASSERT_EQ(notes().notes().size(), 1);
    EXPECT_EQ(notes().notes()[0].text, QStringLiteral("ring bob"));
}

// --- Quick files ----------------------------------------------------------------------------------

class QuickFileRows : public widgets::files::testing::FilesTest {
protected:
    QList<QuickCommand> rows(const QString& filter)
    {
        // The first callback is for folder rows and the second for item rows. They fill separate
        // lists, so a row that used the wrong one would be noticed.
        return widgets::files::quickFileCommands(quickFiles(),
                                                 {[this](const QUrl& url) { openedFolders.append(url); },
                                                  [this](const QUrl& url) { openedFiles.append(url); }},
                                                 filter);
    }
    QList<QUrl> openedFolders;
    QList<QUrl> openedFiles;
};

TEST_F(QuickFileRows, FolderRowsComeFirstThenEachShownFolderItsNewestItems)
{
    // The number sets the file's age: Report.txt at 2'000'000 is newer than old notes.txt at
    // 1'000'000 and is listed before it.
    const QString report = makeFile(QStringLiteral("Documents/Report.txt"), 2'000'000);
    makeFile(QStringLiteral("Documents/old notes.txt"), 1'000'000);
    makeFile(QStringLiteral("Downloads/setup.iso"), 1'000'000);
    const QString shot = makeFile(QStringLiteral("Desktop/Screenshot 1.png"), 1'000'000);
    QDir(home.path()).mkpath(QStringLiteral("Desktop/Projects"));
    // An item's id is its encoded address, in which the space of "Screenshot 1.png" becomes %20.
    const QString shotId = QStringLiteral("qf-") + QUrl::fromLocalFile(shot).toString(QUrl::FullyEncoded);

    const auto all = rows({});
    // The four folder rows stand together at the front; the items follow them, folder by folder in
    // the same order.
    EXPECT_EQ(idsOf(all).mid(0, 4), (QStringList{"qf-documents", "qf-downloads", "qf-desktop", "qf-screenshots"}));
    // The folder made just now is the Desktop's newest entry.
    EXPECT_EQ(titlesOf(all).mid(4),
              (QStringList{"Report.txt (Documents)", "old notes.txt (Documents)", "setup.iso (Downloads)",
                           "Projects (Desktop)", "Screenshot 1.png (Desktop)", "Screenshot 1.png (Screenshots)"}));

    // An item is matched by its file name and not by the folder named in brackets: "down" finds
    // the Downloads folder's row but not "setup.iso (Downloads)". No row stands in for an empty
    // result.
    const struct {
        const char* filter;
        QStringList titles;
    } cases[] = {
        {"screen", {"Open Screenshots", "Screenshot 1.png (Desktop)", "Screenshot 1.png (Screenshots)"}},
        {"down", {"Open Downloads"}},
        {"report", {"Report.txt (Documents)"}},
        {"proj", {"Projects (Desktop)"}},
        {"nothing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titlesOf(rows(QString::fromLatin1(c.filter))), c.titles) << c.filter;

    // The same screenshot twice, under one id.
    EXPECT_EQ(idsOf(rows(QStringLiteral("screenshot 1"))), (QStringList{shotId, shotId}));

    const auto folder = rows(QStringLiteral("docu"));
    // "docu" gives the folder's row alone, though two files lie in that folder.
    ASSERT_EQ(folder.size(), 1);
    EXPECT_EQ(folder[0].keywords, (QStringList{"open", "documents", "documents"}));
    EXPECT_EQ(folder[0].icon, QStringLiteral("doc.fill"));
    folder[0].action();
    // The folder's address went to the folder callback; the file's goes to the other one below.
    EXPECT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile(home.path() + QStringLiteral("/Documents"))});

    const auto item = rows(QStringLiteral("report"));
    EXPECT_EQ(item[0].keywords, (QStringList{"open", "report.txt", "documents"}));
    item[0].action();
    EXPECT_EQ(openedFiles, QList<QUrl>{QUrl::fromLocalFile(report)});
    // An item that is itself a folder gets the folder icon.
    EXPECT_EQ(rows(QStringLiteral("proj"))[0].icon, QStringLiteral("folder.fill"));
}

TEST_F(QuickFileRows, AHiddenFolderGivesNoRowsAndAMissingFolderNoItems)
{
    makeFile(QStringLiteral("Documents/Report.txt"));
    // Documents is hidden although it holds a file, so the checks below show that the setting
    // hides the items along with the folder's row.
    widgets::files::quickFilesSettings::showDocuments.set(settings(), false);
    widgets::files::quickFilesSettings::showScreenshots.set(settings(), false);
    // Downloads and Desktop hold nothing (or do not exist): their folder rows stay, with no items.
    EXPECT_EQ(idsOf(rows({})), (QStringList{"qf-downloads", "qf-desktop"}));
    // Searching does not bring a hidden folder's file back.
    EXPECT_TRUE(rows(QStringLiteral("report")).isEmpty());
}

// --- Quick actions --------------------------------------------------------------------------------

class QuickActionRows : public widgets::quickactions::QuickActionsTest {
protected:
    // An editor with three actions: Save (Shift-S keys), Export (menu, no path) and Build (shell).
    void SetUp() override
    {
        path = app(QStringLiteral("editor"));
        // A copy of the configured program with three actions to rewrite. Each one is changed in a
        // copy of its own and handed back with updateShortcut(), which is told the program it
        // belongs to.
        auto editor = configured(QStringLiteral("editor"), 3);
        auto save = editor.shortcuts[0];
        save.title = QStringLiteral("Save");
        // This key is shown as "s" in the row's keywords, and the shift added below puts an arrow
        // before it.
        save.keyCode = 1;
        save.shift = true;
        manager().updateShortcut(save, editor);
        auto exportAction = editor.shortcuts[1];
        exportAction.title = QStringLiteral("Export");
        // The path is left unset on purpose, so the row has to show its "Set menu path" text.
        exportAction.type = widgets::quickactions::QuickActionType::menuCommand;
        manager().updateShortcut(exportAction, editor);
        auto build = editor.shortcuts[2];
        build.title = QStringLiteral("Build");
        build.type = widgets::quickactions::QuickActionType::shellCommand;
        build.shellCommand = QStringLiteral("make -C ~/src all -j4"); // 21 characters
        manager().updateShortcut(build, editor);
        // Read back from the manager, so the tests compare the rows with the actions as stored and
        // not with the copies edited above.
        shortcuts = manager().apps()[0].shortcuts;
    }
    QString rowId(int index) const { return QStringLiteral("qa-") + upper(shortcuts[index].id); }
    QList<QuickCommand> rows(bool editorInFront, const QString& filter)
    {
        widgets::quickactions::QuickActionTarget target;
        // Without the editor the target names no program at all, which is the case the notice row
        // is for.
        if (editorInFront)
            target.application = running(path, 300, 31);
        // Keeps the work instead of running it, as if the palette were still open. A test closes
        // the palette, so to speak, by calling the kept function.
        target.runAfterClosing = [this](std::function<void()> work) { held.push_back(std::move(work)); };
        return widgets::quickactions::quickActionCommands(manager(), target, filter);
    }
    QString path;
    QList<widgets::quickactions::QuickActionShortcut> shortcuts;
    // Filled by the rows of every rows() call in a test and never emptied, so the indexes run on
    // from one chosen action to the next.
    std::vector<std::function<void()>> held;
};

TEST_F(QuickActionRows, TheTargetProgramsActionsOrTheNoticeWhenThereIsNone)
{
    // The notice appears only for an empty filter. "save" with no program gives no rows at all,
    // and so does "zzz" with one, since the editor does have actions and merely none that match.
    const struct {
        bool editorInFront;
        const char* filter;
        QStringList ids;
    } cases[] = {
        {false, "", {"qa-none"}},  {false, "save", {}}, {true, "", {rowId(0), rowId(1), rowId(2)}},
        {true, "sav", {rowId(0)}}, {true, "zzz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(rows(c.editorInFront, QString::fromLatin1(c.filter))), c.ids) << c.editorInFront << c.filter;

    const auto notice = rows(false, {});
    EXPECT_EQ(notice[0].title, QStringLiteral("No app with shortcuts in focus"));
    EXPECT_TRUE(notice[0].keywords.isEmpty());
    EXPECT_EQ(notice[0].icon, QStringLiteral("info.circle"));
    // The notice can be picked like any row, but it hands over no work.
    notice[0].action();
    EXPECT_TRUE(held.empty());

    // A program that is not configured has no actions either.
    widgets::quickactions::QuickActionTarget other{running(app(QStringLiteral("viewer")), 301, 32), {}};
    // The viewer is running, so the target is set, but the manager has no actions for it and the
    // result is the same notice. Its closing callback can stay empty, as no action is run.
    EXPECT_EQ(idsOf(widgets::quickactions::quickActionCommands(manager(), other, {})), QStringList{"qa-none"});

    const auto all = rows(true, {});
    EXPECT_EQ(titlesOf(all), (QStringList{"Save", "Export", "Build"}));
    // The last keyword says what the action does: here the shift arrow and the key.
    EXPECT_EQ(all[0].keywords, (QStringList{"save", "shortcut", "\u21e7s"}));
    EXPECT_EQ(all[1].keywords, (QStringList{"export", "shortcut", "Set menu path"}));
    // The command has 21 characters and is cut after 20, so the final "4" gives way to an
    // ellipsis.
    EXPECT_EQ(all[2].keywords, (QStringList{"build", "shortcut", "make -C ~/src all -j\u2026"}));
    EXPECT_EQ(all[0].icon, shortcuts[0].icon);
}

TEST_F(QuickActionRows, AChosenActionWaitsForThePaletteToCloseThenRunsAgainstTheProgram)
{
    const auto save = rows(true, QStringLiteral("save"));
    ASSERT_EQ(save.size(), 1);
    // Picking the row hands its work to the closing callback and does no more.
    save[0].action();
    // Gives a key posted too early the chance to show up before the check that there is none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(keys.posted.isEmpty()) << "no key may reach the palette";
    ASSERT_EQ(held.size(), 1u);
    held[0]();
    // The key is posted some time after the work has started, hence the wait.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !keys.posted.isEmpty(); }));
    // Key code 1 with shift as the one modifier, just as SetUp() stored it.
    EXPECT_EQ(keys.posted[0], (platform::KeyCombination{1, false, true, false, false}));

    rows(true, QStringLiteral("build"))[0].action();
    // The first piece of work is still in the list, so this one is the second.
    ASSERT_EQ(held.size(), 2u);
    held[1]();
    // The command runs whole, with the "4" that the keyword left out.
    EXPECT_EQ(shellCommands, QStringList{"make -C ~/src all -j4"});
}

// --- Clipboard ------------------------------------------------------------------------------------

class ClipboardRows : public ::testing::Test {
protected:
    // Copies as another program would, then moves time on by one poll interval so that the manager
    // looks at the board. Without that step a second copy would replace the first before it was
    // seen.
    void copyText(const QString& text)
    {
        board.setContents(platform::pasteboard::stringContents(text));
        timers.advance(std::chrono::milliseconds(widgets::desk::ClipboardManager::kPollIntervalMs));
    }
    // The board, the clock and the queue come before the manager that is built on them, so they
    // also outlive it.
    platform::MemoryPasteboard board;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers{clock};
    widgets::desk::ClipboardManager manager{board, clock, timers.scheduler()};
};

TEST_F(ClipboardRows, EntriesNewestFirstCutToSixtyCharactersAndCopiedBack)
{
    // Twenty characters and sixty more make eighty, well over the sixty that a title shows.
    const QString longText = QStringLiteral("The quick brown fox ") + QString(60, u'x');
    copyText(QStringLiteral("first note"));
    copyText(longText);
    copyText(QStringLiteral("  padded  "));
    // Each copy became an entry of its own, which the indexes below rely on.
    ASSERT_EQ(manager.items().size(), 3);
    // The newest comes first, so index 0 is the padded text, 1 the long one and 2 "first note",
    // the reverse of the order of copying.
    const auto& items = manager.items();

    const struct {
        const char* filter;
        QStringList ids;
    } cases[] = {
        {"", {"cb-" + upper(items[0].id), "cb-" + upper(items[1].id), "cb-" + upper(items[2].id)}},
        {"fox", {"cb-" + upper(items[1].id)}},
        {"padded", {"cb-" + upper(items[0].id)}},
        {"first", {"cb-" + upper(items[2].id)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(widgets::desk::clipboardCommands(manager, QString::fromLatin1(c.filter))), c.ids) << c.filter;

    const auto rows = widgets::desk::clipboardCommands(manager, {});
    // The long title keeps the twenty characters of the sentence and forty of the "x" before its
    // ellipsis, and the padded one loses its outer spaces.
    EXPECT_EQ(titlesOf(rows), (QStringList{"Copy: padded", "Copy: " + longText.left(60) + QStringLiteral("\u2026"),
                                           "Copy: first note"}));
    EXPECT_EQ(rows[0].keywords, (QStringList{"copy", "clipboard", "padded"}));
    EXPECT_EQ(rows[2].icon, QStringLiteral("doc.on.clipboard"));
    // The oldest entry is chosen, because the board still holds the padded text and so has to
    // change for the check to pass.
    rows[2].action();
    ASSERT_TRUE(board.contents());
    EXPECT_EQ(board.contents()->text(), QStringLiteral("first note"));
}

} // namespace
