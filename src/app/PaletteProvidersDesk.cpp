/*
 * Builds palette rows from the managers of five desk widgets. A builder compares its entries with
 * the filter, gives the rows ids with a prefix of their own, and puts the work of a row in a
 * lambda that runs when the row is picked. Those lambdas copy the entry but hold the manager by
 * reference, so the manager must outlive the rows. The builders get their manager and openers as
 * arguments; addDeskCommandProviders supplies the shared ones and registers the result under
 * widget ids.
 */
#include "app/PaletteProvidersDesk.h"

#include "configure/FileOpening.h"
#include "palette/QuickCommandCatalogue.h"
#include "palette/QuickCommandPaletteController.h"
#include "platform/words/TextUnits.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/WindowSystem.h"
#include "widgets/agenda/QuickNoteManager.h"
#include "widgets/agenda/TodoManager.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/files/QuickFilesStore.h"
#include "widgets/quickactions/QuickActionManager.h"

#include <QUuid>

namespace tessarine::app {

namespace {

using palette::QuickCommand;

const QString kEllipsis = QStringLiteral("\u2026");
const QString kDoneMark = QStringLiteral("\u2713 ");

// Only the field is lower-cased, so the filter must already be: "box" finds "Inbox", while "Box"
// would find nothing.
bool matches(const QString& field, const QString& filter)
{
    return filter.isEmpty() || field.toLower().contains(filter);
}

// The first `count` characters the user sees, and "…" when there were more.
QString cut(const QString& text, qsizetype count)
{
    // Counting graphemes keeps an emoji or accented letter made of several code points whole. With
    // a count of 50, a text of 50 characters stays as it is and one of 51 becomes 50 plus the
    // ellipsis.
    return platform::graphemeCount(text) > count ? platform::graphemePrefix(text, count) + kEllipsis : text;
}

QString upperId(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The program the palette was opened over: the owner of the window that had the focus before it,
// unless that was one of this program's own windows.
std::optional<platform::RunningApplication> applicationBeforePalette()
{
    auto& controller = palette::QuickCommandPaletteController::shared();
    auto& manager = widgets::quickactions::QuickActionManager::shared();
    // While the palette is open the focus may be its own, so the window remembered from before is
    // used; when it is closed the manager is asked instead.
    if (!controller.isOpen())
        return manager.frontmostOtherApplication();
    const platform::WindowId window = controller.previousActiveWindow();
    if (!window)
        return std::nullopt;
    for (const platform::RunningApplication& running : platform::Workspace::shared().runningApplications()) {
        // The first application that lists the window settles the answer. If that is this process
        // the result is none, and the search does not go on to another program.
        if (running.windows.contains(window))
            return running.pid == widgets::quickactions::QuickActionManager::currentPid()
                       ? std::nullopt
                       : std::optional<platform::RunningApplication>(running);
    }
    // The remembered window belongs to no running application in the list, for example because it
    // has closed since.
    return std::nullopt;
}

} // namespace

QList<QuickCommand> quickNoteCommands(widgets::agenda::QuickNoteManager& notes,
                                      const std::function<void(const QString&)>& copyText, const QString& filter)
{
    QList<QuickCommand> rows;
    // Without this test an empty palette query would offer to add an empty note. The title is cut
    // to 50 characters, but the action stores the whole filter.
    if (!filter.isEmpty()) {
        rows.append({QStringLiteral("qn-add"), QStringLiteral("Add note: ") + cut(filter, 50),
                     {QStringLiteral("add"), QStringLiteral("quicknote")}, QStringLiteral("plus.circle.fill"), {}, {},
                     [&notes, filter] { notes.addNote(filter); }});
    }
    for (const widgets::agenda::QuickNoteItem& note : notes.notes()) {
        const QString display = note.displayText();
        // The text and its display form can differ, so a hit in either one keeps the note.
        if (!filter.isEmpty() && !note.text.toLower().contains(filter) && !display.toLower().contains(filter))
            continue;
        // The title shows the display form, while the action copies the note's full text. With no
        // copyText function set, picking the row does nothing.
        rows.append({QStringLiteral("qn-") + upperId(note.id), QStringLiteral("Copy: ") + display,
                     {QStringLiteral("copy"), QStringLiteral("note"), display.toLower()},
                     QStringLiteral("doc.on.clipboard"), {}, {}, [copyText, text = note.text] {
                         if (copyText)
                             copyText(text);
                     }});
    }
    return rows;
}

QList<QuickCommand> quickFileCommands(const widgets::files::QuickFilesStore& store, const QuickFileOpeners& open,
                                      const QString& filter)
{
    using namespace widgets::files;
    const QList<QuickFileFolder> folders = enabledFolders(store.settingsStore());
    QList<QuickCommand> rows;
    for (const QuickFileFolder folder : folders) {
        const QString name = displayName(folder);
        if (!matches(name, filter))
            continue;
        // The opener and the URL are copied into the action, because the openers passed in may be
        // a temporary, as they are in addDeskCommandProviders, and the row is picked later.
        rows.append({QStringLiteral("qf-") + rawValue(folder), QStringLiteral("Open ") + name,
                     {QStringLiteral("open"), name.toLower(), rawValue(folder)}, symbolName(folder), {}, {},
                     [openFolder = open.openFolder, url = store.folderURL(folder)] {
                         if (openFolder)
                             openFolder(url);
                     }});
    }
    // Items are matched by their own name, whether or not their folder matched above. The filter
    // "report" drops the row for a folder named Downloads but keeps "report.pdf (Downloads)", and
    // "down" does the reverse.
    for (const QuickFileFolder folder : folders) {
        const QString name = displayName(folder);
        for (const QuickFileItem& item : store.listFolder(folder, false)) {
            if (!matches(item.name, filter))
                continue;
            // The id is built from the full URL, so files with the same name in two folders still
            // get different ids.
            rows.append({QStringLiteral("qf-") + item.url.toString(QUrl::FullyEncoded),
                         item.name + QStringLiteral(" (") + name + u')',
                         {QStringLiteral("open"), item.name.toLower(), name.toLower()},
                         item.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"), {}, {},
                         [openFile = open.openFile, url = item.url] {
                             if (openFile)
                                 openFile(url);
                         }});
        }
    }
    return rows;
}

QList<QuickCommand> quickActionCommands(widgets::quickactions::QuickActionManager& manager,
                                        const QuickActionTarget& target, const QString& filter)
{
    using namespace widgets::quickactions;
    std::optional<QuickActionApp> app;
    if (target.application) {
        // When several configured apps match the program, the first in the manager's order
        // supplies the shortcuts.
        for (const QuickActionApp& configured : manager.apps()) {
            if (configured.matches(*target.application)) {
                app = configured;
                break;
            }
        }
    }
    // This also covers a target that matches no configured app. The notice's action is an empty
    // lambda, so picking it changes nothing.
    if (!app) {
        if (!filter.isEmpty())
            return {};
        return {{QStringLiteral("qa-none"), QStringLiteral("No app with shortcuts in focus"), {},
                 QStringLiteral("info.circle"), {}, {}, [] {}}};
    }
    QList<QuickCommand> rows;
    for (const QuickActionShortcut& shortcut : app->shortcuts) {
        if (!matches(shortcut.title, filter))
            continue;
        // The shortcut and the runAfterClosing function are copied, so the row does not depend on
        // the target argument still existing when it is picked.
        rows.append({QStringLiteral("qa-") + upperId(shortcut.id), shortcut.title,
                     {shortcut.title.toLower(), QStringLiteral("shortcut"), shortcut.detailText()}, shortcut.icon, {}, {},
                     [&manager, runAfterClosing = target.runAfterClosing, shortcut] {
                         // Keys go to whatever has the focus, so they wait for the user's window.
                         const auto run = [&manager, shortcut] { manager.run(shortcut); };
                         // Without a way to wait for the palette to close, the shortcut runs at
                         // once.
                         if (runAfterClosing)
                             runAfterClosing(run);
                         else
                             run();
                     }});
    }
    return rows;
}

QList<QuickCommand> clipboardCommands(widgets::desk::ClipboardManager& clipboard, const QString& filter)
{
    QList<QuickCommand> rows;
    // The list is cut to 20 before the filter is applied, so a match in the 25th entry is not
    // found. With fewer than 20 entries, mid returns what there is.
    for (const widgets::desk::ClipboardItem& item : clipboard.items().mid(0, 20)) {
        const QString display = item.displayText();
        // The filter looks at the whole display text, so a row can match on words beyond the 60
        // characters its title shows.
        if (!matches(display, filter))
            continue;
        rows.append({QStringLiteral("cb-") + upperId(item.id), QStringLiteral("Copy: ") + cut(display, 60),
                     {QStringLiteral("copy"), QStringLiteral("clipboard"), display.toLower()},
                     QStringLiteral("doc.on.clipboard"), {}, {},
                     [&clipboard, item] { clipboard.copyToPasteboard(item); }});
    }
    return rows;
}

QList<QuickCommand> todoCommands(widgets::agenda::TodoManager& todos, const QString& filter)
{
    QList<QuickCommand> rows;
    if (!filter.isEmpty()) {
        rows.append({QStringLiteral("todo-add"), QStringLiteral("Add todo: ") + cut(filter, 50),
                     {QStringLiteral("add"), QStringLiteral("todo")}, QStringLiteral("plus.circle.fill"), {}, {},
                     [&todos, filter] { todos.addTodo(filter); }});
    }
    // As with the clipboard, the first 20 tasks are taken before filtering, so a narrower filter
    // does not bring in later ones.
    for (const widgets::agenda::TodoItem& task : todos.visibleTodos().mid(0, 20)) {
        if (!matches(task.title, filter))
            continue;
        // A finished task "Buy milk" is shown as "✓ Buy milk". The mark and icon reflect the state
        // when the row was built; the toggle itself is left to the manager.
        rows.append({QStringLiteral("todo-") + upperId(task.id), (task.isCompleted ? kDoneMark : QString()) + task.title,
                     {QStringLiteral("todo"), QStringLiteral("toggle"), task.title.toLower()},
                     task.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), {}, {},
                     [&todos, task] { todos.toggleTodo(task); }});
    }
    return rows;
}

void addDeskCommandProviders(palette::PaletteServices& services)
{
    // The copy function is taken from services at this moment, so copyToPasteboard has to be set
    // before this call; one assigned later would not reach the note rows.
    services.widgetProviders.insert(QStringLiteral("quicknote"), [copy = services.copyToPasteboard](const QString& filter) {
        return quickNoteCommands(widgets::agenda::QuickNoteManager::shared(), copy, filter);
    });
    // The shared store is fetched inside the lambda, so registering the provider does not touch
    // it; the other providers here do the same with their managers.
    services.widgetProviders.insert(QStringLiteral("quickfiles"), [](const QString& filter) {
        return quickFileCommands(widgets::files::QuickFilesStore::shared(),
                                 {[](const QUrl& url) { configure::openURLWithSecurityScope(url); },
                                  [](const QUrl& url) { configure::openFileURLWithFolderAccess(url); }},
                                 filter);
    });
    services.widgetProviders.insert(QStringLiteral("quickactions"), [](const QString& filter) {
        // The target program is worked out anew on each query, so rebuilt rows follow the window
        // remembered at that time.
        return quickActionCommands(widgets::quickactions::QuickActionManager::shared(),
                                   {applicationBeforePalette(),
                                    [](std::function<void()> work) {
                                        palette::QuickCommandPaletteController::shared().runAfterClosing(std::move(work));
                                    }},
                                   filter);
    });
    services.widgetProviders.insert(QStringLiteral("clipboard"), [](const QString& filter) {
        return clipboardCommands(widgets::desk::ClipboardManager::shared(), filter);
    });
    services.widgetProviders.insert(QStringLiteral("todos"), [](const QString& filter) {
        return todoCommands(widgets::agenda::TodoManager::shared(), filter);
    });
}

} // namespace tessarine::app
