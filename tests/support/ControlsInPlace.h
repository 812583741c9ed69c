#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Whether a click moves the control a resting pointer is on: the user clicks a control to start
// something and clicks the same spot again to stop it.
namespace tessarine::testing {

// The widget's object names from its window down, for a message.
inline QString objectPath(const QWidget* widget)
{
    QStringList names;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        if (w->isWindow())
            break;
    }
    return names.join(u'/');
}

// The button under a point of a window, itself or the button it lies in; null when none.
inline QAbstractButton* buttonAt(QWidget* window, QPoint point)
{
    for (QWidget* w = window->childAt(point); w && w != window; w = w->parentWidget()) {
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->isVisible() && button->isEnabled() ? button : nullptr;
    }
    return nullptr;
}

// A press and release of the left button at a point of a window, through the window's own event path,
// so the widget there (and whatever watches its presses) gets them as from the pointer.
inline void clickAt(QWidget* window, QPoint point)
{
    QWidget* target = window->childAt(point);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, point));
}

// Closes what a click opened modally (a dialog, a menu) on the next turns of the loop, so a walk that
// clicks every control never waits on one.
class ModalCloser {
public:
    ModalCloser()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            if (QWidget* menu = QApplication::activePopupWidget(); menu && menu->inherits("QMenu"))
                menu->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// A button that starts something the user stops with a second click on the same spot (a recording,
// a timer, a playback, a git run), read from the words it shows or reads out.
inline bool startsSomething(const QAbstractButton* button)
{
    static const QStringList starts{QStringLiteral("Record"), QStringLiteral("Start"),  QStringLiteral("Play"),
                                    QStringLiteral("Pause"),  QStringLiteral("Resume"), QStringLiteral("Commit"),
                                    QStringLiteral("Push"),   QStringLiteral("Pull"),   QStringLiteral("Fetch")};
    for (const QString& said : {button->text(), button->accessibleName(), button->toolTip()}) {
        for (const QString& start : starts) {
            if (said.startsWith(start, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

// Every shown, enabled button inside `root` (or those `pick` keeps), clicked where it shows on its
// window, then clicked again at that same point as a user stopping what the first click started. After
// each click, once `settle` has let the views follow, the point must still be on a button (the same
// one, or the control that stops what it started), and the clicked button, while shown, where it was.
// Returns one line per fault, naming the control by its object path; `clicked` counts the buttons tried.
inline QStringList controlsMovedByTheirClicks(QWidget* root, const std::function<void()>& settle,
                                              int* clicked = nullptr,
                                              const std::function<bool(QAbstractButton*)>& pick = {})
{
    QStringList faults;
    ModalCloser closer;
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && (!pick || pick(button)))
            buttons.append(button);
    }
    for (const QPointer<QAbstractButton>& button : buttons) {
        if (!button || !button->isVisible() || !button->isEnabled())
            continue; // an earlier click hid it
        QPointer<QWidget> window = button->window();
        const QRect before(button->mapTo(window, QPoint(0, 0)), button->size());
        const QPoint point = before.center();
        if (buttonAt(window, point) != button)
            continue; // covered by another control: that one is tried on its own
        if (clicked)
            ++*clicked;
        const QString name = objectPath(button);
        for (const char* which : {"the first click", "the second click"}) {
            clickAt(window, point);
            settle();
            if (!window || !window->isVisible())
                break; // the control went with its window: nothing is left under the pointer to stop
            if (button && button->isVisible() && button->window() == window) {
                const QRect after(button->mapTo(window, QPoint(0, 0)), button->size());
                if (after != before)
                    faults << QStringLiteral("%1 moved from %2,%3 %4x%5 to %6,%7 %8x%9 after %10")
                                  .arg(name)
                                  .arg(before.x())
                                  .arg(before.y())
                                  .arg(before.width())
                                  .arg(before.height())
                                  .arg(after.x())
                                  .arg(after.y())
                                  .arg(after.width())
                                  .arg(after.height())
                                  .arg(QLatin1String(which));
            }
            if (!buttonAt(window, point))
                faults << QStringLiteral("no control under the pointer where %1 was, after %2")
                              .arg(name, QLatin1String(which));
        }
    }
    return faults;
}

} // namespace tessarine::testing
