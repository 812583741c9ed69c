#include "strip/BoundedTextInput.h"

#include "platform/work/WorkerPool.h"
#include "strip/KeyedListModel.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using tessarine::strip::BoundedPlainTextEdit;
using tessarine::strip::kLineFieldLimit;
using tessarine::strip::kTextFieldLimit;
using tessarine::strip::TextInputBounds;

namespace {

// What another program holds: 18 MB of text on the clipboard and in the primary selection. Each source
// hands over no more than it was asked for (one unit more, as the desktop's reader does), later, as a
// read on a worker does, and keeps the largest request it saw. A drag's text comes with its drop, read
// within the clipboard's bound (a million units) by OutsideDrops.
struct HugeSources {
    QString text = QString(9 * 1024 * 1024, u'p'); // 18 MB as UTF-16
    qsizetype largestRequest = 0;
    int reads = 0;
    QStringList routes;

    TextInputBounds::Sources sources()
    {
        auto read = [this](const char* route) {
            return [this, route](QObject* context, qsizetype maxUnits, TextInputBounds::TextDone done) {
                ++reads;
                routes.append(QString::fromLatin1(route));
                largestRequest = std::max(largestRequest, maxUnits);
                QMetaObject::invokeMethod(
                    context, [this, maxUnits, done] { done(text.left(maxUnits + 1)); }, Qt::QueuedConnection);
            };
        };
        TextInputBounds::Sources s;
        s.clipboard = read("clipboard");
        s.selection = read("selection");
        s.hasSelection = [] { return true; };
        return s;
    }
};

enum class Route { controlV, shiftInsert, middleClick, contextMenuPaste, dropFromAnotherProgram };

const char* routeName(Route route)
{
    switch (route) {
    case Route::controlV:
        return "Control-V";
    case Route::shiftInsert:
        return "Shift-Insert";
    case Route::middleClick:
        return "middle click";
    case Route::contextMenuPaste:
        return "context menu Paste";
    case Route::dropFromAnotherProgram:
        return "drop from another program";
    }
    return "";
}

struct Field {
    const char* kind;
    std::function<QWidget*()> make;
    // The widget that takes keys (the field itself, or the box around an editor).
    std::function<QWidget*(QWidget*)> keyTarget;
    // The widget under the pointer.
    std::function<QWidget*(QWidget*)> mouseTarget;
    std::function<QString(QWidget*)> text;
    qint64 limit;
    // A spin box takes no drops at all, as in the toolkit.
    bool takesDrops = true;
};

QWidget* itself(QWidget* w)
{
    return w;
}

QWidget* viewportOf(QWidget* w)
{
    return static_cast<QAbstractScrollArea*>(w)->viewport();
}

QWidget* editorOf(QWidget* w)
{
    return w->findChild<QLineEdit*>();
}

QString lineText(QWidget* w)
{
    return static_cast<QLineEdit*>(w)->text();
}

const std::vector<Field>& fields()
{
    static const std::vector<Field> all = {
        {"line field", [] { return new QLineEdit; }, itself, itself, lineText, kLineFieldLimit},
        {"line field with a limit of its own",
         [] {
             auto* line = new QLineEdit;
             line->setMaxLength(10);
             return line;
         },
         itself, itself, lineText, 10},
        {"plain text field", [] { return new QPlainTextEdit; }, itself, viewportOf,
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }, kTextFieldLimit},
        {"rich text field", [] { return new QTextEdit; }, itself, viewportOf,
         [](QWidget* w) { return static_cast<QTextEdit*>(w)->toPlainText(); }, kTextFieldLimit},
        {"note field with a limit of 40",
         [] {
             auto* note = new BoundedPlainTextEdit;
             note->setCharacterLimit([] { return 40; });
             return note;
         },
         itself, viewportOf, [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }, 40},
        {"editable combo box",
         [] {
             auto* combo = new QComboBox;
             combo->setEditable(true);
             return combo;
         },
         itself, editorOf, [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }, kLineFieldLimit},
        {"spin box", [] { return new QSpinBox; }, itself, editorOf,
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->findChild<QLineEdit*>()->text(); }, kLineFieldLimit, false},
    };
    return all;
}

// Sends what the route is made of, as the desktop would deliver it.
void pasteBy(Route route, const Field& field, QWidget* widget, TextInputBounds& bounds)
{
    QWidget* keys = field.keyTarget(widget);
    QWidget* mouse = field.mouseTarget(widget);
    switch (route) {
    case Route::controlV:
        QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
        break;
    case Route::shiftInsert:
        QTest::keyClick(keys, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Route::middleClick:
        QTest::mouseClick(mouse, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
        break;
    case Route::contextMenuPaste: {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), mouse->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(mouse, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened";
        QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        ASSERT_NE(paste, nullptr);
        EXPECT_TRUE(paste->isEnabled());
        paste->trigger();
        menu->close();
        break;
    }
    case Route::dropFromAnotherProgram: {
        // Over the field, the drag shows its types alone; the drop brings what was read, at hand.
        QMimeData offered;
        offered.setText(QString());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &offered, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mouse, &enter);
        QDragMoveEvent move(QPoint(6, 5), Qt::CopyAction | Qt::MoveAction, &offered, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mouse, &move);
        if (field.takesDrops) {
            EXPECT_TRUE(enter.isAccepted()) << "a field refused a drag of text";
            EXPECT_TRUE(move.isAccepted()) << "a field refused a drag of text";
        }
        QMimeData read;
        read.setText(QString(1 << 20, u'p'));
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &read, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mouse, &drop);
        if (!field.takesDrops)
            break;
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "another program's text must never be moved away";
        break;
    }
    }
    (void)bounds;
}

// Every kind of field, by every route: the text is read once, no further than the field's room, and
// the field holds its limit's worth (a spin box's editor takes none of it, its validator refuses).
TEST(TextInputBounds, EveryFieldTakesAtMostItsLimitByEveryRoute)
{
    for (const Route route : {Route::controlV, Route::shiftInsert, Route::middleClick, Route::contextMenuPaste,
                              Route::dropFromAnotherProgram}) {
        for (const Field& field : fields()) {
            SCOPED_TRACE(std::string(field.kind) + " by " + routeName(route));
            HugeSources huge;
            TextInputBounds bounds(huge.sources());
            std::unique_ptr<QWidget> widget(field.make());
            widget->resize(300, 120);
            widget->show();
            field.keyTarget(widget.get())->setFocus();
            qsizetype peak = 0;
            if (auto* line = widget->findChild<QLineEdit*>(); line || qobject_cast<QLineEdit*>(widget.get())) {
                QLineEdit* edit = line ? line : static_cast<QLineEdit*>(widget.get());
                QObject::connect(edit, &QLineEdit::textChanged,
                                 [&](const QString& text) { peak = std::max(peak, text.size()); });
            }
            pasteBy(route, field, widget.get(), bounds);
            const bool isSpinBox = qobject_cast<QSpinBox*>(widget.get()) != nullptr;
            if (!isSpinBox) {
                EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !field.text(widget.get()).isEmpty(); }));
            } else {
                QTest::qWait(50);
            }
            if (route == Route::dropFromAnotherProgram) {
                EXPECT_EQ(huge.reads, 0) << "a drop brings its text; nothing more is read";
                if (!field.takesDrops)
                    continue;
            } else {
                EXPECT_EQ(huge.reads, 1);
                EXPECT_EQ(huge.routes.value(0),
                          route == Route::middleClick ? QStringLiteral("selection") : QStringLiteral("clipboard"));
                EXPECT_LE(huge.largestRequest, field.limit * 32) << "read further than the field can hold";
            }
            const QString text = field.text(widget.get());
            EXPECT_LE(text.size(), field.limit);
            EXPECT_LE(peak, field.limit);
            if (!isSpinBox) {
                EXPECT_EQ(text.size(), field.limit) << "the field should be filled to its limit";
            }
        }
    }
}

// A long text is cut on a worker: a field closed meanwhile is left alone when the cut comes back, and
// one that filled up meanwhile takes only what is left of its room.
TEST(TextInputBounds, ALongPasteCutOnAWorkerHonoursWhatChangedMeanwhile)
{
    HugeSources huge;
    TextInputBounds bounds(huge.sources());
    auto settleWorkers = [] {
        EXPECT_TRUE(tessarine::platform::workerPool().waitForDone(tessarine::testing::kEventBoundMs));
        QCoreApplication::processEvents();
    };

    auto closed = std::make_unique<QPlainTextEdit>();
    closed->show();
    closed->setFocus();
    QTest::keyClick(closed.get(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return huge.reads == 1; }));
    QCoreApplication::processEvents(); // the read is in; the cut is on its way
    closed.reset();
    settleWorkers();

    QPlainTextEdit filling;
    filling.show();
    filling.setFocus();
    QTest::keyClick(&filling, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    filling.setPlainText(QString(kTextFieldLimit - 10, u'k'));
    settleWorkers();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return filling.toPlainText().size() > kTextFieldLimit - 10; }));
    EXPECT_EQ(filling.toPlainText().size(), kTextFieldLimit);
}

// A paste replaces what is selected, and a full field takes nothing more; a field whose owner shows a
// menu of its own keeps it; a read-only field is left to the toolkit (which pastes nothing).
TEST(TextInputBounds, SelectionFullFieldsAndOwnMenus)
{
    HugeSources huge;
    TextInputBounds bounds(huge.sources());
    QLineEdit line;
    line.setMaxLength(10);
    line.setText(QStringLiteral("keep12keep"));
    line.setSelection(4, 2);
    line.show();
    QTest::keyClick(&line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return line.text() != QStringLiteral("keep12keep"); }));
    EXPECT_EQ(line.text(), QStringLiteral("keepppkeep")) << "the selection's room, and no more";
    QTest::keyClick(&line, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(line.text(), QStringLiteral("keepppkeep"));

    QLineEdit custom;
    custom.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy asked(&custom, &QWidget::customContextMenuRequested);
    custom.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), custom.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&custom, &event);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    const int reads = huge.reads;
    QTest::keyClick(&readOnly, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_EQ(huge.reads, reads);
    EXPECT_TRUE(readOnly.text().isEmpty());
}

// A line field left at the toolkit's own limit takes the program's; one with its own keeps it, and so
// does one showing a longer stored value.
TEST(TextInputBounds, LineFieldsTakeTheProgramsLimitWhenShown)
{
    HugeSources huge;
    TextInputBounds bounds(huge.sources());
    QLineEdit plain;
    QLineEdit own;
    own.setMaxLength(200);
    // A stored value longer than the program's limit, shown before the field is: none of it is lost.
    const QString stored(kLineFieldLimit + 100, u's');
    QLineEdit holding(stored);
    plain.ensurePolished();
    own.ensurePolished();
    holding.ensurePolished();
    EXPECT_EQ(plain.maxLength(), kLineFieldLimit);
    EXPECT_EQ(own.maxLength(), 200);
    EXPECT_EQ(holding.text(), stored);
}

// A note field that passes Tab on, in a popover whose only other control (its add button) is disabled
// while the note is empty: Tab typed itself into the note before.
TEST(TextInputBounds, TabInAFieldThatPassesItOnIsNeverTypedIn)
{
    HugeSources huge;
    TextInputBounds bounds(huge.sources());
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "a plain text field" : "a rich text field");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* field = plain ? static_cast<QWidget*>(new QPlainTextEdit(&window)) : new QTextEdit(&window);
        if (plain)
            static_cast<QPlainTextEdit*>(field)->setTabChangesFocus(true);
        else
            static_cast<QTextEdit*>(field)->setTabChangesFocus(true);
        auto* add = new QPushButton(QStringLiteral("Add"), &window);
        add->setEnabled(false);
        layout->addWidget(field);
        layout->addWidget(add);
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, tessarine::testing::kEventBoundMs));
        auto text = [&] {
            return plain ? static_cast<QPlainTextEdit*>(field)->toPlainText()
                         : static_cast<QTextEdit*>(field)->toPlainText();
        };
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(text(), QString()) << "nowhere to go";
        EXPECT_TRUE(field->hasFocus());
        // With somewhere to go, Tab goes there, as before.
        add->setEnabled(true);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_TRUE(add->hasFocus());
        EXPECT_EQ(text(), QString());
    }
}

// --- The list model kept by difference -----------------------------------------------------------

struct Row {
    QString id;
    QString title;
    friend bool operator==(const Row&, const Row&) = default;
};

using RowModel = tessarine::strip::KeyedListModel<Row>;

QList<Row> rows(const QString& spec)
{
    // "a b c" -> rows a, b, c titled as their ids; "a=x" titles a "x".
    QList<Row> result;
    for (const QString& part : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList pair = part.split(u'=');
        result.append({pair.at(0), pair.value(1, pair.at(0))});
    }
    return result;
}

struct ModelSignals {
    explicit ModelSignals(RowModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this] { ++moved; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) { changed += b.row() - a.row() + 1; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    int inserted = 0, removed = 0, moved = 0, changed = 0, resets = 0;
};

// What a new list costs the view: only the rows that differ, with the fewest moves.
TEST(KeyedListModel, ANewListIsAppliedByDifference)
{
    struct Case {
        const char* before;
        const char* after;
        int inserted, removed, moved, changed;
    } cases[] = {
        {"a b c", "a b c", 0, 0, 0, 0},
        {"a b c", "a b=B c", 0, 0, 0, 1},
        {"a b c", "a b c d", 1, 0, 0, 0},
        {"a b c", "x a b c", 1, 0, 0, 0},
        {"a b c", "a c", 0, 1, 0, 0},
        {"a b c d e", "b c d e a", 0, 0, 1, 0},
        {"a b c d e", "e a b c d", 0, 0, 1, 0},
        {"a b c", "c b a", 0, 0, 2, 0},
        {"a b c d", "d x b=B", 1, 2, 1, 1},
        {"a a b", "a b a", 0, 0, 1, 0},
        {"", "a b", 2, 0, 0, 0},
        {"a b", "", 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        RowModel model([](const Row& r) { return r.id; },
                       [](const Row& r, int role) { return role == Qt::DisplayRole ? QVariant(r.title) : QVariant(); });
        model.setItems(rows(QString::fromLatin1(c.before)));
        ModelSignals seen(model);
        model.setItems(rows(QString::fromLatin1(c.after)));
        EXPECT_EQ(model.items(), rows(QString::fromLatin1(c.after)));
        EXPECT_EQ(seen.inserted, c.inserted);
        EXPECT_EQ(seen.removed, c.removed);
        EXPECT_EQ(seen.moved, c.moved);
        EXPECT_EQ(seen.changed, c.changed);
        EXPECT_EQ(seen.resets, 0);
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(model.index(i).data().toString(), model.items().at(i).title);
    }
}

} // namespace
