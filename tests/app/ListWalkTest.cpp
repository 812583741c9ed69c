// Every list the user's data fills on a configure page, in a strip item's popover or in a full view,
// found by the walk rather than named: every stored list the widgets declare (and the store's own,
// and the focus groups) is filled with a few items, every page of the catalogue and the Focus Groups
// page is made, every kind's popover is opened from its item and its full view made, then the lists
// grow to thousands of items while they are open, and each is made afresh over thousands. A list
// built as a widget per item grows with the items and is named; a place that takes seconds to make or
// to follow the change is named too. A new widget's page, popover or view and a new stored list are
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
#include "strip/StripPopover.h"
#include "support/TempHome.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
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

class ListWalkTest : public EveryWidgetTest {
protected:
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

// What one change of the stored lists did to the rows of every item view in a widget tree, found in the
// tree: a list kept in step by difference touches the rows of the items that changed; one rebuilt
// whole touches every row (a reset, a relayout, or all its rows removed and inserted again).
class RowTouches {
public:
    explicit RowTouches(const QWidget& tree)
    {
        for (QAbstractItemView* view : tree.findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            if (!model || m_counts.contains(model))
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

// A page of the walk: its name in a failure, and how it is made.
struct PageWalk {
    QString name;
    std::function<QWidget*(QWidget* parent)> make;
};

TEST_F(ListWalkTest, EveryPagesListsGrowByRowsOfOneViewNotByWidgets)
{
    registerEveryWidget();
    store->setUseFocusGroups(true);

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
    // The whole window, opened on the Focus Groups page.
    pages.append({QStringLiteral("the configure window on Focus Groups"), [this](QWidget* parent) -> QWidget* {
                      auto* view = new configure::SettingsView(*services, {}, parent);
                      view->resize(1100, 800);
                      view->show();
                      if (auto* button = view->findChild<QPushButton*>(QStringLiteral("focusGroupsButton")))
                          button->click();
                      return view;
                  }});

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

} // namespace
} // namespace tessarine::app
