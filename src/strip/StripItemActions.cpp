#include "strip/StripItemActions.h"

#include "strip/MagnifiableItem.h"
#include "strip/RightClickOverlay.h"
#include "strip/StripBody.h"
#include "strip/StripPopover.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessarine::strip {

PaintedControls::~PaintedControls() = default;
PaintedText::~PaintedText() = default;

void clickAt(QWidget* widget, QPoint point, Qt::MouseButton button)
{
    if (!widget)
        return;
    QWidget* target = widget->childAt(point);
    if (!target)
        target = widget;
    const QPoint local = target->mapFrom(widget, point);
    const QPoint global = globalPointOf(target, local);
    const QPointer<QWidget> guard(target);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(global), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The press may have taken the view away (a rebuilt strip); a release then has nowhere to go.
    if (!guard)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

QList<StripItemControl> stripItemControls(QWidget* item)
{
    QList<StripItemControl> controls;
    if (!item)
        return controls;
    for (QWidget* child : item->findChildren<QWidget*>()) {
        // Hidden, disabled, or only keeping a place (it lets clicks through): nothing to press.
        if (!child->isVisibleTo(item) || !child->isEnabled() || child->width() <= 0
            || child->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            // A button inside a button is part of it.
            bool nested = false;
            for (QWidget* up = child->parentWidget(); up && up != item; up = up->parentWidget())
                nested = nested || qobject_cast<QAbstractButton*>(up);
            if (!nested)
                controls.append({button, -1, button->rect()});
        }
        if (const auto* painted = dynamic_cast<const PaintedControls*>(child)) {
            const QList<PaintedControl> drawn = painted->paintedControls();
            for (int i = 0; i < drawn.size(); ++i)
                controls.append({child, i, drawn[i].rect});
        }
    }
    // A collapsed or cut-short item shows only its start; what lies beyond is not there to press.
    controls.removeIf(
        [item](const StripItemControl& c) { return c.widget->mapTo(item, c.rect.topLeft()).x() >= item->width(); });
    // Along the item, as the eye reads it.
    std::stable_sort(controls.begin(), controls.end(), [item](const StripItemControl& a, const StripItemControl& b) {
        return a.widget->mapTo(item, a.rect.topLeft()).x() < b.widget->mapTo(item, b.rect.topLeft()).x();
    });
    return controls;
}

void pressStripItemControl(const StripItemControl& control)
{
    if (!control.widget)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(control.widget); button && control.painted < 0) {
        button->click();
        return;
    }
    clickAt(control.widget, control.rect.center());
}

bool pressStripItem(QWidget* item, Qt::MouseButton button)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    if (auto* pushed = qobject_cast<QAbstractButton*>(item); pushed && button == Qt::LeftButton) {
        pushed->click();
        return true;
    }
    if (button == Qt::LeftButton) {
        const QList<StripItemControl> controls = stripItemControls(item);
        if (!controls.isEmpty()) {
            pressStripItemControl(controls.first());
            return true;
        }
    }
    // Half the item's height in from its start: inside the icon, or the first letters, of every item.
    const int x = std::min(item->height() / 2, item->width() / 2);
    clickAt(item, QPoint(x, item->height() / 2), button);
    return true;
}

namespace {

// The view that shows the row of a vertical strip turned a quarter turn, for a widget inside that
// row; null for a widget elsewhere.
QGraphicsView* turnedRowView(const QWidget* widget)
{
    const QGraphicsProxyWidget* proxy = widget ? widget->window()->graphicsProxyWidget() : nullptr;
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return nullptr;
    return proxy->scene()->views().first();
}

// The strip's window as the screen shows it, also for a widget inside a turned row.
QWindow* stripWindowOf(const QWidget* widget)
{
    if (const QGraphicsView* view = turnedRowView(widget))
        return view->window()->windowHandle();
    return widget->window()->windowHandle();
}

// A strip item: a button, whatever its view draws.
class StripItemAccessible : public QAccessibleWidget {
public:
    explicit StripItemAccessible(QWidget* item) : QAccessibleWidget(item, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& action) override
    {
        // Run after the screen reader's call returns: the press may open a popover that grabs input.
        const QPointer<QWidget> item(widget());
        const Qt::MouseButton button = action == showMenuAction() ? Qt::RightButton : Qt::LeftButton;
        if (action == pressAction() || action == showMenuAction())
            QMetaObject::invokeMethod(
                widget(), [item, button] { pressStripItem(item, button); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // Where the item shows, also in the turned row of a vertical strip, where the toolkit would turn
    // only its corner.
    QRect rect() const override { return widget()->isVisible() ? globalRectOf(widget()) : QRect(); }
    QWindow* window() const override { return stripWindowOf(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        // An item waiting behind the overflow item is parked outside the row, still shown to the toolkit.
        const QWidget* item = widget();
        if (item->parentWidget() && !item->parentWidget()->rect().intersects(item->geometry())) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (auto* item = qobject_cast<MagnifiableItem*>(widget()); item && item->isKeyboardCurrent())
            state.focused = true;
        return state;
    }
};

class PaintedControlsAccessible;

// One control a view paints by hand.
class PaintedControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedControlAccessible(QWidget* view, int index) : m_view(view), m_index(index) {}

    bool isValid() const override { return m_view && m_index < controls().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? stripWindowOf(m_view) : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return {};
        const QList<PaintedControl> all = controls();
        return m_index < all.size() ? all[m_index].name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QList<PaintedControl> all = controls();
        if (!m_view || m_index >= all.size())
            return {};
        const QRect r = all[m_index].rect;
        return QRect(globalPointOf(m_view, r.topLeft()), globalPointOf(m_view, r.bottomRight())).normalized();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_view || !m_view->isVisible())
            state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        const QList<PaintedControl> all = controls();
        if (action != pressAction() || !m_view || m_index >= all.size())
            return;
        const QPointer<QWidget> view(m_view);
        const QPoint middle = all[m_index].rect.center();
        QMetaObject::invokeMethod(
            m_view, [view, middle] { clickAt(view, middle); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QList<PaintedControl> controls() const
    {
        const auto* painted = dynamic_cast<const PaintedControls*>(m_view.data());
        return painted ? painted->paintedControls() : QList<PaintedControl>();
    }

    QPointer<QWidget> m_view;
    int m_index;
};

// A view with painted controls: its child widgets, then one child per painted control.
class PaintedControlsAccessible : public QAccessibleWidget {
public:
    explicit PaintedControlsAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::Grouping) {}
    ~PaintedControlsAccessible() override
    {
        for (PaintedControlAccessible* control : m_controls) {
            if (const QAccessible::Id id = QAccessible::uniqueId(control))
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(controls().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        return controlAccessible(index - widgets);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int painted = int(m_controls.size());
        for (int i = 0; i < painted; ++i) {
            if (m_controls[i] == child)
                return QAccessibleWidget::childCount() + i;
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int count = int(controls().size());
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* control = controlAccessible(i);
            if (control && control->rect().contains(x, y))
                return control;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    QList<PaintedControl> controls() const
    {
        const auto* painted = dynamic_cast<const PaintedControls*>(widget());
        return painted ? painted->paintedControls() : QList<PaintedControl>();
    }
    QAccessibleInterface* controlAccessible(int index) const
    {
        if (index < 0 || index >= controls().size())
            return nullptr;
        // Made once per slot and kept while the view lives: a screen reader holds on to their ids.
        while (int(m_controls.size()) <= index) {
            auto* control = new PaintedControlAccessible(widget(), int(m_controls.size()));
            QAccessible::registerAccessibleInterface(control);
            m_controls.push_back(control);
        }
        return m_controls[index];
    }

    mutable std::vector<PaintedControlAccessible*> m_controls;
};

// A view that paints words: text, as a label's would be.
class PaintedTextAccessible : public QAccessibleWidget {
public:
    explicit PaintedTextAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    // Also where it shows in the turned row of a vertical strip.
    QRect rect() const override { return widget()->isVisible() ? globalRectOf(widget()) : QRect(); }
    QWindow* window() const override { return stripWindowOf(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        QString words = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && words.isEmpty())
            if (const auto* painted = dynamic_cast<const PaintedText*>(widget()))
                words = painted->paintedText().simplified();
        return words;
    }
};

// The view that turns a vertical strip's row: the row is a window of its own to the toolkit, shown
// inside the view's scene, so a screen reader would not find it (nor its items) under the strip.
class TurnedRowViewAccessible : public QAccessibleWidget {
public:
    explicit TurnedRowViewAccessible(QGraphicsView* view) : QAccessibleWidget(view, QAccessible::Pane) {}

    // It takes the keys for the row it shows, so a screen reader can land on it: it is the strip.
    QString text(QAccessible::Text kind) const override
    {
        QString words = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && words.isEmpty())
            words = widget()->window()->windowTitle();
        return words;
    }

    // The row alone: the view's own widgets are its viewport, where the row shows, and scroll bars it
    // never shows; a screen reader would stop on an empty part the size of the strip.
    int childCount() const override { return row() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && row() ? QAccessible::queryAccessibleInterface(row()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && row() && child->object() == row() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* turned = row() ? QAccessible::queryAccessibleInterface(row()) : nullptr;
        return turned && turned->rect().contains(x, y) ? turned : nullptr;
    }

private:
    QWidget* row() const
    {
        const auto* view = static_cast<const QGraphicsView*>(widget());
        for (QGraphicsItem* item : view->scene() ? view->scene()->items() : QList<QGraphicsItem*>()) {
            if (item->isWidget()) {
                if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item); proxy && proxy->widget())
                    return proxy->widget();
            }
        }
        return nullptr;
    }
};

// A widget inside the turned row of a vertical strip. The toolkit would place it by its turned corner
// with its unturned size, beside the strip; this reports where it shows. The row itself is the view's
// child rather than a window; buttons and words keep their names and their press.
class TurnedWidgetAccessible : public QAccessibleWidget {
public:
    explicit TurnedWidgetAccessible(QWidget* widget) : QAccessibleWidget(widget, roleOf(widget)) {}

    QRect rect() const override { return widget()->isVisible() ? globalRectOf(widget()) : QRect(); }
    QWindow* window() const override { return stripWindowOf(widget()); }
    QAccessibleInterface* parent() const override
    {
        if (widget()->isWindow())
            if (QGraphicsView* view = turnedRowView(widget()))
                return QAccessible::queryAccessibleInterface(view);
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text kind) const override
    {
        QString words = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && words.isEmpty()) {
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                words = button->text().remove(u'&');
            else if (const auto* label = qobject_cast<const QLabel*>(widget()); label && label->pixmap().isNull())
                words = label->text();
        }
        // The row is a window to the toolkit: its title is not its name.
        if (kind == QAccessible::Name && widget()->isWindow() && words == widget()->windowTitle())
            return widget()->accessibleName();
        return words;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && button->isCheckable()) {
            state.checkable = true;
            state.checked = button->isChecked();
        }
        return state;
    }
    // A switch is heard as one, on or off, as the toolkit's own button says on a horizontal strip.
    QAccessible::Role role() const override
    {
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && button->isCheckable())
            return button->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessibleWidget::role();
    }
    QStringList actionNames() const override
    {
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
            return {button->isCheckable() ? toggleAction() : pressAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (!button || (action != pressAction() && action != toggleAction()))
            return QAccessibleWidget::doAction(action);
        // After the screen reader's call returns: the press may open a popover that grabs input.
        const QPointer<QAbstractButton> pressed(button);
        QMetaObject::invokeMethod(
            button,
            [pressed] {
                if (pressed)
                    pressed->click();
            },
            Qt::QueuedConnection);
    }

    // The widgets this stands in for: buttons, words and plain containers. The toolkit's other
    // controls keep their own, fuller interfaces.
    static bool standsInFor(const QWidget* widget)
    {
        static const char* const kOwnInterfaces[] = {"QAbstractSlider",     "QAbstractSpinBox", "QLineEdit",
                                                     "QAbstractScrollArea", "QComboBox",        "QProgressBar"};
        for (const char* name : kOwnInterfaces) {
            if (widget->inherits(name))
                return false;
        }
        return true;
    }

private:
    static QAccessible::Role roleOf(const QWidget* widget)
    {
        if (widget->inherits("QCheckBox"))
            return QAccessible::CheckBox;
        if (widget->inherits("QRadioButton"))
            return QAccessible::RadioButton;
        if (widget->inherits("QAbstractButton"))
            return QAccessible::Button;
        if (widget->inherits("QLabel"))
            return QAccessible::StaticText;
        return widget->isWindow() ? QAccessible::Pane : QAccessible::Client;
    }
};

// A button whose right press opens something of its own (a popover of choices beside its action): a
// screen reader has no right button, so it gets that as the button's menu action. Its press is a left
// click where a pointer's would land, since such a button may take its action from the press itself.
class RightClickButtonAccessible : public QAccessibleWidget {
public:
    explicit RightClickButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    static bool standsInFor(const QWidget* widget)
    {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        return button && !button->isCheckable()
               && widget->findChild<RightClickOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    }

    QString text(QAccessible::Text kind) const override
    {
        QString words = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && words.isEmpty())
            words = static_cast<const QAbstractButton*>(widget())->text().remove(u'&');
        return words;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction() && action != showMenuAction())
            return QAccessibleWidget::doAction(action);
        // After the screen reader's call returns: what opens may grab input.
        const QPointer<QWidget> button(widget());
        const Qt::MouseButton which = action == showMenuAction() ? Qt::RightButton : Qt::LeftButton;
        QMetaObject::invokeMethod(
            widget(),
            [button, which] {
                if (button)
                    clickAt(button, button->rect().center(), which);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// What marks a widget set decorative (setDecorative).
constexpr char kDecorative[] = "tessarineDecorative";

// Whether a screen reader passes over the widget now: it says nothing and the keys do not stop on it,
// and it was set decorative or is a scroll area's empty viewport (a text field's page: the field
// itself is heard, with its words).
bool isDecorative(const QWidget* widget)
{
    if (!widget->accessibleName().isEmpty() || !widget->accessibleDescription().isEmpty()
        || !widget->toolTip().isEmpty())
        return false;
    if (widget->property(kDecorative).toBool())
        return !(widget->focusPolicy() & Qt::TabFocus);
    return widget->objectName() == QLatin1String("qt_scrollarea_viewport")
           && widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

// A widget a screen reader passes over while it is decorative: still in the tree (its parent counts
// it), never shown to the reader.
class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, qobject_cast<QLabel*>(widget) ? QAccessible::Graphic : QAccessible::Client)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (isDecorative(widget())) {
            state.invisible = true;
            state.focusable = false;
        }
        return state;
    }
};

// An interface made before the widget was marked, or before a viewport had its name (the widget was
// announced as it was built), is made again as the factory makes it now.
void remakeAsDecorative(QWidget* widget)
{
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<DecorativeAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// The application as a screen reader browses it: the toolkit leaves popup windows out of its windows,
// so a strip popover could be heard only through its focused control; here its windows include the
// popovers that show. A vertical strip's turned row is a window only to the toolkit: it is heard inside
// the strip, not as a second, nameless window of the program.
class ApplicationWithPopoversAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QObject*> all = windows();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    QList<QObject*> windows() const
    {
        QList<QObject*> all;
        const int count = QAccessibleApplication::childCount();
        for (int i = 0; i < count; ++i) {
            const QAccessibleInterface* window = QAccessibleApplication::child(i);
            QObject* object = window ? window->object() : nullptr;
            if (!object)
                continue;
            if (object->isWidgetType() && static_cast<QWidget*>(object)->graphicsProxyWidget())
                continue;
            all.append(object);
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::Popup && window->isVisible() && qobject_cast<StripPopover*>(window))
                all.append(window);
        }
        return all;
    }
};

QAccessibleInterface* stripAccessibleFactory(const QString& className, QObject* object)
{
    if (object && object == qApp && className == QLatin1String("QApplication"))
        return new ApplicationWithPopoversAccessible;
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(MagnifiableItem::staticMetaObject.className()))
        return new StripItemAccessible(widget);
    // Asked once per class up the chain; the view's own class is the first.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (widget->property(kDecorative).toBool()
        || (widget->objectName() == QLatin1String("qt_scrollarea_viewport") && className == QLatin1String("QWidget")))
        return new DecorativeAccessible(widget);
    if (dynamic_cast<PaintedControls*>(object))
        return new PaintedControlsAccessible(widget);
    if (dynamic_cast<PaintedText*>(object))
        return new PaintedTextAccessible(widget);
    if (auto* view = qobject_cast<QGraphicsView*>(object); view && view->objectName() == kTurnedRowViewName)
        return new TurnedRowViewAccessible(view);
    // The row is a window of its own while turned and a child of the strip otherwise; its interface,
    // made in either state (the move into the turning view asks for it), follows it.
    if (qobject_cast<StripBody*>(widget)
        || (turnedRowView(widget) && !qobject_cast<MagnifiableItem*>(widget)
            && TurnedWidgetAccessible::standsInFor(widget)))
        return new TurnedWidgetAccessible(widget);
    if (RightClickButtonAccessible::standsInFor(widget))
        return new RightClickButtonAccessible(static_cast<QAbstractButton*>(widget));
    return nullptr;
}

} // namespace

// The interfaces of `root` and what it holds, made again where they were made for the other side of
// a turn: a widget's interface is made once, often as it is built, before its item joins the turned
// row of a vertical strip (or after it left it), and would place it as it was.
void remakeTurnedInterfaces(QWidget* root)
{
    if (!root)
        return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (qobject_cast<MagnifiableItem*>(widget) || qobject_cast<StripBody*>(widget)
            || dynamic_cast<PaintedControls*>(widget) || dynamic_cast<PaintedText*>(widget)
            || widget->property(kDecorative).toBool() || !TurnedWidgetAccessible::standsInFor(widget))
            continue;
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made && bool(dynamic_cast<TurnedWidgetAccessible*>(made)) != bool(turnedRowView(widget)))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

namespace {

// Words a screen reader needs that the toolkit leaves out, for every widget of the program as it comes:
// what shows only a picture is named by the tool tip sighted users read; a checkable button that is
// one of an exclusive group is heard as one choice of several (the toolkit says so only for buttons
// exclusive by themselves, which changes nothing for a button in a group).
class AccessibleWordsFilter : public QObject {
public:
    using QObject::QObject;

    // Widgets made before the filter was in place.
    static void nameExisting()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!widget->toolTip().isEmpty())
                nameFromToolTip(widget);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType())
            nameFromToolTip(static_cast<QWidget*>(watched));
        else if (event->type() == QEvent::ParentChange && watched->isWidgetType()
                 && turnedRowView(static_cast<QWidget*>(watched)))
            remakeTurnedInterfaces(static_cast<QWidget*>(watched));
        else if (event->type() == QEvent::Show) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                hearAsChoice(button);
            else if (watched->objectName() == QLatin1String("qt_scrollarea_viewport"))
                remakeAsDecorative(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    static void nameFromToolTip(QWidget* widget)
    {
        const QString given = widget->property(kDerivedAccessibleName).toString();
        if (!widget->accessibleName().isEmpty() && widget->accessibleName() != given)
            return;
        QString tip = widget->toolTip();
        if (Qt::mightBeRichText(tip))
            tip = QTextDocumentFragment::fromHtml(tip).toPlainText();
        tip = tip.simplified();
        if (widget->accessibleName().isEmpty() && !tip.isEmpty()) {
            // Words the widget shows itself (a button's or a label's text) name it already.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            if (accessible && !accessible->text(QAccessible::Name).trimmed().isEmpty())
                return;
        }
        if (tip.isEmpty() && given.isEmpty())
            return;
        // A tip taken away leaves the name the widget has without one (its symbol's), not silence.
        const QString name = tip.isEmpty() ? widget->property(kUntippedAccessibleName).toString() : tip;
        widget->setProperty(kDerivedAccessibleName, name);
        widget->setAccessibleName(name);
    }

    static void hearAsChoice(QAbstractButton* button)
    {
        if (button->isCheckable() && !button->autoExclusive() && button->group() && button->group()->exclusive())
            button->setAutoExclusive(true);
    }
};

} // namespace

void setDecorative(QWidget* widget)
{
    if (!widget)
        return;
    widget->setProperty(kDecorative, true);
    remakeAsDecorative(widget);
}

void installStripItemAccessibility()
{
    static const bool installed = [] {
        qApp->installEventFilter(new AccessibleWordsFilter(qApp));
        AccessibleWordsFilter::nameExisting();
        QAccessible::installFactory(stripAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tessarine::strip
