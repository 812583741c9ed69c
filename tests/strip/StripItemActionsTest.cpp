// How the keyboard and screen readers press strip items: the item's controls in order, the press that
// lands where a click would, items as accessible buttons with press and menu actions, controls a view
// paints exposed one by one, and open popovers among the application's windows.
#include "FakeStripDataSource.h"

#include "strip/ElidedLabel.h"
#include "strip/MagnifiableItem.h"
#include "strip/RightClickOverlay.h"
#include "strip/StripItemActions.h"
#include "strip/StripPopover.h"
#include "strip/StripView.h"
#include "strip/SymbolButton.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tessarine::strip;
using tessarine::strip::testing::FakeItemView;
using tessarine::testing::waitUntil;

namespace {

// A view that paints two controls by hand and records where clicks land.
class PaintedView : public QWidget, public PaintedControls {
public:
    // The size is fixed so that both rectangles below always lie inside the view. The tests
    // compare exact pixel positions, which stretching would upset.
    PaintedView() { setFixedSize(80, 26); }
    QSize sizeHint() const override { return {80, 26}; }
    // The rectangles are in the view's own coordinates, and the order matters: a control is later
    // identified by its index here, so Back is 0 and Play is 1.
    QList<PaintedControl> paintedControls() const override
    {
        return {{QStringLiteral("Back"), QRect(4, 3, 20, 20)}, {QStringLiteral("Play"), QRect(30, 3, 20, 20)}};
    }
    QList<QPoint> clicks;

protected:
    // Clicks are recorded on release, in local coordinates. A press without its release leaves no
    // trace here.
    void mouseReleaseEvent(QMouseEvent* event) override { clicks.append(event->position().toPoint()); }
};

// Presses and right presses that reach a widget.
struct Presses : QObject {
    // The filter sees events sent to this widget itself, not to its children. The counter must
    // live as long as the test needs it; Qt drops the filter when the counter is destroyed.
    explicit Presses(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            buttons.append(static_cast<QMouseEvent*>(event)->button());
        // Returning false passes the event on, so the widget still reacts as it would without the
        // counter.
        return false;
    }
    QList<Qt::MouseButton> buttons;
};

// Words painted by hand, as a figure on the strip is.
class PaintedWords : public QWidget, public PaintedText {
public:
    QString words;
    // Reads the member afresh on each call. A test changes the words without any signal or
    // repaint, so whoever asks again must come back here.
    QString paintedText() const override { return words; }
};

// Gives an empty string both for a widget without an interface and for one without a name. An
// expected empty name therefore does not prove that an interface exists.
QString nameOf(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A missing interface or action interface gives an empty list, so a check for an action name fails
// in the ordinary way instead of crashing the test.
QStringList actionNames(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

} // namespace

TEST(StripItemActions, APressLandsWhereAClickWouldAndAnItemOfButtonsPressesItsFirst)
{
    // This comes before the first query because Qt keeps the interface it has made for an object.
    // Tests that rely on it call it themselves, so each can run alone, and repeated calls in one
    // process must do no harm.
    installStripItemAccessibility();
    QWidget row;
    auto* plain = new MagnifiableItem(new FakeItemView(QStringLiteral("calendar"), QSize(40, 26)), false, 6, &row);
    auto* buttons = new QWidget;
    auto* layout = new QHBoxLayout(buttons);
    // Without margins the first button starts at x 0, so its width alone tells where the later
    // collapse cuts the row.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* first = new QPushButton(QStringLiteral("First"), buttons);
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), buttons);
    auto* placeHolder = new QPushButton(QStringLiteral("Place"), buttons);
    auto* second = new QPushButton(QStringLiteral("Second"), buttons);
    // Creation order and left-to-right order are the same here, so the expected order of controls
    // holds under either reading.
    for (QPushButton* b : {first, hidden, placeHolder, second})
        layout->addWidget(b);
    // An explicit hide made before the window is shown survives row.show(), which would otherwise
    // make every child visible.
    hidden->hide();
    // Only keeping its place: it lets clicks through, so there is nothing to press.
    placeHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* made = new MagnifiableItem(buttons, false, 6, &row);
    made->move(60, 0);
    row.resize(400, 30);
    // Qt reports a widget as visible only once its window is shown, so this precedes every
    // question about what can be pressed. The row has no layout, which is why both items are then
    // sized by hand.
    row.show();
    made->resize(made->sizeHint());
    plain->resize(plain->sizeHint());

    auto* view = static_cast<FakeItemView*>(plain->content());
    EXPECT_TRUE(pressStripItem(plain));
    EXPECT_EQ(view->clicks, 1);
    // Installed after the left press has been made, so the list holds nothing but the right press
    // that follows.
    Presses right(view);
    EXPECT_TRUE(pressStripItem(plain, Qt::RightButton));
    EXPECT_EQ(right.buttons, QList<Qt::MouseButton>{Qt::RightButton});

    // Four buttons go in and two come out: the hidden one and the one that lets clicks through are
    // both left out, and the rest keep their order.
    const QList<StripItemControl> controls = stripItemControls(made);
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(controls[0].widget, first);
    EXPECT_EQ(controls[1].widget, second);
    int firstClicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
    // With several controls to choose from, the item's press goes to the first in the list, the
    // same one as controls[0].
    EXPECT_TRUE(pressStripItem(made));
    EXPECT_EQ(firstClicks, 1);

    // Collapsed to its start, the item's later buttons are not there to press.
    made->setCollapsed(first->width() + 2);
    // The collapse width is the first button's plus 2, so that button stays whole while at most a
    // sliver of the next remains. Nothing lays the row out, so the new size hint has to be applied
    // before the controls are asked for again.
    made->resize(made->sizeHint());
    EXPECT_EQ(stripItemControls(made).size(), 1);

    plain->hide();
    EXPECT_FALSE(pressStripItem(plain)) << "a hidden item has nothing to press";
}

TEST(StripItemActions, AScreenReaderSeesAnItemAsAButtonItCanPressAndOpenTheMenuOf)
{
    installStripItemAccessibility();
    QWidget row;
    auto* item = new MagnifiableItem(new FakeItemView(QStringLiteral("weather"), QSize(40, 26)), false, 6, &row);
    item->setAccessibleName(QStringLiteral("Weather"));
    row.show();
    item->resize(item->sizeHint());
    auto* view = static_cast<FakeItemView*>(item->content());
    // The filter sits on the content, not on the item, so it proves that an action taken on the
    // item's interface arrives at the view inside.
    Presses presses(view);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Weather"));
    EXPECT_TRUE(actionNames(iface).contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(actionNames(iface).contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_FALSE(iface->state().focused);
    // No widget is given Qt's keyboard focus here. The same interface must report the change, so
    // the state has to be worked out at each query.
    item->setKeyboardCurrent(true);
    EXPECT_TRUE(iface->state().focused) << "the keyboard's ring is the focus a screen reader follows";

    // The press runs after the screen reader's call has returned.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // An empty list at this point proves that doAction only schedules the press. The wait below
    // then lets it arrive.
    EXPECT_TRUE(presses.buttons.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return presses.buttons.size() == 1; }));
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(waitUntil([&] { return presses.buttons.size() == 2; }));
    // The waits check only the count; this line checks that the press action came as a left press
    // and the menu action as a right one.
    EXPECT_EQ(presses.buttons, (QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton}));
}

TEST(StripItemActions, AButtonWhoseRightPressOpensSomethingOffersItToScreenReadersAsItsMenu)
{
    installStripItemAccessibility();
    // The flags vary two things: whether the overlay is given a left action, and whether the
    // button's interface already exists when the overlay is added.
    const struct {
        const char* what;
        bool leftAction;
        bool askedBeforeTheOverlay;
    } cases[] = {
        {"a button whose press is its own click", false, false},
        {"a button whose press the overlay runs", true, false},
        {"a button a screen reader met before it had a right-click action", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Stage All"), &window);
        int clicked = 0;
        int left = 0;
        int right = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
        // The query alone makes Qt create and keep an interface for the button. The menu action
        // must still turn up afterwards, although the overlay came later.
        if (c.askedBeforeTheOverlay) {
            ASSERT_NE(QAccessible::queryAccessibleInterface(button), nullptr);
        }
        // An empty function as the third argument means that the overlay has no left action, and
        // the press must then reach the button's own click.
        overlayRightClickHandler(
            button, [&] { ++right; }, c.leftAction ? std::function<void()>([&] { ++left; }) : nullptr);
        window.show();

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Stage All"));
        ASSERT_TRUE(actionNames(iface).contains(QAccessibleActionInterface::showMenuAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        ASSERT_TRUE(waitUntil([&] { return right == 1; }));
        // Checked once the right action has arrived. The sum catches a stray press by either
        // route, through the overlay or through the button.
        EXPECT_EQ(left + clicked, 0) << "the menu action pressed the button too";

        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The wait accepts either route, and the next line then insists on the right one. A press
        // that took the wrong route would pass here and fail there.
        ASSERT_TRUE(waitUntil([&] { return left + clicked == 1; }));
        EXPECT_EQ(c.leftAction ? left : clicked, 1) << "the press missed the button's own action";
        EXPECT_EQ(right, 1);
    }
}

TEST(StripItemActions, ControlsAViewPaintsAreButtonsOfTheirOwnForScreenReadersAndTheKeyboard)
{
    installStripItemAccessibility();
    QWidget row;
    auto* view = new PaintedView;
    auto* item = new MagnifiableItem(view, false, 6, &row);
    row.show();
    item->resize(item->sizeHint());

    const QList<StripItemControl> controls = stripItemControls(item);
    ASSERT_EQ(controls.size(), 2);
    // The number is the control's index in paintedControls(), so 1 stands for Play.
    EXPECT_EQ(controls[1].painted, 1);
    // This call clicks at once, so the position can be checked on the next line. The accessible
    // action further down needs a wait.
    pressStripItemControl(controls[1]);
    // QRect's centre rounds down: x runs from 30 to 49 and y from 3 to 22, which gives the point
    // (39, 12).
    EXPECT_EQ(view->clicks, QList<QPoint>{QRect(30, 3, 20, 20).center()});

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(iface, nullptr);
    // The view has no child widgets, so both children must be interfaces made for the painted
    // controls.
    ASSERT_EQ(iface->childCount(), 2);
    QAccessibleInterface* back = iface->child(0);
    QAccessibleInterface* play = iface->child(1);
    ASSERT_TRUE(back && play);
    EXPECT_EQ(back->text(QAccessible::Name), QStringLiteral("Back"));
    EXPECT_EQ(play->text(QAccessible::Name), QStringLiteral("Play"));
    EXPECT_EQ(play->role(), QAccessible::Button);
    EXPECT_EQ(play->parent(), iface);
    EXPECT_EQ(iface->indexOfChild(play), 1);
    // The accessible rectangle is in screen coordinates. The 21 by 21 size less one at the right
    // and bottom is 20 by 20, the size that was painted.
    EXPECT_EQ(play->rect(), QRect(view->mapToGlobal(QPoint(30, 3)), QSize(21, 21)).adjusted(0, 0, -1, -1));
    EXPECT_EQ(iface->childAt(play->rect().center().x(), play->rect().center().y()), play);
    // The same interface is kept, so a screen reader's id for the control stays good.
    EXPECT_EQ(iface->child(1), play);

    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The count is 2 because the direct press above already left one click in the list.
    ASSERT_TRUE(waitUntil([&] { return view->clicks.size() == 2; }));
    EXPECT_EQ(view->clicks.last(), QRect(30, 3, 20, 20).center());

    // The view goes, and its controls with it.
    const QAccessible::Id id = QAccessible::uniqueId(play);
    // Deleting the item deletes the view it holds. From here on play and iface dangle, so only the
    // id saved beforehand may be used to ask whether the control is gone.
    delete item;
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

TEST(StripItemActions, AnOpenPopoverIsAmongTheApplicationsWindows)
{
    installStripItemAccessibility();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    // Other windows may already exist in the process, so the test counts from this baseline. The
    // popover is expected as the last child, at index before.
    const int before = application->childCount();
    auto* content = new QPushButton(QStringLiteral("Inside"));
    auto* popover = new StripPopover(content, QSize(200, 100), true, QRect(100, 0, 40, 30));
    popover->present();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    ASSERT_EQ(application->childCount(), before + 1);
    QAccessibleInterface* window = application->child(before);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->object(), popover);
    EXPECT_EQ(application->indexOfChild(window), before);
    popover->close();
    // The window may leave the list some time after close() returns, hence the wait instead of a
    // direct check.
    EXPECT_TRUE(waitUntil([&] { return application->childCount() == before; }));
}

TEST(StripItemActions, AScreenReaderHearsACutShortTitleWhole)
{
    const QString title = QStringLiteral("Quarterly planning review with the whole design team and guests");
    ElidedLabel label(title, 1);
    label.resize(120, 20);
    label.show();
    // This is the precondition of the whole test: unless the title really is cut at 120 pixels,
    // hearing it whole would prove nothing.
    ASSERT_TRUE(label.shownText().endsWith(QChar(0x2026))) << label.shownText().toStdString();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), title);
    // The interface obtained earlier is asked again, so the name must follow the label's text and
    // not be a copy taken at the first query.
    label.setFullText(QStringLiteral("Stand-up"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Stand-up"));
}

TEST(StripItemActions, WhatShowsNoWordsOfItsOwnIsNamedByItsToolTip)
{
    installStripItemAccessibility();
    QWidget window;
    auto* symbol = new SymbolButton(QStringLiteral("eye.slash"), 16, &window);
    auto* picture = new QWidget(&window);
    auto* richTip = new QWidget(&window);
    auto* worded = new QPushButton(QStringLiteral("Send"), &window);
    auto* label = new QLabel(QStringLiteral("Inbox"), &window);
    auto* chosen = new QWidget(&window);
    chosen->setAccessibleName(QStringLiteral("Folder"));
    // For each row, tip is what the widget is given and heard is the name expected. The first
    // three have no words of their own and take the tip; the last three already have a name, which
    // the tip must not replace.
    const struct {
        const char* what;
        QWidget* widget;
        QString tip;
        QString heard;
    } cases[] = {
        {"a symbol's button", symbol, QStringLiteral("Hide Desktop Clutter"), QStringLiteral("Hide Desktop Clutter")},
        {"a picture", picture, QStringLiteral("Documents"), QStringLiteral("Documents")},
        {"a rich-text tip", richTip, QStringLiteral("<qt>Move <b>forward</b></qt>"), QStringLiteral("Move forward")},
        {"a button with words", worded, QStringLiteral("Sends the form"), QStringLiteral("Send")},
        {"a label", label, QStringLiteral("Three unread"), QStringLiteral("Inbox")},
        {"a name the caller chose", chosen, QStringLiteral("Opens it"), QStringLiteral("Folder")},
    };
    EXPECT_EQ(nameOf(symbol), QStringLiteral("Eye off")) << "before a tip, the symbol's action";
    // Clearing a tip that was never set is a case of its own: the empty string must not be taken
    // over as the name.
    symbol->setToolTip(QString());
    EXPECT_EQ(nameOf(symbol), QStringLiteral("Eye off")) << "an empty tip took the symbol's name away";
    for (const auto& c : cases) {
        c.widget->setToolTip(c.tip);
        EXPECT_EQ(nameOf(c.widget), c.heard) << c.what;
    }
    // A name taken from a tip follows the tip, and outlives a change of symbol.
    symbol->setToolTip(QStringLiteral("Show Desktop Clutter"));
    symbol->setSymbol(QStringLiteral("eye"));
    EXPECT_EQ(nameOf(symbol), QStringLiteral("Show Desktop Clutter"));
    // Its tip emptied, it is heard by its symbol again, and a tip-named picture by nothing.
    symbol->setToolTip(QString());
    // A fresh button with the same symbol supplies the expected name. The check after it is needed
    // because two empty names would be equal as well.
    SymbolButton eye(QStringLiteral("eye"), 16);
    EXPECT_EQ(nameOf(symbol), nameOf(&eye));
    EXPECT_FALSE(nameOf(symbol).isEmpty());
    // The picture has no other source for a name, so the one taken from its tip must be dropped
    // with the tip.
    picture->setToolTip(QString());
    EXPECT_EQ(nameOf(picture), QString());
}

TEST(StripItemActions, CheckableButtonsOfAnExclusiveGroupAreHeardAsOneChoice)
{
    installStripItemAccessibility();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // A QButtonGroup is exclusive unless told otherwise, so only the second group needs a setting.
    QButtonGroup exclusive;
    QButtonGroup several;
    several.setExclusive(false);
    QList<QPushButton*> choices;
    QList<QPushButton*> toggles;
    // Choices and toggles alternate under one parent and in one layout. The difference in role can
    // therefore come only from the group a button belongs to, not from its parent or place.
    for (int i = 0; i < 3; ++i) {
        auto* choice = new QPushButton(QStringLiteral("Choice %1").arg(i), &window);
        choice->setCheckable(true);
        exclusive.addButton(choice);
        choices.append(choice);
        auto* toggle = new QPushButton(QStringLiteral("Toggle %1").arg(i), &window);
        toggle->setCheckable(true);
        several.addButton(toggle);
        toggles.append(toggle);
        layout->addWidget(choice);
        layout->addWidget(toggle);
    }
    choices[0]->setChecked(true);
    window.show();
    for (QPushButton* choice : choices)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(choice)->role(), QAccessible::RadioButton)
            << choice->text().toStdString();
    for (QPushButton* toggle : toggles)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->role(), QAccessible::CheckBox)
            << toggle->text().toStdString();
    // Still the group's: the chosen one stays chosen when clicked again, another takes the choice over.
    choices[0]->click();
    // In an exclusive group a click on the checked button does not uncheck it, which a lone
    // checkable button would allow.
    EXPECT_TRUE(choices[0]->isChecked());
    choices[2]->click();
    EXPECT_FALSE(choices[0]->isChecked());
    EXPECT_TRUE(choices[2]->isChecked());
}

TEST(StripItemActions, PaintedWordsAreHeardAsTextAsTheyChange)
{
    installStripItemAccessibility();
    PaintedWords figure;
    figure.words = QStringLiteral("CPU 12%");
    figure.resize(60, 20);
    figure.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&figure);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("CPU 12%"));
    // Nothing tells the widget or its interface of this change, so the name must be read from
    // paintedText() at each query.
    figure.words = QStringLiteral("CPU 7%");
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("CPU 7%"));
}

TEST(StripItemActions, AWidgetShownInsideAGraphicsSceneIsNoWindowOfTheApplication)
{
    installStripItemAccessibility();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    QGraphicsScene scene;
    auto* row = new QWidget;
    row->resize(200, 30);
    // Made a window first, as the strip's row is before it is turned.
    row->show();
    scene.addWidget(row);
    // Embedding must have worked, or the loop below would be checking an ordinary window.
    ASSERT_TRUE(row->graphicsProxyWidget());
    // The list is searched from end to end instead of by count, since other windows may be
    // present. A null child is tolerated and counts as not being the row.
    for (int i = 0; i < application->childCount(); ++i) {
        QAccessibleInterface* window = application->child(i);
        EXPECT_NE(window ? window->object() : nullptr, row) << "window " << i;
    }
}
