// What the user ticks, marks, adds, moves or deletes through a manager is there after a restart. Each
// case does one operation against a store in a temporary home, ends the program's objects (the store
// writes its file as at quit), makes new ones from the same files and compares what the manager shows
// with what it showed before. conventions.state_kept finds the operations that views call and names
// any that no case here (or in a widget's own tests) does.

#include "platform/clock/Clock.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "support/ApplicationFiles.h"
#include "support/FakeWindowSystem.h"
#include "support/FakeWorkspace.h"
#include "support/WaitUntil.h"
#include "support/FakeCalendarSource.h"
#include "widgets/agenda/QuickNoteManager.h"
#include "widgets/agenda/RemindersManager.h"
#include "widgets/agenda/TodoManager.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/SharedContactAvatarStore.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/files/DropzoneManager.h"
#include "widgets/files/ShareZoneManager.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/MoodManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessarine::app {
namespace {

using namespace widgets;

// One start of the program's stores over the same files: the preferences file and the folders of a
// temporary home. Ending it writes the preferences as the program does when it quits.
struct Start {
    // The storage for the preferences file is handed to defaults here; the other members are built
    // from their own initialisers, in the order they are declared.
    explicit Start(const QString& preferencesFile)
        : defaults(std::make_unique<platform::FilePreferencesStorage>(preferencesFile))
    {
    }
    // Declared before the store and the focus groups, which are built from it, so it is also
    // destroyed after them. A change they make while they go still finds it alive. Moving it below
    // them would hand them an object that is not built yet.
    platform::UserDefaults defaults;
    platform::NotificationCenter center;
    // Made anew with the start, so nothing put in it reaches the next start through this object.
    // What a case finds after a restart has to come from the files in the home.
    platform::InMemorySecretStore secrets;
    // Both starts of a case begin at 10:00 on 5 March 2026, so today is the same day before and
    // after the restart. With the real clock a run over midnight could change what counts as today
    // between the two.
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0))};
    // Built from the three members named in its braces, so it must stay below them.
    settings::WidgetSettingsStore store{defaults, center, secrets};
    settings::FocusGroupManager focusGroups{defaults, center};
    // Its application folders are not set here. The kinds that need them, quick actions and the
    // launcher, fill them in before they make their manager, in the second start as in the first.
    tessarine::testing::FakeWorkspace workspace;
    tessarine::testing::FakeWindowSystem windows;
};

// The folders the managers keep files in, under the temporary home.
struct Home {
    // Owns the temporary home the other members take their paths from. It must stay the first
    // member, because the preferences path below is worked out from it during construction.
    tessarine::testing::ApplicationFiles files{QStringLiteral("share/Tessarine/Icons")};
    QString preferences = files.home.file(QStringLiteral("config/preferences.json"));
    // Gives a path only and creates nothing: folder("Tessarine/MoodIcons") is that folder below
    // the home's data folder. Both starts of a case get the same path, so what the first one
    // copied there can be found by the second.
    QString folder(const char* name) const { return files.home.dataHome() + u'/' + QLatin1String(name); }
    // Writes a real picture that can be decoded and returns its path. The suffix of the name picks
    // the format, so "mood.png" becomes a PNG. Asking for the same name again writes the same file
    // once more.
    QString picture(const char* name) const
    {
        // The folder is made first because saving an image does not create missing folders.
        const QString path = files.home.file(QStringLiteral("pictures/") + QLatin1String(name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(64, 64, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        picture.fill(Qt::red);
        picture.save(path);
        return path;
    }
    // Gives the drop and share zones a file that exists on disk. It lies in the home, outside any
    // Start, so it is still there when the second start reads the list that names it.
    QString plainFile(const char* name) const
    {
        return files.file(QStringLiteral("documents/") + QLatin1String(name), "the user's words");
    }
};

// Runs what the managers queued, then waits (bounded) while a manager still copies or resolves files.
void settle(const std::function<bool()>& busy = {})
{
    // Handling one event can queue another, so several rounds are run in place of one.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // An empty function counts as false, so kinds that do nothing in the background skip the wait.
    // When there is one, a wait that runs out is recorded as a failure but the case goes on, and
    // its comparison is still reported.
    if (busy) {
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !busy(); })) << "still busy";
    }
    for (int i = 0; i < 5; ++i) {
        // Objects given to deleteLater need this explicit call: processEvents does not deliver
        // deferred deletes when no event loop is running, as here. The null receiver means objects
        // of all kinds, and the event type limits the call to deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// One line of JSON, so two states can be compared as strings and printed in a failure.
// QJsonDocument takes an array or an object but not a plain value, hence the two branches. A value
// that is neither would come out as an empty object; both callers here pass arrays.
QString text(const QJsonValue& value)
{
    return value.isArray() ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
                           : QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Works for a list whose items have toJson. The order of the list is kept, so a move shows as a
// change just as an edit does. An empty list gives "[]".
template <typename List>
QString jsonOf(const List& items)
{
    QJsonArray array;
    for (const auto& item : items)
        array.append(item.toJson());
    return text(array);
}

// How one kind of manager is made in a start, and what of it the user sees.
template <typename M>
struct Kind {
    // Called once in each start. The manager it returns is built from the Start's members by
    // reference, so it must be destroyed before that Start; kept sees to this by declaring it
    // second.
    std::function<std::unique_ptr<M>(Start&, const Home&)> make;
    // The text that stands for the manager's state in all three comparisons. Equal states must
    // give equal text, so anything without a fixed order has to be sorted first. What is left out
    // here can be lost over a restart without a case noticing.
    std::function<QString(const M&)> seen;
    // Tells whether work is still running in the background. Left empty for kinds whose operations
    // are done on return or wait for themselves.
    std::function<bool(const M&)> busy = {};
};

// The type of manager is hidden inside run, so cases for different managers fit in one list.
struct Case {
    QString operation;
    // Before the operation, after it, and after a restart.
    std::function<std::array<QString, 3>(const Home&)> run;
};

// The case of one operation: `prepare` gives it something to act on, `act` does it.
template <typename M>
Case kept(const char* operation, Kind<M> kind, std::function<void(M&, const Home&)> prepare,
          std::function<void(M&, const Home&)> act)
{
    // The table names each case as the source check finds it.
    const QString name = QString::fromLatin1(operation).section(QStringLiteral(": "), 1);
    // The name is what follows the first colon and space: "kept over a restart:
    // HabitManager::addHabit" gives "HabitManager::addHabit", since the double colon has no space
    // after it. The kind and both steps are captured by copy because the case runs long after kept
    // has returned; capturing them by reference would leave them dangling.
    return Case{name, [=](const Home& home) {
                    std::array<QString, 3> seen;
                    {
                        // The inner block is the first run of the program. At its end the manager
                        // goes first and then the start, which writes the preferences. Without the
                        // block the second start would read the file before the first had finished
                        // with it.
                        Start start(home.preferences);
                        auto manager = kind.make(start, home);
                        // Many cases pass an empty function here, and calling an empty
                        // std::function throws.
                        if (prepare)
                            prepare(*manager, home);
                        // The preparation has to be complete before the first snapshot. Otherwise
                        // a file or icon still being added would turn up later and be taken for
                        // the effect of the operation, or the operation would find an empty list.
                        // The cast gives both branches of the choice one type.
                        settle(kind.busy ? [&] { return kind.busy(*manager); } : std::function<bool()>());
                        seen[0] = kind.seen(*manager);
                        act(*manager, home);
                        // Waits for what the operation itself started, so that the second snapshot
                        // shows its result and the block does not end with work under way.
                        settle(kind.busy ? [&] { return kind.busy(*manager); } : std::function<bool()>());
                        seen[1] = kind.seen(*manager);
                    }
                    // Same path, new objects: nothing is passed on from the first start but the
                    // files.
                    Start start(home.preferences);
                    auto manager = kind.make(start, home);
                    // A manager may go on resolving its files after it is made, so the last
                    // snapshot waits as the first two do.
                    settle(kind.busy ? [&] { return kind.busy(*manager); } : std::function<bool()>());
                    seen[2] = kind.seen(*manager);
                    return seen;
                }};
}

const Kind<trackers::HabitManager> habits{
    [](Start& s, const Home&) { return std::make_unique<trackers::HabitManager>(s.defaults, s.store, s.clock); },
    [](const trackers::HabitManager& m) {
        // Habits and their completions are joined in one text, so a tick for today shows even
        // though the habits themselves are unchanged.
        return QString::fromUtf8(trackers::encodeHabits(m.habits())
                                 + trackers::encodeHabitCompletions(m.completions()));
    }};

// Moods come first and the logged entries after them in one array, told apart by their keys. For a
// custom icon it records whether there is one, not its path, so setting and clearing show, while
// swapping one picture for another would not.
QString moodsSeen(const trackers::MoodManager& m)
{
    QJsonArray array;
    for (const trackers::Mood& mood : m.moods())
        array.append(QJsonObject{{"id", mood.id.toString()},
                                 {"name", mood.name},
                                 {"icon", mood.icon},
                                 {"custom", mood.customIconPath.has_value()}});
    for (const trackers::MoodEntry& entry : m.moodEntries())
        array.append(QJsonObject{{"entry", entry.moodId.toString()}, {"at", entry.timestamp}});
    return text(array);
}

const Kind<trackers::MoodManager> moods{[](Start& s, const Home& h) {
                                            // The icon folder lies in the home, so a picture
                                            // copied there by the first start is there for the
                                            // second. The copy runs in the background, hence the
                                            // busy check.
                                            return std::make_unique<trackers::MoodManager>(
                                                s.defaults, s.clock, h.folder("Tessarine/MoodIcons"));
                                        },
                                        moodsSeen, [](const trackers::MoodManager& m) { return m.isCopyingIcon(); }};

const Kind<agenda::QuickNoteManager> notes{
    [](Start& s, const Home&) { return std::make_unique<agenda::QuickNoteManager>(s.defaults, s.store, s.clock); },
    [](const agenda::QuickNoteManager& m) { return jsonOf(m.notes()); }};

// The to-dos with the reminders they may read (none here: the user's own list is in the to-dos' tests).
struct Todos {
    // The reminders are built from the source and the manager from the reminders. Members are
    // built in the order they are declared below, whatever the order in this list, so the three
    // declarations must not be rearranged.
    explicit Todos(Start& s) : reminders(source, s.clock), manager(s.defaults, s.store, reminders, s.clock) {}
    tessarine::testing::FakeReminderSource source;
    agenda::RemindersManager reminders;
    agenda::TodoManager manager;
};

const Kind<Todos> todos{[](Start& s, const Home&) { return std::make_unique<Todos>(s); },
                        [](const Todos& t) { return jsonOf(t.manager.localTodos()); }};

// Makes a manager of its own beside the one in the Start, over the same preferences. The active
// group's id follows the list after a bar, because activating a group need not change the list.
const Kind<settings::FocusGroupManager> groups{
    [](Start& s, const Home&) { return std::make_unique<settings::FocusGroupManager>(s.defaults, s.center); },
    [](const settings::FocusGroupManager& m) { return jsonOf(m.focusGroups()) + u'|' + m.activeFocusGroupId(); }};

const Kind<settings::WidgetSettingsManager> separators{
    [](Start& s, const Home&) { return std::make_unique<settings::WidgetSettingsManager>(s.defaults, s.center); },
    [](const settings::WidgetSettingsManager& m) {
        // Three settings in a fixed order, so a change to one of them changes the text.
        return QStringLiteral("%1 %2 %3")
            .arg(int(m.separatorStyle()))
            .arg(m.separatorsEnabled())
            .arg(m.widgetSpacing());
    }};

// The contacts' favourites with the avatar store they share.
struct Favourites {
    // The avatar store has to exist before the manager that shares it, and go after it; the order
    // of the two declarations ensures both.
    Favourites(Start& s) : avatars(s.defaults), manager(s.defaults, avatars) {}
    contacts::SharedContactAvatarStore avatars;
    contacts::QuickTextFavoritesManager manager;
};

const Kind<Favourites> favourites{[](Start& s, const Home&) { return std::make_unique<Favourites>(s); },
                                  [](const Favourites& f) {
                                      // The ids are sorted so that another order of iteration
                                      // after the restart is not taken for a loss.
                                      QStringList hidden;
                                      for (const QUuid& id : f.manager.hiddenFromWidgetIds())
                                          hidden << id.toString();
                                      hidden.sort();
                                      // Three parts with bars between them: the favourites, the
                                      // hidden ids and the keys of the avatar store. The avatars
                                      // appear by key alone, so the picture itself is not
                                      // compared.
                                      return jsonOf(f.manager.favorites()) + u'|' + hidden.join(u',') + u'|'
                                             + f.avatars.entries().keys().join(u',');
                                  }};

// Each call makes a new id, so two contacts with the same name are still two favourites. The name
// serves both as the identifier and as the name displayed.
contacts::ContactFavorite contact(const char* name)
{
    contacts::ContactFavorite favourite;
    favourite.id = QUuid::createUuid();
    favourite.contactIdentifier = QLatin1String(name);
    favourite.phoneNumber = QStringLiteral("+44 20 7946 0000");
    favourite.localizedPhoneLabel = QStringLiteral("mobile");
    favourite.displayName = QLatin1String(name);
    return favourite;
}

// Adds an application as a pick does: it goes in once its entry is read on a worker.
void addQuickApp(quickactions::QuickActionManager& m, const QString& path)
{
    // The wait ends as soon as the list holds anything, so it works for the first application
    // only; with one already there it would end at once. Callers rely on it, as they take the
    // first application straight afterwards.
    m.addApp(path);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !m.apps().isEmpty(); }));
}

const Kind<quickactions::QuickActionManager> quickActions{
    [](Start& s, const Home& h) {
        // Set before the manager is made, so the workspace already knows the test's applications
        // when the manager is built. A new start has a new workspace, so this is needed again
        // after the restart.
        s.workspace.applicationDirs = {h.files.appsDir};
        return std::make_unique<quickactions::QuickActionManager>(s.defaults, s.workspace, s.windows,
                                                                  quickactions::QuickActionBackends{},
                                                                  h.folder("Tessarine/QuickActionIcons"), 1);
    },
    [](const quickactions::QuickActionManager& m) { return jsonOf(m.apps()); },
    // An added application goes in once its entry is read on a worker.
    [](const quickactions::QuickActionManager& m) {
        // Copying an icon and reading an entry are separate pieces of work, and either one can
        // still change the list. The entry cache is a shared one that no Start makes, so it has to
        // be asked apart from the manager.
        return m.isCopyingIcon() || strip::EntryCache::shared().isBusy();
    }};

const Kind<launcher::AppLauncherManager> launcherApps{
    [](Start& s, const Home& h) {
        s.workspace.applicationDirs = {h.files.appsDir};
        // Unlike the kind for focus groups, it uses the group manager and the settings store that
        // the Start already holds.
        return std::make_unique<launcher::AppLauncherManager>(s.defaults, s.store, s.focusGroups, s.workspace, s.clock,
                                                              h.folder("Tessarine/AppLauncherIcons"));
    },
    [](const launcher::AppLauncherManager& m) {
        // The manager's own list comes first, then a bar, the group's id, an equals sign and the
        // list for each group, so an application lost from a single group shows too.
        QString seen = jsonOf(m.apps());
        for (auto it = m.appsByGroupId().cbegin(); it != m.appsByGroupId().cend(); ++it)
            seen += u'|' + it.key() + u'=' + jsonOf(it.value());
        return seen;
    },
    [](const launcher::AppLauncherManager& m) { return m.isCopyingIcon(); }};

// Files are added in the background, so without the busy check a snapshot could be taken before
// they are in the list.
const Kind<files::DropzoneManager> dropzone{
    [](Start& s, const Home&) { return std::make_unique<files::DropzoneManager>(s.defaults, s.clock); },
    [](const files::DropzoneManager& m) { return jsonOf(m.files()); },
    [](const files::DropzoneManager& m) { return m.isAdding(); }};

// Made and watched like the drop zone. Its text is the list of files alone, so a file that is
// merely marked hidden shows only if that alters its JSON or the list.
const Kind<files::ShareZoneManager> shareZone{
    [](Start& s, const Home&) { return std::make_unique<files::ShareZoneManager>(s.defaults, s.clock); },
    [](const files::ShareZoneManager& m) { return jsonOf(m.files()); },
    [](const files::ShareZoneManager& m) { return m.isAdding(); }};

const Kind<desk::EmojiManager> emoji{
    [](Start& s, const Home&) { return std::make_unique<desk::EmojiManager>(s.defaults); },
    [](const desk::EmojiManager& m) { return m.recentEmojis().join(u' '); }};

// The zones take URLs, and a bare path has to become a file URL, with its special characters
// handled, before it is one.
QUrl fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

// Only describes the cases; no manager is made until the test calls run. A new case needs the full
// text before the name, a preparation that leaves something to act on, and an operation that
// changes what the kind's seen returns. The manager type is spelled out because it cannot be
// deduced from a lambda or from empty braces.
QList<Case> cases()
{
    using trackers::HabitManager;
    using trackers::MoodManager;
    return {
        kept<HabitManager>(
            "kept over a restart: HabitManager::addHabit", habits, {},
            [](HabitManager& m, const Home&) { m.addHabit(QStringLiteral("Walk & stretch"), "figure.walk"); }),
        kept<HabitManager>("kept over a restart: HabitManager::updateHabit", habits, {},
                           [](HabitManager& m, const Home&) {
                               // Edits a copy that keeps its id and hands it back. Nothing is
                               // prepared, so a new manager must already hold a habit: first() may
                               // not be called on an empty list. The delete and toggle cases need
                               // the same.
                               trackers::Habit habit = m.habits().first();
                               habit.name = QStringLiteral("Read");
                               m.updateHabit(habit);
                           }),
        kept<HabitManager>("kept over a restart: HabitManager::deleteHabit", habits, {},
                           [](HabitManager& m, const Home&) { m.deleteHabit(m.habits().first().id); }),
        kept<HabitManager>("kept over a restart: HabitManager::toggleHabitToday", habits, {},
                           [](HabitManager& m, const Home&) { m.toggleHabitToday(m.habits().first()); }),

        kept<MoodManager>("kept over a restart: MoodManager::selectMood", moods, {},
                          [](MoodManager& m, const Home&) { m.selectMood(m.moods().first()); }),
        kept<MoodManager>("kept over a restart: MoodManager::addMood", moods, {},
                          [](MoodManager& m, const Home&) {
                              // Takes an icon name from the manager's own list, so the case does
                              // not depend on a name written here.
                              m.addMood(QStringLiteral("Calm"), MoodManager::moodAssetIconNames().last());
                          }),
        kept<MoodManager>("kept over a restart: MoodManager::updateMood", moods, {},
                          [](MoodManager& m, const Home&) {
                              trackers::Mood mood = m.moods().first();
                              mood.name = QStringLiteral("Grand");
                              m.updateMood(mood);
                          }),
        kept<MoodManager>("kept over a restart: MoodManager::deleteMood", moods, {},
                          [](MoodManager& m, const Home&) { m.deleteMood(m.moods().last()); }),
        kept<MoodManager>(
            "kept over a restart: MoodManager::setCustomIcon", moods, {},
            [](MoodManager& m, const Home& h) { m.setCustomIcon(m.moods().first(), h.picture("mood.png")); }),
        kept<MoodManager>(
            "kept over a restart: MoodManager::clearCustomIcon", moods,
            [](MoodManager& m, const Home& h) { m.setCustomIcon(m.moods().first(), h.picture("mood.png")); },
            [](MoodManager& m, const Home&) { m.clearCustomIcon(m.moods().first()); }),
        kept<MoodManager>("kept over a restart: MoodManager::applyAssetIcon", moods, {},
                          [](MoodManager& m, const Home&) {
                              // The first mood gets the last icon in the list. Should it already
                              // have that icon, nothing would change and the test would report the
                              // case.
                              m.applyAssetIcon(MoodManager::moodAssetIconNames().last(), m.moods().first());
                          }),

        kept<agenda::QuickNoteManager>("kept over a restart: QuickNoteManager::addNote", notes, {},
                                       [](agenda::QuickNoteManager& m, const Home&) {
                                           // Angle brackets and an ampersand must come back as
                                           // typed, neither stripped nor escaped a second time.
                                           m.addNote(QStringLiteral("Call the <b>plumber</b> & the bank"));
                                       }),
        kept<agenda::QuickNoteManager>(
            "kept over a restart: QuickNoteManager::deleteNote", notes,
            [](agenda::QuickNoteManager& m, const Home&) {
                // Two notes, so that one is left after the deletion and the restart has to bring
                // back exactly that one. With a single note, an empty list could also mean that
                // nothing was stored.
                m.addNote(QStringLiteral("one"));
                m.addNote(QStringLiteral("two"));
            },
            [](agenda::QuickNoteManager& m, const Home&) { m.deleteNote(m.notes().first()); }),
        kept<agenda::QuickNoteManager>(
            "kept over a restart: QuickNoteManager::setNotes", notes,
            [](agenda::QuickNoteManager& m, const Home&) { m.addNote(QStringLiteral("one")); },
            [](agenda::QuickNoteManager& m, const Home&) { m.setNotes({}); }),

        kept<Todos>("kept over a restart: TodoManager::addTodo", todos, {},
                    [](Todos& t, const Home&) { t.manager.addTodo(QStringLiteral("Fix <table> layout & footer")); }),
        kept<Todos>(
            "kept over a restart: TodoManager::toggleTodo", todos,
            [](Todos& t, const Home&) { t.manager.addTodo(QStringLiteral("one")); },
            [](Todos& t, const Home&) { t.manager.toggleTodo(t.manager.localTodos().first()); }),
        kept<Todos>(
            "kept over a restart: TodoManager::moveTodos", todos,
            [](Todos& t, const Home&) {
                // The titles differ, so the two orders give different texts. The operation then
                // moves row 0 to place 2, one past the last row of a list of two.
                t.manager.addTodo(QStringLiteral("one"));
                t.manager.addTodo(QStringLiteral("two"));
            },
            [](Todos& t, const Home&) { t.manager.moveTodos({0}, 2); }),
        kept<Todos>(
            "kept over a restart: TodoManager::modifyLocalTodos", todos,
            [](Todos& t, const Home&) { t.manager.addTodo(QStringLiteral("one")); },
            [](Todos& t, const Home&) {
                // Changes an item in place through the callback. The title goes from "one" to
                // "won", so the list keeps its length and only its content tells the difference.
                t.manager.modifyLocalTodos(
                    [](QList<agenda::TodoItem>& items) { items.first().title = QStringLiteral("won"); });
            }),

        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::addGroup", groups, {},
            [](settings::FocusGroupManager& m, const Home&) { m.addGroup(QStringLiteral("Evening")); }),
        kept<settings::FocusGroupManager>("kept over a restart: FocusGroupManager::renameGroup", groups, {},
                                          [](settings::FocusGroupManager& m, const Home&) {
                                              m.renameGroup(m.focusGroups().first().id, QStringLiteral("Deep work"));
                                          }),
        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::deleteGroup", groups,
            [](settings::FocusGroupManager& m, const Home&) { m.addGroup(QStringLiteral("Evening")); },
            [](settings::FocusGroupManager& m, const Home&) { m.deleteGroup(m.focusGroups().last().id); }),
        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::addWidget", groups, {},
            [](settings::FocusGroupManager& m, const Home&) { m.addWidget(QStringLiteral("habits")); }),
        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::removeWidget", groups,
            [](settings::FocusGroupManager& m, const Home&) { m.addWidget(QStringLiteral("habits")); },
            [](settings::FocusGroupManager& m, const Home&) { m.removeWidget(QStringLiteral("habits")); }),
        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::setWidgetIds", groups, {},
            [](settings::FocusGroupManager& m, const Home&) {
                // Names the group to change in place of relying on the active one, and sets two
                // ids at once, so their order is compared as well.
                m.setWidgetIds({QStringLiteral("mood"), QStringLiteral("timer")}, m.focusGroups().first().id);
            }),
        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::activate", groups,
            [](settings::FocusGroupManager& m, const Home&) { m.addGroup(QStringLiteral("Evening")); },
            [](settings::FocusGroupManager& m, const Home&) { m.activate(m.focusGroups().last().id); }),
        kept<settings::FocusGroupManager>(
            "kept over a restart: FocusGroupManager::setActiveFocusGroupId", groups,
            [](settings::FocusGroupManager& m, const Home&) { m.addGroup(QStringLiteral("Evening")); },
            [](settings::FocusGroupManager& m, const Home&) { m.setActiveFocusGroupId(m.focusGroups().last().id); }),

        kept<settings::WidgetSettingsManager>(
            "kept over a restart: WidgetSettingsManager::setSeparatorStyle", separators, {},
            [](settings::WidgetSettingsManager& m, const Home&) {
                // Picks a style other than the current one whatever the default is: bullet becomes
                // line, and anything else becomes bullet.
                m.setSeparatorStyle(m.separatorStyle() == settings::SeparatorStyle::bullet
                                        ? settings::SeparatorStyle::line
                                        : settings::SeparatorStyle::bullet);
            }),
        kept<settings::WidgetSettingsManager>(
            "kept over a restart: WidgetSettingsManager::setSeparatorsEnabled", separators, {},
            [](settings::WidgetSettingsManager& m, const Home&) { m.setSeparatorsEnabled(!m.separatorsEnabled()); }),
        kept<settings::WidgetSettingsManager>(
            "kept over a restart: WidgetSettingsManager::setWidgetSpacing", separators, {},
            [](settings::WidgetSettingsManager& m, const Home&) { m.setWidgetSpacing(7); }),

        kept<Favourites>("kept over a restart: ContactFavoritesManager::addFavorite", favourites, {},
                         [](Favourites& f, const Home&) { f.manager.addFavorite(contact("Ada")); }),
        kept<Favourites>(
            "kept over a restart: ContactFavoritesManager::removeFavorite", favourites,
            [](Favourites& f, const Home&) {
                f.manager.addFavorite(contact("Ada"));
                f.manager.addFavorite(contact("Grace"));
            },
            [](Favourites& f, const Home&) { f.manager.removeFavorite(f.manager.favorites().first().id); }),
        kept<Favourites>(
            "kept over a restart: ContactFavoritesManager::setShowInWidget", favourites,
            [](Favourites& f, const Home&) { f.manager.addFavorite(contact("Ada")); },
            [](Favourites& f, const Home&) {
                // Turns the current state round. A favourite that is hidden gives true and is
                // shown; one that is not hidden gives false and is hidden. Either way the list of
                // hidden ids changes, whatever a new favourite starts as.
                const QUuid id = f.manager.favorites().first().id;
                f.manager.setShowInWidget(f.manager.hiddenFromWidgetIds().contains(id), id);
            }),
        kept<Favourites>(
            "kept over a restart: ContactFavoritesManager::setCustomAvatar", favourites,
            [](Favourites& f, const Home&) { f.manager.addFavorite(contact("Ada")); },
            [](Favourites& f, const Home& h) {
                f.manager.setCustomAvatar(h.picture("ada.png"), f.manager.favorites().first().id);
                // This kind has no busy check, so the step waits for the avatar itself. Without
                // the wait the first start could end before the avatar is stored.
                EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !f.avatars.entries().isEmpty(); }));
            }),
        kept<Favourites>(
            "kept over a restart: ContactFavoritesManager::clearCustomAvatar", favourites,
            [](Favourites& f, const Home& h) {
                f.manager.addFavorite(contact("Ada"));
                f.manager.setCustomAvatar(h.picture("ada.png"), f.manager.favorites().first().id);
                // The avatar must be in the store before it is cleared, or the operation would
                // have nothing to remove.
                EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !f.avatars.entries().isEmpty(); }));
            },
            [](Favourites& f, const Home&) { f.manager.clearCustomAvatar(f.manager.favorites().first().id); }),

        kept<quickactions::QuickActionManager>("kept over a restart: QuickActionManager::addApp", quickActions, {},
                                               [](quickactions::QuickActionManager& m, const Home& h) {
                                                   addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
                                               }),
        kept<quickactions::QuickActionManager>(
            "kept over a restart: QuickActionManager::removeApp", quickActions,
            [](quickactions::QuickActionManager& m, const Home& h) {
                addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
            },
            [](quickactions::QuickActionManager& m, const Home&) { m.removeApp(m.apps().first()); }),
        kept<quickactions::QuickActionManager>(
            "kept over a restart: QuickActionManager::addShortcut", quickActions,
            [](quickactions::QuickActionManager& m, const Home& h) {
                addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
            },
            [](quickactions::QuickActionManager& m, const Home&) { m.addShortcut(m.apps().first()); }),
        kept<quickactions::QuickActionManager>(
            "kept over a restart: QuickActionManager::updateShortcut", quickActions,
            [](quickactions::QuickActionManager& m, const Home& h) {
                addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
                // Safe to take the first application here because addQuickApp has waited for it to
                // be listed.
                m.addShortcut(m.apps().first());
            },
            [](quickactions::QuickActionManager& m, const Home&) {
                // A copy of the shortcut, changed in three fields and handed back together with
                // the application it belongs to. The ampersand in the title has to survive the
                // restart too.
                auto shortcut = m.apps().first().shortcuts.first();
                shortcut.title = QStringLiteral("Build & run");
                shortcut.type = quickactions::QuickActionType::shellCommand;
                shortcut.shellCommand = QStringLiteral("make run");
                m.updateShortcut(shortcut, m.apps().first());
            }),
        kept<quickactions::QuickActionManager>(
            "kept over a restart: QuickActionManager::removeShortcut", quickActions,
            [](quickactions::QuickActionManager& m, const Home& h) {
                addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
                m.addShortcut(m.apps().first());
            },
            [](quickactions::QuickActionManager& m, const Home&) {
                m.removeShortcut(m.apps().first().shortcuts.first(), m.apps().first());
            }),
        kept<quickactions::QuickActionManager>(
            "kept over a restart: QuickActionManager::setCustomIcon", quickActions,
            [](quickactions::QuickActionManager& m, const Home& h) {
                addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
            },
            [](quickactions::QuickActionManager& m, const Home& h) {
                m.setCustomIcon(m.apps().first(), h.picture("editor.png"));
            }),
        kept<quickactions::QuickActionManager>(
            "kept over a restart: QuickActionManager::removeCustomIcon", quickActions,
            [](quickactions::QuickActionManager& m, const Home& h) {
                addQuickApp(m, h.files.app(QStringLiteral("org.example.Editor")));
                // The copy of the picture may still be running when the preparation returns; kept
                // waits for it through the kind's busy check before the icon is removed.
                m.setCustomIcon(m.apps().first(), h.picture("editor.png"));
            },
            [](quickactions::QuickActionManager& m, const Home&) { m.removeCustomIcon(m.apps().first()); }),

        kept<launcher::AppLauncherManager>("kept over a restart: AppLauncherManager::addApp", launcherApps, {},
                                           [](launcher::AppLauncherManager& m, const Home& h) {
                                               m.addApp(h.files.app(QStringLiteral("org.example.Files")));
                                           }),
        kept<launcher::AppLauncherManager>(
            "kept over a restart: AppLauncherManager::removeApp", launcherApps,
            [](launcher::AppLauncherManager& m, const Home& h) {
                // No wait as for the quick actions: the launcher's busy check covers icon copies
                // alone, so these cases count on the application being listed when addApp returns.
                m.addApp(h.files.app(QStringLiteral("org.example.Files")));
            },
            [](launcher::AppLauncherManager& m, const Home&) { m.removeApp(m.currentApps().first().id); }),
        kept<launcher::AppLauncherManager>(
            "kept over a restart: AppLauncherManager::moveApp", launcherApps,
            [](launcher::AppLauncherManager& m, const Home& h) {
                // Two applications are the fewest that can change places; moving from 0 to 1 swaps
                // them.
                m.addApp(h.files.app(QStringLiteral("org.example.Files")));
                m.addApp(h.files.app(QStringLiteral("org.example.Editor")));
            },
            [](launcher::AppLauncherManager& m, const Home&) { m.moveApp(0, 1); }),
        kept<launcher::AppLauncherManager>(
            "kept over a restart: AppLauncherManager::setCustomIcon", launcherApps,
            [](launcher::AppLauncherManager& m, const Home& h) {
                m.addApp(h.files.app(QStringLiteral("org.example.Files")));
            },
            [](launcher::AppLauncherManager& m, const Home& h) {
                m.setCustomIcon(m.currentApps().first(), h.picture("files.png"));
            }),
        kept<launcher::AppLauncherManager>(
            "kept over a restart: AppLauncherManager::removeCustomIcon", launcherApps,
            [](launcher::AppLauncherManager& m, const Home& h) {
                m.addApp(h.files.app(QStringLiteral("org.example.Files")));
                // Takes the application just added at once, without an event being handled in
                // between, so addApp must have listed it by then.
                m.setCustomIcon(m.currentApps().first(), h.picture("files.png"));
            },
            [](launcher::AppLauncherManager& m, const Home&) { m.removeCustomIcon(m.currentApps().first()); }),

        kept<files::DropzoneManager>("kept over a restart: DropzoneManager::addFilesInBackground", dropzone, {},
                                     [](files::DropzoneManager& m, const Home& h) {
                                         m.addFilesInBackground({fileUrl(h.plainFile("notes.txt"))});
                                     }),
        kept<files::DropzoneManager>(
            "kept over a restart: DropzoneManager::removeFile", dropzone,
            [](files::DropzoneManager& m, const Home& h) {
                // Both files go in with one call and the first is then removed, so one has to be
                // left after the restart. The removal happens after the busy check says the adding
                // is over.
                m.addFilesInBackground({fileUrl(h.plainFile("a.txt")), fileUrl(h.plainFile("b.txt"))});
            },
            [](files::DropzoneManager& m, const Home&) { m.removeFile(m.files().first()); }),
        kept<files::DropzoneManager>(
            "kept over a restart: DropzoneManager::clearFiles", dropzone,
            [](files::DropzoneManager& m, const Home& h) { m.addFilesInBackground({fileUrl(h.plainFile("a.txt"))}); },
            [](files::DropzoneManager& m, const Home&) { m.clearFiles(); }),

        kept<files::ShareZoneManager>("kept over a restart: ShareZoneManager::addFilesInBackground", shareZone, {},
                                      [](files::ShareZoneManager& m, const Home& h) {
                                          m.addFilesInBackground({fileUrl(h.plainFile("report.txt"))});
                                      }),
        kept<files::ShareZoneManager>(
            "kept over a restart: ShareZoneManager::removeFile", shareZone,
            [](files::ShareZoneManager& m, const Home& h) {
                m.addFilesInBackground({fileUrl(h.plainFile("a.txt")), fileUrl(h.plainFile("b.txt"))});
            },
            [](files::ShareZoneManager& m, const Home&) { m.removeFile(m.files().first()); }),
        kept<files::ShareZoneManager>(
            "kept over a restart: ShareZoneManager::clearFiles", shareZone,
            [](files::ShareZoneManager& m, const Home& h) { m.addFilesInBackground({fileUrl(h.plainFile("a.txt"))}); },
            [](files::ShareZoneManager& m, const Home&) { m.clearFiles(); }),
        kept<files::ShareZoneManager>(
            "kept over a restart: ShareZoneManager::purgeHiddenFiles", shareZone,
            [](files::ShareZoneManager& m, const Home& h) {
                m.addFilesInBackground({fileUrl(h.plainFile("a.txt")), fileUrl(h.plainFile("b.txt"))});
            },
            [](files::ShareZoneManager& m, const Home&) {
                // The mark comes first, since the purge acts on hidden files. One of two files is
                // marked, so the case also shows that the other one stays.
                m.markSharedFilesHidden({m.files().first().path});
                m.purgeHiddenFiles(true);
            }),

        kept<desk::EmojiManager>("kept over a restart: EmojiManager::useEmoji", emoji, {},
                                 [](desk::EmojiManager& m, const Home&) { m.useEmoji(QStringLiteral("🎉")); }),
    };
}

// Runs the cases one by one and gathers the losses, so a single run names all the operations that
// do not last and not just the first.
TEST(RestartWalkTest, WhatEachOperationChangesIsThereAfterARestart)
{
    QStringList lost;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.operation.toStdString());
        // A new home for each case, so no case sees files left by another. It is made outside run
        // because it has to outlive both starts.
        const Home home;
        const std::array<QString, 3> seen = c.run(home);
        // Guards the comparison below: an operation without a visible effect would give the same
        // text three times and pass as kept.
        EXPECT_NE(seen[0].toStdString(), seen[1].toStdString()) << "the operation changed nothing the walk can see";
        // The three texts are put in by one call to arg, so a percent sign and digit inside a
        // user's text are not taken for a placeholder, as they could be with chained calls.
        if (seen[1] != seen[2])
            lost << QStringLiteral("%1: after it \"%2\", after a restart \"%3\"").arg(c.operation, seen[1], seen[2]);
    }
    EXPECT_TRUE(lost.isEmpty()) << "lost over a restart:\n" << lost.join(u'\n').toStdString();
}

} // namespace
} // namespace tessarine::app
