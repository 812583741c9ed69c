// Every list the user's data fills on a configure page, in a strip item's popover or in a full view,
// found by the walk rather than named: every stored list the widgets declare (and the store's own,
// and the focus groups) is filled with a few items, every page of the catalogue and the Focus Groups
// page is made, every kind's popover is opened from its item and its full view made, then the lists
// grow to thousands of items while they are open, and each is made afresh over thousands. A list
// built as a widget per item grows with the items and is named; a place that takes seconds to make or
// to follow the change is named too. Every window a button of those places opens (a picker, a sheet,
// a file panel, a menu), and every window a press or a pick inside one opens, is walked the same way,
// over the folders and the address book it lists too. The lists held inside a stored record (the
// actions of a configured application) are found in what the program stored and the program started
// over thousands of them. A new widget's page, popover, view or picker and a new stored list are
// walked the day they join.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/FocusGroupsDetailView.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsContent.h"
#include "configure/WidgetSettingsPanel.h"
#include "settings/DeclaredSettings.h"
#include "settings/SettingDeclaration.h"
#include "settings/WidgetCatalogue.h"
#include "strip/MagnifiableItem.h"
#include "strip/RightClickOverlay.h"
#include "strip/StripPopover.h"
#include "support/ControlsInPlace.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include "platform/contacts/AddressBook.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/work/WorkerPool.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace tessarine::app {
namespace {

constexpr int kFew = 20;
constexpr int kThousands = 3000;
// A page that takes this long to make or to follow a change has frozen the program; what a quiet
// machine takes is measured in benchmarks/app/hostile-inputs.sh.
constexpr qint64 kFreezeBoundMs = 15000;

// The widgets a page is made of, the page itself included.
int widgetsIn(const QWidget& page)
{
    return int(page.findChildren<QWidget*>().size()) + 1;
}

// An item of a stored list that the list's own reader can take: a text, or a record as the widgets
// keep them (an object with the fields most records have, which a reader ignores where unknown).
QString textItem(int i)
{
    return QStringLiteral("Item %1 \U0001F600").arg(i, 5, 10, QLatin1Char('0'));
}

QByteArray dataItem(int i)
{
    QJsonObject record{
        {QStringLiteral("id"), QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("name"), textItem(i)},
        {QStringLiteral("title"), textItem(i)},
        {QStringLiteral("text"), textItem(i)},
        {QStringLiteral("path"), QStringLiteral("/tmp/item-%1").arg(i)}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// A window for a page or a view, as large as the configure window's pane or a full view's window,
// laid out and painted but never on the screen.
std::unique_ptr<QWidget> offscreenWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(size);
    return window;
}

// A page of the walk: its name in a failure, and how it is made.
struct PageWalk {
    QString name;
    std::function<QWidget*(QWidget* parent)> make;
};

class ListWalkTest : public EveryWidgetTest {
protected:
    // Every page of the catalogue (and each dashboard), and the whole window opened on Focus Groups.
    QList<PageWalk> everyPage()
    {
        QList<PageWalk> pages;
        for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
            const QString id = widget.id();
            pages.append({id, [this, id](QWidget* parent) -> QWidget* {
                              return new configure::WidgetSettingsContent(id, *services, parent);
                          }});
            if (configure::isDashboardWidget(id)) {
                pages.append({id + QStringLiteral(" dashboard"), [this, id](QWidget* parent) -> QWidget* {
                                  auto* content = new configure::WidgetSettingsContent(id, *services, parent);
                                  content->setSelectedTab(configure::WidgetDetailTab::dashboard);
                                  return content;
                              }});
            }
        }
        pages.append({QStringLiteral("the configure window on Focus Groups"), [this](QWidget* parent) -> QWidget* {
                          auto* view = new configure::SettingsView(*services, {}, parent);
                          view->resize(1100, 800);
                          view->show();
                          if (auto* button = view->findChild<QPushButton*>(QStringLiteral("focusGroupsButton")))
                              button->click();
                          return view;
                      }});
        return pages;
    }

    // Every stored list filled with `count` items: the declared ones, the store's own, the groups.
    QStringList fillEveryList(int count)
    {
        QStringList lists;
        QStringList texts;
        QByteArrayList records;
        for (int i = 0; i < count; ++i) {
            texts.append(textItem(i));
            records.append(dataItem(i));
        }
        for (const settings::SettingDeclaration* declaration : settings::declaredSettings()) {
            if (declaration->kind == settings::SettingKind::TextList)
                store->setValue(*declaration, QVariant(texts));
            else if (declaration->kind == settings::SettingKind::DataList)
                store->setValue(*declaration, QVariant::fromValue(records));
            else
                continue;
            lists.append(declaration->key);
        }
        for (const settings::SettingSpec& spec : settings::settingSpecs()) {
            if (int(spec.id) < 0 || settings::findDeclaredSetting(spec.key))
                continue;
            if (spec.kind == settings::SettingKind::TextList)
                store->setValue(spec.id, QVariant(texts));
            else if (spec.kind == settings::SettingKind::DataList)
                store->setValue(spec.id, QVariant::fromValue(records));
            else
                continue;
            lists.append(spec.key);
        }
        QList<settings::FocusGroup> groups;
        for (int i = 0; i < count; ++i)
            groups.append({QStringLiteral("fg-%1").arg(i), textItem(i), {QStringLiteral("pomodoro")}});
        focusGroups->setFocusGroups(groups);
        lists.append(QStringLiteral("focus groups"));
        return lists;
    }
};

// What the user keeps outside the stored lists that a picker or a sheet lists, grown to `count`: the
// folders of the home folder and the pictures of the pictures folder a file panel opens on, and the
// cards of the address book the contact sheet reads, as a phone's export writes them (a photo each,
// folded, and a second number on every other card).
void fillOutsideLists(const testing::TempHome& home, int count)
{
    QDir folders(home.path());
    QDir pictures(home.path());
    pictures.mkpath(QStringLiteral("Pictures"));
    pictures.cd(QStringLiteral("Pictures"));
    QImage noise(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * y * 13) % 256, (x * 7 + y * 151) % 256));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    QByteArray photo = "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64();
    for (qsizetype at = 75; at < photo.size(); at += 77)
        photo.insert(at, "\r\n ");
    photo += "\r\n";
    QByteArray cards;
    for (int i = 0; i < count; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        folders.mkdir(QStringLiteral("Folder ") + n);
        QFile picture(pictures.filePath(QStringLiteral("Picture %1.png").arg(n)));
        if (!picture.exists() && picture.open(QIODevice::WriteOnly))
            picture.close();
        const QByteArray digits = n.toLatin1();
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + digits + " Example\r\nN:Example;Person " + digits
                 + ";;;\r\nTEL;TYPE=CELL:+1 555 01" + digits + "\r\n";
        if (i % 2 == 1)
            cards += "TEL;TYPE=WORK:+1 555 02" + digits + "\r\n";
        cards += photo + "END:VCARD\r\n";
    }
    const QString book = platform::AddressBook::defaultFolder();
    QDir().mkpath(book);
    QFile file(book + QStringLiteral("/book.vcf"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(cards);
}

// What a session of the user's left stored (tests/data/lists): one record of each kind that holds a list
// of records, stored as the program stores it, the files it names made in the walk's home.
void storeASessionsRecords(platform::UserDefaults& defaults, const testing::TempHome& home)
{
    QFile file(QStringLiteral(TESSARINE_TEST_DATA_DIR "/lists/stored-records.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray text = file.readAll().replace("@HOME@", QFile::encodeName(home.path()));
    const QJsonObject stored = QJsonDocument::fromJson(text).object();
    ASSERT_FALSE(stored.isEmpty());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key().startsWith(u'_'))
            continue;
        const QJsonValue value = it.value();
        defaults.setData(it.key(), value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                   : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    const QRegularExpression named(QRegularExpression::escape(home.path()) + QStringLiteral(R"([^"]+)"));
    for (const QRegularExpressionMatch& match : named.globalMatch(QString::fromUtf8(text))) {
        const QString path = match.captured();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile made(path);
        if (made.open(QIODevice::WriteOnly | QIODevice::Truncate) && path.endsWith(QLatin1String(".desktop")))
            made.write("[Desktop Entry]\nType=Application\nName=Walk\nExec=true\n");
    }
}

// A copy of a stored record as the `index`th of its list: ids made new (the same for the same index),
// its names and titles told apart.
QJsonObject recordCopy(const QJsonObject& first, int index)
{
    QJsonObject copy = first;
    for (auto member = copy.begin(); member != copy.end(); ++member) {
        const QString text = member.value().toString();
        if (!QUuid::fromString(text).isNull()) {
            const QString id =
                QUuid::createUuidV5(QUuid::fromString(text), QString::number(index)).toString(QUuid::WithoutBraces);
            *member = text == text.toUpper() ? id.toUpper() : id;
        } else if (member.key() == QLatin1String("title") || member.key() == QLatin1String("name")) {
            *member = textItem(index);
        }
    }
    return copy;
}

// `value` with every list of records it holds inside a record grown (or cut) to `count` copies of its
// first record; where each was is added to `found`.
QJsonValue withNestedListsOf(const QJsonValue& value, int count, const QString& path, bool insideRecord,
                             QSet<QString>& found)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member)
            *member = withNestedListsOf(*member, count, path + u'.' + member.key(), true, found);
        return object;
    }
    if (!value.isArray())
        return value;
    QJsonArray list;
    for (const QJsonValue& item : value.toArray())
        list.append(withNestedListsOf(item, count, path + QStringLiteral("[]"), insideRecord, found));
    if (!insideRecord || list.isEmpty()
        || !std::all_of(list.begin(), list.end(), [](const QJsonValue& item) { return item.isObject(); }))
        return list;
    found.insert(path);
    const QJsonObject first = list.first().toObject();
    QJsonArray grown;
    for (int i = 0; i < count; ++i)
        grown.append(recordCopy(first, i));
    return grown;
}

// Every list of records held inside a stored record (the actions of a configured application), found in
// whatever the program keeps as JSON, grown to `count`; where each was found.
QStringList growNestedRecordLists(platform::UserDefaults& defaults, int count)
{
    QSet<QString> found;
    const QVariantMap stored = defaults.dictionaryRepresentation();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariant& raw = it.value();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(
            raw.typeId() == QMetaType::QByteArray ? raw.toByteArray() : raw.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || document.isNull())
            continue;
        const qsizetype before = found.size();
        const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        const QJsonValue grown = withNestedListsOf(root, count, it.key(), false, found);
        if (found.size() == before)
            continue;
        defaults.setData(it.key(), grown.isArray() ? QJsonDocument(grown.toArray()).toJson(QJsonDocument::Compact)
                                                   : QJsonDocument(grown.toObject()).toJson(QJsonDocument::Compact));
    }
    QStringList paths(found.cbegin(), found.cend());
    paths.sort();
    return paths;
}

// The longest run a scroll area in `place` holds, across or down: a list of thousands of rows made only
// where it shows is still that long.
int longestScrolledRun(const QWidget& place)
{
    int longest = 0;
    for (const QScrollArea* area : place.findChildren<QScrollArea*>()) {
        if (const QWidget* content = area->widget())
            longest = std::max({longest, content->width(), content->height()});
    }
    return longest;
}

// The user's Jira site, on this machine: an account that answers, with `issues` issues assigned and
// as many ways for each to move on, so the Jira item's popovers list what the walk grows.
class LoopbackJira {
public:
    LoopbackJira()
        : m_origin("TESSARINE_JIRA_URL", m_server.baseUrl().toString().toUtf8())
        , m_gateway("TESSARINE_JIRA_GATEWAY_URL", m_server.baseUrl().toString().toUtf8())
    {
        m_server.route("GET", "/rest/api/3/myself",
                       testing::ScriptedResponse::json(R"({"displayName":"Walk","emailAddress":"walk@example.com"})"));
        m_server.route("GET", "/_edge/tenant_info", testing::ScriptedResponse::json(R"({"cloudId":"walk-cloud"})"));
        m_server.route("POST", "/rest/api/3/search/jql", [this](const testing::RecordedRequest&) {
            QJsonArray list;
            for (int i = 0; i < issues; ++i)
                list.append(issue(i));
            mostListed = std::max(mostListed, issues);
            return testing::ScriptedResponse::json(
                QJsonDocument(QJsonObject{{QStringLiteral("issues"), list}, {QStringLiteral("total"), issues}})
                    .toJson(QJsonDocument::Compact));
        });
        m_server.route(
            [](const testing::RecordedRequest& request) {
                return request.method == "GET" && request.target.contains("/transitions");
            },
            [this](const testing::RecordedRequest&) {
                mostTransitions = std::max(mostTransitions, issues);
                QJsonArray list;
                for (int i = 0; i < issues; ++i) {
                    list.append(QJsonObject{
                        {QStringLiteral("id"), QString::number(i + 1)},
                        {QStringLiteral("name"), textItem(i)},
                        {QStringLiteral("to"),
                         QJsonObject{{QStringLiteral("name"), textItem(i)},
                                     {QStringLiteral("statusCategory"),
                                      QJsonObject{{QStringLiteral("key"), QStringLiteral("indeterminate")}}}}}});
                }
                return testing::ScriptedResponse::json(
                    QJsonDocument(QJsonObject{{QStringLiteral("transitions"), list}}).toJson(QJsonDocument::Compact));
            });
    }

    // The account the Jira widget asks with, kept where the user's is.
    static void signIn(settings::WidgetSettingsStore& store)
    {
        store.setValue(QStringLiteral("jira.siteURL"), QStringLiteral("walk.atlassian.net"));
        store.setValue(QStringLiteral("jira.email"), QStringLiteral("walk@example.com"));
        store.setJiraApiToken(QStringLiteral("walk-token"));
    }

    int issues = kFew;
    // The most issues the site answered a search with, and the most ways on it answered for one issue.
    int mostListed = 0;
    int mostTransitions = 0;

private:
    static QJsonObject issue(int i)
    {
        const QJsonObject status{
            {QStringLiteral("name"), i % 3 == 0 ? QStringLiteral("To Do") : QStringLiteral("In Progress")},
            {QStringLiteral("statusCategory"),
             QJsonObject{
                 {QStringLiteral("key"), i % 3 == 0 ? QStringLiteral("new") : QStringLiteral("indeterminate")}}}};
        return QJsonObject{
            {QStringLiteral("key"), QStringLiteral("WALK-%1").arg(i + 1)},
            {QStringLiteral("fields"), QJsonObject{{QStringLiteral("summary"), textItem(i)},
                                                   {QStringLiteral("status"), status},
                                                   {QStringLiteral("issuetype"),
                                                    QJsonObject{{QStringLiteral("name"), QStringLiteral("Task")}}}}}};
    }

    testing::LoopbackHttpServer m_server;
    testing::EnvGuard m_origin;
    testing::EnvGuard m_gateway;
};

// What one change of the stored lists did to the rows of every item view in a widget tree, found in the
// tree: a list kept in step by difference touches the rows of the items that changed; one rebuilt
// whole touches every row (a reset, a relayout, or all its rows removed and inserted again).
class RowTouches {
public:
    explicit RowTouches(const QWidget& tree)
    {
        for (QAbstractItemView* view : tree.findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            if (!model || m_counts.contains(model) || onFileSystem(model))
                continue;
            m_counts.insert(model, {view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                                 : view->objectName(),
                                    0});
            const auto add = [this, model](int rows) { m_counts[model].touched += rows; };
            const auto whole = [add, model] { add(model->rowCount()); };
            m_connections << QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                                              [add](const QModelIndex&, int first, int last) { add(last - first + 1); })
                          << QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                                              [add](const QModelIndex&, int first, int last) { add(last - first + 1); })
                          << QObject::connect(model, &QAbstractItemModel::rowsMoved, model,
                                              [add](const QModelIndex&, int first, int last) { add(last - first + 1); })
                          << QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                                              [add](const QModelIndex& from, const QModelIndex& to) {
                                                  add(to.row() - from.row() + 1);
                                              })
                          << QObject::connect(model, &QAbstractItemModel::modelReset, model, whole)
                          << QObject::connect(model, &QAbstractItemModel::layoutChanged, model, whole);
        }
    }
    ~RowTouches()
    {
        for (const QMetaObject::Connection& connection : std::as_const(m_connections))
            QObject::disconnect(connection);
    }

    int views() const { return int(m_counts.size()); }
    // The toolkit's own file panel lists a folder as its watcher thread finds it, and sorts it again
    // whole as details arrive: no list of ours, and not what one item more did.
    static bool onFileSystem(const QAbstractItemModel* model)
    {
        while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model))
            model = proxy->sourceModel();
        return qobject_cast<const QFileSystemModel*>(model) != nullptr;
    }
    // The views whose rows the change touched more than `bound` of, with how many.
    QStringList over(int bound) const
    {
        QStringList found;
        for (const Count& count : m_counts) {
            if (count.touched > bound)
                found.append(QStringLiteral("%1 (%2 rows)").arg(count.name).arg(count.touched));
        }
        return found;
    }

private:
    struct Count {
        QString name;
        int touched = 0;
    };
    QHash<QAbstractItemModel*, Count> m_counts;
    QList<QMetaObject::Connection> m_connections;
};

TEST_F(ListWalkTest, EveryPagesListsGrowByRowsOfOneViewNotByWidgets)
{
    registerEveryWidget();
    store->setUseFocusGroups(true);
    const QList<PageWalk> pages = everyPage();

    const QStringList lists = fillEveryList(kFew);
    std::cout << "lists filled: " << lists.join(QStringLiteral(", ")).toStdString() << '\n';
    ASSERT_GE(lists.size(), 3) << "the walk found the stored lists";

    struct Shown {
        PageWalk walk;
        std::unique_ptr<QWidget> holder;
        QWidget* page = nullptr;
        int few = 0;
    };
    std::vector<Shown> shown;
    QHash<QString, int> fewWidgets;
    QElapsedTimer timer;
    for (const PageWalk& walk : pages) {
        Shown one{walk, std::make_unique<QWidget>(), nullptr, 0};
        one.holder->setAttribute(Qt::WA_DontShowOnScreen);
        one.holder->resize(900, 700);
        timer.start();
        one.page = walk.make(one.holder.get());
        one.holder->show();
        settle();
        EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << walk.name.toStdString() << ": made over a few items";
        one.few = widgetsIn(*one.holder);
        fewWidgets.insert(walk.name, one.few);
        shown.push_back(std::move(one));
    }

    // Thousands, while every page is open: each follows the change.
    timer.start();
    fillEveryList(kThousands);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << "the open pages followed thousands of items";
    // A page may add a few widgets (an empty state giving way to a list); never one per item.
    const int allowed = (kThousands - kFew) / 10;
    int walked = 0;
    for (Shown& one : shown) {
        const int grown = widgetsIn(*one.holder);
        EXPECT_LT(grown - one.few, allowed)
            << one.walk.name.toStdString() << ": " << one.few << " widgets over " << kFew << " items, " << grown
            << " once they are " << kThousands << ": a list built as a widget per item";
        ++walked;
    }

    // One item more in every list, while every page is open: each list view touches the rows of that
    // item, not every row of thousands. A list of fixed choices (a combo box, the catalogue's few dozen
    // widget kinds) may be filled afresh and stays under the bound.
    constexpr int kFewRows = 100;
    std::vector<std::unique_ptr<RowTouches>> touches;
    int listViews = 0;
    for (Shown& one : shown) {
        touches.push_back(std::make_unique<RowTouches>(*one.holder));
        listViews += touches.back()->views();
    }
    timer.start();
    fillEveryList(kThousands + 1);
    settle();
    EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << "the open pages followed one item more";
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(touches[i]->over(kFewRows).isEmpty())
            << shown[i].walk.name.toStdString() << ": one item more touched the rows of "
            << touches[i]->over(kFewRows).join(QStringLiteral(", ")).toStdString() << ": a list rebuilt whole";
    }
    touches.clear();
    std::cout << "watched " << listViews << " list views for one item more\n";
    shown.clear();

    // Made afresh over thousands.
    for (const PageWalk& walk : pages) {
        const std::unique_ptr<QWidget> holder = offscreenWindow({900, 700});
        timer.start();
        walk.make(holder.get());
        holder->show();
        settle();
        EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << walk.name.toStdString() << ": made over thousands";
        EXPECT_LT(widgetsIn(*holder) - fewWidgets.value(walk.name), allowed)
            << walk.name.toStdString() << ": made over " << kThousands << " items with " << widgetsIn(*holder)
            << " widgets: a list built as a widget per item";
    }
    EXPECT_GE(walked, 25) << "the catalogue's pages were walked";
    std::cout << "walked " << walked << " pages\n";
}

// Each kind's popover, opened from its item on a strip as the user opens it, and each kind's full view
// in a window of its own: over a few items, then thousands while it is open, then one item more, then
// made afresh over thousands. The GUI thread must come back within the freeze bound each time, the
// place must not grow a widget per item, and one item more must touch only its own rows.
TEST_F(ListWalkTest, EveryPopoverAndFullViewsListsGrowByRowsOfOneViewNotByWidgets)
{
    registerEveryWidget();

    constexpr int kFewRows = 100;
    const int allowed = (kThousands - kFew) / 10;
    OneWidgetSource source(*store);
    QStringList popovers;
    QStringList fullViews;
    QElapsedTimer timer;

    // One place of a kind: `open` shows it over the lists as they are and returns what to count, null
    // when the kind has none; `close` takes it away.
    const auto walk = [&](const QString& name, const std::function<QWidget*()>& open,
                          const std::function<void()>& close) {
        fillEveryList(kFew);
        settle();
        QPointer<QWidget> place = open();
        if (!place)
            return false;
        settle();
        const int few = widgetsIn(*place);

        timer.start();
        fillEveryList(kThousands);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << name.toStdString() << ": followed thousands of items";
        if (place) {
            EXPECT_LT(widgetsIn(*place) - few, allowed)
                << name.toStdString() << ": " << few << " widgets over " << kFew << " items, " << widgetsIn(*place)
                << " once they are " << kThousands << ": a list built as a widget per item";
            RowTouches touches(*place);
            timer.start();
            fillEveryList(kThousands + 1);
            settle();
            EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << name.toStdString() << ": followed one item more";
            EXPECT_TRUE(touches.over(kFewRows).isEmpty())
                << name.toStdString() << ": one item more touched the rows of "
                << touches.over(kFewRows).join(QStringLiteral(", ")).toStdString() << ": a list rebuilt whole";
        }
        close();
        settle();

        timer.start();
        QPointer<QWidget> fresh = open();
        settle();
        EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << name.toStdString() << ": made over thousands";
        if (fresh) {
            EXPECT_LT(widgetsIn(*fresh) - few, allowed)
                << name.toStdString() << ": made over " << kThousands << " items with " << widgetsIn(*fresh)
                << " widgets: a list built as a widget per item";
        }
        close();
        settle();
        return true;
    };

    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        {
            ShownStrip strip(source, center, false);
            const auto open = [&strip, &id]() -> QWidget* {
                strip::StripPopover* popover = openPopoverOf(strip, id);
                return popover && popover->content() ? popover : nullptr;
            };
            if (walk(id + QStringLiteral(" popover"), open, [] { closePopovers(); }))
                popovers << id;
        }
        std::unique_ptr<QWidget> window;
        const auto open = [&window, &widget]() -> QWidget* {
            window = std::make_unique<QWidget>();
            window->setAttribute(Qt::WA_DontShowOnScreen);
            window->resize(480, 640);
            auto* layout = new QVBoxLayout(window.get());
            QWidget* view = widget.makeView(window.get());
            if (!view)
                return nullptr;
            layout->addWidget(view);
            window->show();
            return window.get();
        };
        if (walk(id + QStringLiteral(" full view"), open, [&window] { window.reset(); }))
            fullViews << id;
        closePopovers();
        settle();
    }
    EXPECT_GE(popovers.size(), 15) << "the popovers opened: " << popovers.join(u' ').toStdString();
    EXPECT_GE(fullViews.size(), 15) << "the full views made: " << fullViews.join(u' ').toStdString();
    std::cout << "walked the popovers of " << popovers.join(u' ').toStdString() << "; the full views of "
              << fullViews.join(u' ').toStdString() << '\n';
}

// The widgets shown inside a place, each watched: after a change, those gone or hidden are what the
// change remade.
class WatchedWidgets {
public:
    void add(const QWidget* root)
    {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (w->isVisible())
                m_widgets.append({QPointer<QWidget>(w), QString::fromLatin1(w->metaObject()->className())
                                                            + QLatin1Char(' ') + w->objectName()});
        }
    }
    // Every widget watched that is gone or hidden, by class and name.
    QStringList gone() const
    {
        QStringList named;
        for (const auto& [w, name] : m_widgets) {
            if (!w || !w->isVisible())
                named.append(name.trimmed() + (w ? QStringLiteral(" (hidden)") : QStringLiteral(" (deleted)")));
        }
        return named;
    }

private:
    QList<std::pair<QPointer<QWidget>, QString>> m_widgets;
};

// Every kind's strip item and its popover, over a few items of every stored list, then one item more
// in each: the item and the popover stay open, and every widget they showed must still be the same
// widget, shown, after the change (a row per item kept by key; a list view over a model is kept anyway).
// A place that remakes its rows at each change fails here, named with the widgets it remade.
TEST_F(ListWalkTest, EveryStripItemAndPopoverKeepsTheWidgetsOfTheItemsAChangeLeft)
{
    registerEveryWidget();
    LoopbackJira jira;
    LoopbackJira::signIn(*store);

    OneWidgetSource source(*store);
    QStringList walked;
    QStringList unreached;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        fillEveryList(kFew);
        settle();
        ShownStrip strip(source, center, false);
        QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
        if (!item)
            continue;
        QPointer<strip::StripPopover> popover = openPopoverOf(strip, id);
        const auto watch = [&] {
            WatchedWidgets watched;
            if (item)
                watched.add(item);
            if (popover)
                watched.add(popover);
            return watched;
        };
        const auto turn = [] {
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
        };
        // What the kind changes of its own (a load that ends, what the opening press set off) settles
        // first: a load shown in flight (a spinning indicator) ends, however long a busy machine takes,
        // then the widgets watched are those a quiet turn of the loop leaves as they are.
        const auto loadShown = [&] {
            for (QWidget* place : {static_cast<QWidget*>(item.data()), static_cast<QWidget*>(popover.data())}) {
                if (!place)
                    continue;
                for (const QWidget* w : place->findChildren<QWidget*>()) {
                    if (w->isVisible()
                        && QLatin1String(w->metaObject()->className()).endsWith(QLatin1String("Indicator")))
                        return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !loadShown(); }))
            << id.toStdString() << ": a load shown in flight never ended";
        WatchedWidgets watched = watch();
        for (int attempt = 0; attempt < 5; ++attempt) {
            turn();
            if (watched.gone().isEmpty())
                break;
            watched = watch();
        }

        const auto look = [&] {
            QList<QImage> shown;
            if (item)
                shown << item->grab().toImage();
            if (popover && popover->content())
                shown << popover->content()->grab().toImage();
            return shown;
        };
        const QList<QImage> before = look();
        fillEveryList(kFew + 1);
        turn();
        EXPECT_TRUE(watched.gone().isEmpty())
            << id.toStdString() << (popover ? " (item and popover)" : " (item)") << ": one item more remade "
            << watched.gone().join(QStringLiteral(", ")).toStdString();
        (look() == before ? unreached : walked) << id;
        closePopovers();
        settle();
    }
    EXPECT_GE(walked.size() + unreached.size(), 25) << "the items walked: " << walked.join(u' ').toStdString();
    // The items a stored list does not fill (drives, dropped files, quick controls, a configured
    // application's actions, a service's answers) keep their rows by the same kit; their own tests
    // change what they list and watch the rows.
    std::cout << "one item more changed the items of " << walked.join(u' ').toStdString() << "; no stored list reaches "
              << unreached.join(u' ').toStdString() << '\n';
}

// The windows a press opens (a dialog, a sheet, a file panel, a menu, a popover of its own), met on the
// loop's next turns even while the press waits in the window's own loop: each is handed to `met` once
// and closed after, so a walk that presses every button never waits on one. What a press sets off on
// the program's workers (a card looked up, a folder read) may open a window when it is done.
class OpenedWindows {
public:
    using Met = std::function<void(QWidget* window, const QString& pressed)>;
    explicit OpenedWindows(Met met) : m_met(std::move(met))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    }

    // Lingering, the watch lasts until the workers are idle too (within a bound).
    void press(QAbstractButton* button, const QString& pressed, bool linger = false)
    {
        act(pressed, linger, [button = QPointer(button)] {
            if (button)
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
    }
    // A right click in the middle of a place that has a right-click action of its own.
    void rightClick(QWidget* place, const QString& pressed, bool linger = false)
    {
        act(pressed, linger, [place = QPointer(place)] {
            if (place)
                QTest::mouseClick(place, Qt::RightButton, {}, place->rect().center());
        });
    }
    // A click on a row of a list, as the user picks an item.
    void click(QAbstractItemView* view, const QModelIndex& index, const QString& pressed, bool linger = false)
    {
        act(pressed, linger, [view = QPointer(view), row = index.row()] {
            if (!view || !view->model())
                return;
            // A list in a window that just opened may not be laid out yet: the click waits until the
            // row shows where it is clicked.
            for (int turn = 0; turn < 50 && view && view->model(); ++turn) {
                const QModelIndex at = view->model()->index(row, 0, view->rootIndex());
                view->scrollTo(at);
                const QPoint point = view->visualRect(at).center();
                if (view->viewport()->rect().contains(point) && view->indexAt(point) == at) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
                    return;
                }
                QTest::qWait(20);
            }
        });
    }
    // What the last press or click did, to do again where it opened a window that is gone now.
    std::function<void()> lastAction() const { return m_lastAction; }
    void replay(const std::function<void()>& action, const QString& pressed) { act(pressed, true, action); }
    qint64 sincePress() const { return m_sincePress.elapsed(); }

private:
    void act(const QString& pressed, bool linger, const std::function<void()>& action)
    {
        m_before.clear();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                m_before.append(top);
        }
        m_pressed = pressed;
        m_lastAction = action;
        m_sincePress.start();
        m_timer.start();
        action();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            look();
        }
        if (linger) {
            testing::waitUntil(
                [this] {
                    look();
                    return platform::workerPool().activeThreadCount() == 0;
                },
                kWorkersBoundMs);
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                look();
            }
        }
        m_timer.stop();
    }

    void look()
    {
        if (m_looking)
            return;
        m_looking = true;
        QList<QPointer<QWidget>> tops;
        for (QWidget* top : QApplication::topLevelWidgets())
            tops.append(top);
        for (const QPointer<QWidget>& top : tops) {
            if (!top || !top->isVisible() || m_before.contains(top) || top->windowType() == Qt::ToolTip)
                continue;
            m_before.append(top);
            m_met(top, m_pressed);
            if (!top)
                continue;
            if (auto* dialog = qobject_cast<QDialog*>(top.data()))
                dialog->reject();
            else
                top->close();
        }
        m_looking = false;
    }

    // Workers that read thousands of files or cards may stay busy past what a window needs to open.
    static constexpr int kWorkersBoundMs = 10000;

    Met m_met;
    std::function<void()> m_lastAction;
    QTimer m_timer;
    // Held by guard: a window opened after one went may take its address.
    QList<QPointer<QWidget>> m_before;
    QString m_pressed;
    QElapsedTimer m_sincePress;
    bool m_looking = false;
};

// The places inside `root` that a right click opens something at (the destinations of an issue, the
// files to stage), found by the overlay that gives a view its right-click action, with the key that
// names each: one of a kind (its class and name), as every row of a list carries the same one.
QList<std::pair<QWidget*, QString>> rightClickPlaces(QWidget* root)
{
    QList<std::pair<QWidget*, QString>> places;
    QSet<QString> kinds;
    QList<QWidget*> candidates = root->findChildren<QWidget*>();
    candidates.prepend(root);
    for (QWidget* widget : candidates) {
        if ((widget != root && !widget->isVisibleTo(root))
            || (!widget->findChild<strip::RightClickOverlay*>(QString(), Qt::FindDirectChildrenOnly)
                && !qobject_cast<strip::MenuBarRightClickOverlay*>(widget)))
            continue;
        const QString kind = QStringLiteral("right click %1/%2")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        if (!kinds.contains(kind)) {
            kinds.insert(kind);
            places.append({widget, kind});
        }
    }
    return places;
}

// The rows a window's lists hold, to tell that the walk fed it.
qint64 rowsIn(const QWidget& window)
{
    qint64 rows = 0;
    for (const QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        if (view->model())
            rows += view->model()->rowCount(view->rootIndex());
    }
    return rows;
}

// Waits while a window loads what it lists: a busy indicator shows or the rows of its lists still
// change. False when it has not settled within the freeze bound.
bool loaded(QWidget* window)
{
    QPointer<QWidget> guard = window;
    qint64 lastRows = -1;
    QElapsedTimer unchanged;
    unchanged.start();
    return testing::waitUntil(
        [&] {
            if (!guard)
                return true;
            bool busy = false;
            for (const QProgressBar* bar : guard->findChildren<QProgressBar*>())
                busy = busy || (bar->isVisible() && bar->maximum() == 0);
            const qint64 rows = rowsIn(*guard);
            if (busy || rows != lastRows)
                unchanged.start();
            lastRows = rows;
            return unchanged.elapsed() >= 300;
        },
        int(kFreezeBoundMs));
}

// The name of a window in a failure: its kind, its object name, its title.
QString windowName(const QWidget& window)
{
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(window.metaObject()->className()), window.objectName(), window.windowTitle());
}

// Every picker and sheet the user's data fills, found by pressing every button of every configure page,
// every popover and every full view, and by a right click on each kind of place there that has a
// right-click action of its own (the destinations an issue can move on to open so): each window a press opens (a dialog, a sheet, a file panel, a menu)
// is walked over a few items, then over thousands of stored items, folders, pictures and cards, where
// it must open within the freeze bound, not grow a widget per item, and touch only the rows of the item
// that changed when one more arrives while it is open. Inside each window of ours, every button is
// pressed and the first rows of its lists picked, so the windows those open (the number to call, asked
// after a card is picked) are walked the same way, to a small depth.
TEST_F(ListWalkTest, EveryPickerAndSheetAPressOpensGrowsByRowsNotWidgets)
{
    LoopbackJira jira;
    registerEveryWidget();
    LoopbackJira::signIn(*store);
    store->setUseFocusGroups(true);
    constexpr int kFewRows = 100;
    const int allowed = (kThousands - kFew) / 10;
    const QList<PageWalk> pages = everyPage();
    OneWidgetSource source(*store);

    bool thousands = false;
    int listed = kFew;
    QHash<QString, int> fewWidgets;
    QStringList met;
    QStringList deeper;
    QStringList fed;
    QStringList failures;
    QStringList rightClickOpened;
    bool movedOnOverThousands = false;

    // A window a press inside a met window opens is met too, to a small depth: levels[d] watches what is
    // done inside windows of depth d, the windows a place's own buttons open being of depth 1.
    constexpr int kDeepest = 3;
    // The rows of a list picked inside a window: picking an item may open the next sheet (a card with
    // several numbers asks which one).
    constexpr int kRowsPicked = 3;
    constexpr int kActionsInside = 30;
    std::vector<std::unique_ptr<OpenedWindows>> levels;
    QSet<QString> walkedInside;
    // Each kind of place is right-clicked once a pass: every row of a list, and the configure window's
    // preview of an item, carries the same one.
    QSet<QString> rightClicked;
    std::function<void(QWidget*, const QString&, int)> meet;
    const auto level = [&](int depth) -> OpenedWindows& {
        while (int(levels.size()) <= depth) {
            const int met = int(levels.size()) + 1;
            levels.push_back(std::make_unique<OpenedWindows>(
                [&meet, met](QWidget* window, const QString& pressed) { meet(window, pressed, met); }));
        }
        return *levels[size_t(depth)];
    };
    OpenedWindows& windows = level(0);

    // The next thing to do inside a window not done yet: a press of a button, else a click on one of the
    // first rows of a list of ours.
    using Action = std::function<void(OpenedWindows&, const QString&)>;
    const auto nextAction = [&](QWidget* window, const QSet<QString>& tried, QString& key) -> Action {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            key = testing::objectPath(button) + u'|' + button->text();
            if (button->isVisibleTo(window) && button->isEnabled() && !tried.contains(key))
                return [button](OpenedWindows& watch, const QString& pressed) { watch.press(button, pressed, true); };
        }
        for (const auto& [place, kind] : rightClickPlaces(window)) {
            key = kind;
            if (!tried.contains(key) && !rightClicked.contains(key)) {
                rightClicked.insert(key);
                return
                    [place](OpenedWindows& watch, const QString& pressed) { watch.rightClick(place, pressed, true); };
            }
        }
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            if (!model || !view->isVisibleTo(window) || RowTouches::onFileSystem(model))
                continue;
            const int rows = std::min(model->rowCount(view->rootIndex()), kRowsPicked);
            for (int row = 0; row < rows; ++row) {
                key = testing::objectPath(view) + QStringLiteral("#%1").arg(row);
                if (!tried.contains(key))
                    return [view, row](OpenedWindows& watch, const QString& pressed) {
                        watch.click(view, view->model()->index(row, 0, view->rootIndex()), pressed, true);
                    };
            }
        }
        return {};
    };
    // Does everything inside a window met at `depth`, one action a round; a window an action closed (a
    // pick accepts a sheet) is opened again by what opened it, for the next action.
    std::function<void(QWidget*, const QString&, int, const std::function<void()>&, QSet<QString>&)> actInside;
    actInside = [&](QWidget* opened, const QString& name, int depth, const std::function<void()>& reopen,
                    QSet<QString>& tried) {
        QPointer<QWidget> window = opened;
        const QString kind = windowName(*opened);
        loaded(window);
        while (window && window->isVisible() && tried.size() < kActionsInside) {
            QString key;
            const Action action = nextAction(window, tried, key);
            if (!action)
                return;
            tried.insert(key);
            action(level(depth), name + QStringLiteral(" › ") + key);
            settle();
        }
        if ((window && window->isVisible()) || !reopen || tried.size() >= kActionsInside)
            return;
        // By the time a user presses again, a closed window is gone: its owner makes a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenedWindows again([&](QWidget* reopened, const QString&) {
            if (windowName(*reopened) == kind)
                actInside(reopened, name, depth, reopen, tried);
        });
        again.replay(reopen, name);
    };

    meet = [&](QWidget* opened, const QString& pressed, int depth) {
        // A window may go while the lists change under it: its page made again, its owner gone.
        QPointer<QWidget> window = opened;
        const QString kind = windowName(*window);
        const QString name = pressed + QStringLiteral(" → ") + kind;
        const std::function<void()> reopen = level(depth - 1).lastAction();
        if (const qint64 took = level(depth - 1).sincePress(); took >= kFreezeBoundMs)
            failures << QStringLiteral("%1: opened after %2 ms").arg(name).arg(took);
        if (!loaded(window))
            failures << name + QStringLiteral(": still loading after the freeze bound");
        if (!window)
            return;
        const auto* menu = qobject_cast<const QMenu*>(window);
        const int count = widgetsIn(*window) + (menu ? int(menu->actions().size()) : 0);
        if (pressed.contains(QStringLiteral("› right click")) && !rightClickOpened.contains(name))
            rightClickOpened << name;
        // Filled: the list of ways on runs as long as thousands of rows, every one of them reachable.
        if (thousands && !movedOnOverThousands && window->findChild<QWidget*>(QStringLiteral("jiraTransitionsPopover"))
            && testing::waitUntil([&] { return !window || longestScrolledRun(*window) >= kThousands * 4; },
                                  int(kFreezeBoundMs))
            && window)
            movedOnOverThousands = true;
        if (!thousands) {
            fewWidgets.insert(name, count);
            met << name;
            if (depth > 1)
                deeper << name;
        } else {
            if (const int grown = count - fewWidgets.value(name, 0); grown >= allowed)
                failures << QStringLiteral("%1: %2 widgets over %3 items: a list built as a widget per item")
                                .arg(name)
                                .arg(count)
                                .arg(kThousands);
            if (rowsIn(*window) >= kThousands)
                fed << name;
            // One item more (or one fewer, every second window) in every stored list.
            RowTouches touches(*window);
            QElapsedTimer timer;
            timer.start();
            listed = listed == kThousands ? kThousands + 1 : kThousands;
            fillEveryList(listed);
            settle();
            if (!window)
                return;
            if (!loaded(window) || timer.elapsed() >= kFreezeBoundMs)
                failures << QStringLiteral("%1: followed one item more in %2 ms").arg(name).arg(timer.elapsed());
            if (const QStringList over = touches.over(kFewRows); !over.isEmpty())
                failures << QStringLiteral("%1: one item more touched the rows of %2: a list rebuilt whole")
                                .arg(name, over.join(QStringLiteral(", ")));
        }
        // Each kind of window once a pass. A menu's entries act rather than open, and the toolkit's own
        // choosers (a file panel, a colour chooser) open nothing of ours.
        const QString className = QString::fromLatin1(window->metaObject()->className());
        // A window of one class may hold different content (every popover is a strip popover).
        QStringList parts{className, window->objectName()};
        for (const QWidget* part : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            parts << part->objectName();
        const QString sort = parts.join(u'/');
        const bool ours = className.startsWith(QLatin1String("tessarine::")) || className == QLatin1String("QDialog")
                          || className == QLatin1String("QWidget");
        if (!ours || depth >= kDeepest || walkedInside.contains(sort))
            return;
        walkedInside.insert(sort);
        QSet<QString> tried;
        actInside(window, name, depth, reopen, tried);
    };

    // Every button of a place, one a round; the place is opened again when a press took it away.
    const auto pressEveryButton = [&](const QString& place, const std::function<QWidget*()>& open,
                                      bool rightClicks = true) {
        QSet<QString> tried;
        QPointer<QWidget> root;
        for (int round = 0; round < 500; ++round) {
            if (!root || !root->isVisible()) {
                root = open();
                settle();
                if (!root)
                    return;
            }
            QPointer<QAbstractButton> next;
            QString key;
            for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
                key = testing::objectPath(button) + u'|' + button->text();
                if (button->isVisibleTo(root) && button->isEnabled() && !tried.contains(key)) {
                    next = button;
                    break;
                }
            }
            if (next) {
                tried.insert(key);
                windows.press(next, place + QStringLiteral(" › ") + key);
                settle();
                continue;
            }
            // What a right click opens, once every button was pressed.
            QPointer<QWidget> target;
            if (rightClicks) {
                for (const auto& [widget, kind] : rightClickPlaces(root)) {
                    key = kind;
                    if (!rightClicked.contains(key)) {
                        target = widget;
                        break;
                    }
                }
            }
            if (!target)
                return;
            rightClicked.insert(key);
            windows.rightClick(target, place + QStringLiteral(" › ") + key);
            settle();
        }
    };
    const auto walkEveryPlace = [&] {
        rightClicked.clear();
        for (const PageWalk& walk : pages) {
            QWidget holder;
            holder.setAttribute(Qt::WA_DontShowOnScreen);
            holder.resize(900, 700);
            walk.make(&holder);
            holder.show();
            settle();
            // A page shows items only as previews: their right clicks are met on the strip.
            pressEveryButton(
                walk.name, [&holder]() -> QWidget* { return &holder; }, false);
        }
        for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
            const QString id = widget.id();
            source.id = id;
            {
                ShownStrip strip(source, center, false);
                // An item with buttons of its own opens a popover from each (a picker beside the main one).
                pressEveryButton(id + QStringLiteral(" strip item"),
                                 [&strip, &id]() -> QWidget* { return strip.view->itemForWidgetId(id); });
                closePopovers();
                settle();
                pressEveryButton(id + QStringLiteral(" popover"), [&strip, &id]() -> QWidget* {
                    strip::StripPopover* popover = openPopoverOf(strip, id);
                    return popover && popover->content() ? popover : nullptr;
                });
                closePopovers();
                settle();
            }
            QWidget window;
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.resize(480, 640);
            auto* layout = new QVBoxLayout(&window);
            if (QWidget* view = widget.makeView(&window)) {
                layout->addWidget(view);
                window.show();
                settle();
                pressEveryButton(id + QStringLiteral(" full view"), [&window]() -> QWidget* { return &window; });
            }
            closePopovers();
            settle();
        }
    };

    fillEveryList(kFew);
    fillOutsideLists(home, kFew);
    jira.issues = kFew;
    walkEveryPlace();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    std::cout << "pickers and sheets met: " << met.size() << '\n' << met.join(u'\n').toStdString() << '\n';
    EXPECT_GE(met.size(), 10) << "the walk met the pickers and sheets behind the buttons";
    std::cout << "windows met inside windows: " << deeper.size() << '\n' << deeper.join(u'\n').toStdString() << '\n';
    EXPECT_FALSE(deeper.isEmpty()) << "the walk met the windows a press inside a window opens";

    thousands = true;
    listed = kThousands;
    walkedInside.clear();
    fillEveryList(kThousands);
    fillOutsideLists(home, kThousands);
    jira.issues = kThousands;
    walkEveryPlace();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    std::cout << "fed thousands: " << fed.join(QStringLiteral("; ")).toStdString() << '\n';
    EXPECT_GE(fed.size(), 2) << "the walk fed pickers and sheets thousands of items";
    EXPECT_EQ(jira.mostListed, kThousands) << "the Jira item's popovers were opened over thousands of issues";
    std::cout << "opened by a right click: " << rightClickOpened.size() << '\n'
              << rightClickOpened.join(u'\n').toStdString() << '\n';
    EXPECT_TRUE(movedOnOverThousands && jira.mostTransitions == kThousands)
        << "the popover that moves an issue on was opened over thousands of ways on, and listed them all";
}

// The lists a stored record holds (the actions of one configured application), found in what the
// program stored rather than named: a session's records are stored, every list found inside one is
// given a few items and the program started over them, then thousands and started again. Every page,
// popover and full view must be made within the freeze bound, not grow a widget per item, and one of
// them at least must reach the thousands (a list as long as they are), so a list the program did not
// read cannot pass unseen.
TEST_F(ListWalkTest, EveryListInsideAStoredRecordIsFedThousandsAndGrowsByRowsNotWidgets)
{
    storeASessionsRecords(*defaults, home);
    const QStringList nested = growNestedRecordLists(*defaults, kFew);
    std::cout << "lists inside stored records: " << nested.join(QStringLiteral(", ")).toStdString() << '\n';
    ASSERT_FALSE(nested.isEmpty()) << "the walk found the lists stored records hold";

    const int allowed = (kThousands - kFew) / 10;
    struct Measure {
        int widgets = 0;
        int run = 0;
    };
    QHash<QString, Measure> few;
    QStringList fed;
    QStringList failures;
    QElapsedTimer timer;
    // Every place made once over what is stored: measured over a few, compared over thousands.
    const auto walkEveryPlace = [&](bool thousands) {
        const auto measure = [&](const QString& name, QWidget& place) {
            const Measure now{widgetsIn(place), longestScrolledRun(place)};
            if (timer.elapsed() >= kFreezeBoundMs)
                failures << QStringLiteral("%1: made in %2 ms").arg(name).arg(timer.elapsed());
            if (!thousands) {
                few.insert(name, now);
                return;
            }
            if (now.widgets - few.value(name).widgets >= allowed)
                failures << QStringLiteral("%1: %2 widgets over %3 items: a list built as a widget per item")
                                .arg(name)
                                .arg(now.widgets)
                                .arg(kThousands);
            // Every row is a few points high at the least.
            if (now.run - few.value(name).run >= (kThousands - kFew) * 4)
                fed << name;
        };
        for (const PageWalk& walk : everyPage()) {
            const std::unique_ptr<QWidget> holder = offscreenWindow({900, 700});
            timer.start();
            walk.make(holder.get());
            holder->show();
            settle();
            measure(walk.name, *holder);
        }
        OneWidgetSource source(*store);
        for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
            const QString id = widget.id();
            source.id = id;
            {
                ShownStrip strip(source, center, false);
                timer.start();
                if (strip::StripPopover* popover = openPopoverOf(strip, id); popover && popover->content()) {
                    settle();
                    measure(id + QStringLiteral(" popover"), *popover);
                }
                closePopovers();
                settle();
            }
            const std::unique_ptr<QWidget> window = offscreenWindow({480, 640});
            auto* layout = new QVBoxLayout(window.get());
            timer.start();
            if (QWidget* view = widget.makeView(window.get())) {
                layout->addWidget(view);
                window->show();
                settle();
                measure(id + QStringLiteral(" full view"), *window);
            }
            closePopovers();
            settle();
        }
    };

    restartEveryWidget();
    walkEveryPlace(false);
    growNestedRecordLists(*defaults, kThousands);
    restartEveryWidget();
    walkEveryPlace(true);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    std::cout << "fed thousands inside a stored record: " << fed.join(QStringLiteral("; ")).toStdString() << '\n';
    EXPECT_FALSE(fed.isEmpty()) << "a place listed the thousands a stored record held";
}

} // namespace
} // namespace tessarine::app
