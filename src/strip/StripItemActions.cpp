#include "strip/StripItemActions.h"

#include "strip/MagnifiableItem.h"
#include "strip/StripPopover.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessarine::strip {

PaintedControls::~PaintedControls() = default;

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

bool pressStripItem(QWidget* item, Qt::MouseButton button)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    if (auto* pushed = qobject_cast<QAbstractButton*>(item); pushed && button == Qt::LeftButton) {
        pushed->click();
        return true;
    }
    // Half the item's height in from its start: inside the icon, or the first letters, of every item.
    const int x = std::min(item->height() / 2, item->width() / 2);
    clickAt(item, QPoint(x, item->height() / 2), button);
    return true;
}

namespace {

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
            QMetaObject::invokeMethod(widget(), [item, button] { pressStripItem(item, button); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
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
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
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
        QMetaObject::invokeMethod(m_view, [view, middle] { clickAt(view, middle); }, Qt::QueuedConnection);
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

QAccessibleInterface* stripAccessibleFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(MagnifiableItem::staticMetaObject.className()))
        return new StripItemAccessible(widget);
    // Asked once per class up the chain; the view's own class is the first.
    if (className == QLatin1String(object->metaObject()->className()) && dynamic_cast<PaintedControls*>(object))
        return new PaintedControlsAccessible(widget);
    return nullptr;
}

} // namespace

void installStripItemAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(stripAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tessarine::strip
