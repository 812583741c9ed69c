// Every list the user's data fills on a configure page, in a strip item's popover or in a full view,
// found by the walk rather than named: every stored list the widgets declare (and the store's own,
// and the focus groups) is filled with a few items, every page of the catalogue and the Focus Groups
// page is made, every kind's popover is opened from its item and its full view made, then the lists
// grow to thousands of items while they are open, and each is made afresh over thousands. A list
// built as a widget per item grows with the items and is named; a place that takes seconds to make or
// to follow the change is named too. Every window a button of those places opens (a picker, a sheet,
// a file panel, a menu) is walked the same way, over the folders and the address book it lists too. A
// new widget's page, popover, view or picker and a new stored list are walked the day they join.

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
#include "strip/StripPopover.h"
#include "support/ControlsInPlace.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include "platform/contacts/AddressBook.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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
        QWidget holder;
        holder.setAttribute(Qt::WA_DontShowOnScreen);
        holder.resize(900, 700);
        timer.start();
        walk.make(&holder);
        holder.show();
        settle();
        EXPECT_LT(timer.elapsed(), kFreezeBoundMs) << walk.name.toStdString() << ": made over thousands";
        EXPECT_LT(widgetsIn(holder) - fewWidgets.value(walk.name), allowed)
            << walk.name.toStdString() << ": made over " << kThousands << " items with " << widgetsIn(holder)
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

// The windows a press opens (a dialog, a sheet, a file panel, a menu, a popover of its own), met on the
// loop's next turns even while the press waits in the window's own loop: each is handed to `met` once
// and closed after, so a walk that presses every button never waits on one.
class OpenedWindows {
public:
    using Met = std::function<void(QWidget* window, const QString& pressed)>;
    explicit OpenedWindows(Met met) : m_met(std::move(met))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    }

    void press(QAbstractButton* button, const QString& pressed)
    {
        m_before.clear();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                m_before.insert(top);
        }
        m_pressed = pressed;
        m_sincePress.start();
        m_timer.start();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            look();
        }
        m_timer.stop();
    }
    qint64 sincePress() const { return m_sincePress.elapsed(); }

private:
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
            m_before.insert(top);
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

    Met m_met;
    QTimer m_timer;
    QSet<QWidget*> m_before;
    QString m_pressed;
    QElapsedTimer m_sincePress;
    bool m_looking = false;
};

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
// every popover and every full view: each window a press opens (a dialog, a sheet, a file panel, a menu)
// is walked over a few items, then over thousands of stored items, folders, pictures and cards, where
// it must open within the freeze bound, not grow a widget per item, and touch only the rows of the item
// that changed when one more arrives while it is open.
TEST_F(ListWalkTest, EveryPickerAndSheetAPressOpensGrowsByRowsNotWidgets)
{
    registerEveryWidget();
    store->setUseFocusGroups(true);
    constexpr int kFewRows = 100;
    const int allowed = (kThousands - kFew) / 10;
    const QList<PageWalk> pages = everyPage();
    OneWidgetSource source(*store);

    bool thousands = false;
    int listed = kFew;
    QHash<QString, int> fewWidgets;
    QStringList met;
    QStringList fed;
    QStringList failures;
    OpenedWindows windows([&](QWidget* opened, const QString& pressed) {
        // A window may go while the lists change under it: its page made again, its owner gone.
        QPointer<QWidget> window = opened;
        const QString name = pressed + QStringLiteral(" → ") + windowName(*window);
        if (const qint64 took = windows.sincePress(); took >= kFreezeBoundMs)
            failures << QStringLiteral("%1: opened after %2 ms").arg(name).arg(took);
        if (!loaded(window))
            failures << name + QStringLiteral(": still loading after the freeze bound");
        if (!window)
            return;
        const auto* menu = qobject_cast<const QMenu*>(window);
        const int count = widgetsIn(*window) + (menu ? int(menu->actions().size()) : 0);
        if (!thousands) {
            fewWidgets.insert(name, count);
            met << name;
            return;
        }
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
    });

    // Every button of a place, one a round; the place is opened again when a press took it away.
    const auto pressEveryButton = [&](const QString& place, const std::function<QWidget*()>& open) {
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
            if (!next)
                return;
            tried.insert(key);
            windows.press(next, place + QStringLiteral(" › ") + key);
            settle();
        }
    };
    const auto walkEveryPlace = [&] {
        for (const PageWalk& walk : pages) {
            QWidget holder;
            holder.setAttribute(Qt::WA_DontShowOnScreen);
            holder.resize(900, 700);
            walk.make(&holder);
            holder.show();
            settle();
            pressEveryButton(walk.name, [&holder]() -> QWidget* { return &holder; });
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
    walkEveryPlace();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    std::cout << "pickers and sheets met: " << met.size() << '\n' << met.join(u'\n').toStdString() << '\n';
    EXPECT_GE(met.size(), 10) << "the walk met the pickers and sheets behind the buttons";

    thousands = true;
    listed = kThousands;
    fillEveryList(kThousands);
    fillOutsideLists(home, kThousands);
    walkEveryPlace();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    std::cout << "fed thousands: " << fed.join(QStringLiteral("; ")).toStdString() << '\n';
    EXPECT_GE(fed.size(), 2) << "the walk fed pickers and sheets thousands of items";
}

} // namespace
} // namespace tessarine::app
