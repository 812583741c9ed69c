#pragma once

// A keyboard user's walk through one window: Tab round the window and Shift-Tab back, the arrows in
// every list the keys reach. What it checks is what such a user needs: every control the pointer can
// use is reached, the control the keys are on shows it, and moving the keys never changes what the
// window shows. The controls are found in the window's widget tree, so a new one is walked unnamed.

#include "strip/StripFocusRing.h"
#include "support/ControlsInPlace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace tessarine::testing {

struct KeyboardWalk {
    // One line per fault, naming the control by its object path.
    QStringList faults;
    // The Tab stops, in order.
    QList<QPointer<QWidget>> stops;
    // Controls inside a stop that the stop's keys reach: its only one, or those the arrows ring.
    QList<QPointer<QWidget>> reachedInside;
    // Each stop as described when the keys were on it: a view that lists a folder on a worker builds its
    // cells again when the listing comes, and a cell built again is the same control to the user.
    QStringList stopNames;
};

// The control by its path, class and accessible name, for a message.
inline QString describeControl(const QWidget* w)
{
    QString text = objectPath(w) + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className());
    if (!w->accessibleName().isEmpty())
        text += QStringLiteral(" \"") + w->accessibleName() + u'"';
    return text + u')';
}

// Whether the pointer can use the widget: a control of the usual kinds, a label's links, or anything
// a click focuses.
inline bool takesClicks(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractItemView*>(w))
        return true;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return (label->textInteractionFlags() & Qt::LinksAccessibleByMouse) && label->text().contains(u"<a ");
    return (w->focusPolicy() & Qt::ClickFocus) && !(w->focusPolicy() & Qt::TabFocus);
}

// A control inside another that takes the keys for it: a list's rows (the arrows), a box's field.
inline bool reachedThrough(const QWidget* stop, const QWidget* w)
{
    if (stop == w || stop == w->focusProxy() || w->isAncestorOf(stop))
        return true;
    // One button of a group: Tab reaches one, the arrows the others.
    const auto* choice = qobject_cast<const QAbstractButton*>(w);
    const auto* chosen = qobject_cast<const QAbstractButton*>(stop);
    if (choice && chosen && choice->autoExclusive() && chosen->autoExclusive()
        && choice->parentWidget() == chosen->parentWidget())
        return true;
    if (choice && chosen && choice->group() && choice->group() == chosen->group())
        return true;
    return stop->isAncestorOf(w)
           && (qobject_cast<const QAbstractItemView*>(stop) || qobject_cast<const QComboBox*>(stop)
               || qobject_cast<const QAbstractSpinBox*>(stop));
}

inline QRect rectInWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// What the window shows where a control is, a little around it so a ring drawn beside it counts.
inline QImage pixelsAround(QWidget* window, const QWidget* w)
{
    return window->grab(rectInWindow(w).adjusted(-4, -4, 4, 4)).toImage();
}

// Whether the window has a Tab stop besides `stop`.
inline bool otherStopsThan(QWidget* window, const QWidget* stop)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w != stop && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)
            && !w->focusProxy())
            return true;
    }
    return false;
}

// What the pointer can use, the keys reach.
template <typename Fault>
void reachEveryControl(QWidget* window, const KeyboardWalk& walk, const Fault& fault)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || !takesClicks(w))
            continue;
        bool reached = false;
        for (const QPointer<QWidget>& stop : walk.stops)
            reached = reached || (stop && reachedThrough(stop, w));
        reached = reached || walk.reachedInside.contains(w) || walk.stopNames.contains(describeControl(w));
        if (!reached)
            fault(QStringLiteral("no key reaches %1").arg(describeControl(w)));
    }
}

// Walks `window`, which must be shown and hold the keys. `shows` says what the window shows (a page,
// a tab); `settle` lets the views follow a key. `where` starts each fault's line.
inline KeyboardWalk walkWithKeys(QWidget* window, const std::function<QString()>& shows,
                                 const std::function<void()>& settle, const QString& where)
{
    KeyboardWalk walk;
    const auto fault = [&](const QString& text) { walk.faults << where + QStringLiteral(": ") + text; };
    const auto keysOn = [&]() -> QWidget* {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == window ? focus : nullptr;
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = keysOn();
        QTest::keyClick(target ? target : window, key, modifiers);
        settle();
    };

    // A view that lists a folder on a worker builds its cells when the listing comes, on a busy machine
    // well after the window shows: the walk takes the window once its controls have stopped coming.
    {
        QElapsedTimer waited;
        waited.start();
        qsizetype count = -1;
        for (int unchanged = 0; unchanged < 3 && waited.elapsed() < 10000;) {
            settle();
            QTest::qWait(100);
            const qsizetype now = window->findChildren<QWidget*>().size();
            unchanged = now == count ? unchanged + 1 : 0;
            count = now;
        }
    }

    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)) {
            first = w;
            break;
        }
    }
    if (!first) {
        reachEveryControl(window, walk, fault);
        return walk;
    }
    first->setFocus(Qt::TabFocusReason);
    settle();
    first = keysOn();
    if (!first) {
        fault(QStringLiteral("the window does not take the keys"));
        return walk;
    }
    const QString before = shows();

    walk.stops << first;
    walk.stopNames << describeControl(first);
    for (int step = 0; step < 400; ++step) {
        const QPointer<QWidget> previous = walk.stops.last();
        press(Qt::Key_Tab);
        QWidget* now = keysOn();
        if (!now && previous) {
            // On a busy desktop the window manager can take the activation away between two keys; the
            // keys are back on the control they left, and one more Tab from there tells a real exit.
            window->activateWindow();
            previous->setFocus(Qt::TabFocusReason);
            settle();
            if (keysOn() == previous) {
                press(Qt::Key_Tab);
                now = keysOn();
            }
        }
        if (!now) {
            fault(QStringLiteral("Tab from %1 left the window").arg(previous ? describeControl(previous) : QString()));
            break;
        }
        if (const QString after = shows(); after != before) {
            fault(QStringLiteral("Tab to %1 changed what shows from \"%2\" to \"%3\"")
                      .arg(describeControl(now), before, after));
            return walk;
        }
        if (now == previous && otherStopsThan(window, now)) {
            fault(QStringLiteral("Tab does not leave %1: the controls after it are out of the keys' reach")
                      .arg(describeControl(now)));
            break;
        }
        if (now == previous || now == walk.stops.first() || walk.stops.contains(now))
            break;
        walk.stops << now;
        walk.stopNames << describeControl(now);
    }

    // Each stop looks otherwise with the keys on it than with the keys nowhere.
    for (const QPointer<QWidget>& stop : walk.stops) {
        if (!stop)
            continue;
        stop->setFocus(Qt::TabFocusReason);
        // As Tab would, the scrolled page brings the control into view.
        for (QWidget* above = stop->parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above))
                area->ensureWidgetVisible(stop, 8, 8);
        }
        settle();
        const QImage focused = pixelsAround(window, stop);
        stop->clearFocus();
        settle();
        if (focused == pixelsAround(window, stop))
            fault(QStringLiteral("no focus shows on %1").arg(describeControl(stop)));
    }

    // Back: Shift-Tab comes round the same stops.
    QList<QWidget*> back;
    first->setFocus(Qt::BacktabFocusReason);
    settle();
    for (int step = 0; step < 400; ++step) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* now = keysOn();
        if (!now || now == first || back.contains(now))
            break;
        back << now;
        if (shows() != before) {
            fault(QStringLiteral("Shift-Tab to %1 changed what shows").arg(describeControl(now)));
            return walk;
        }
    }
    for (const QPointer<QWidget>& stop : walk.stops) {
        if (stop && stop != first && !back.contains(stop.data()))
            fault(QStringLiteral("Shift-Tab never reaches %1").arg(describeControl(stop)));
    }

    // The arrows move through a list's rows without changing what shows.
    for (const QPointer<QWidget>& stop : walk.stops) {
        auto* view = qobject_cast<QAbstractItemView*>(stop.data());
        if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < 2)
            continue;
        view->setFocus(Qt::TabFocusReason);
        settle();
        const QModelIndex at = view->currentIndex();
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
            if (view->currentIndex() == at)
                press(key);
        }
        if (view->currentIndex() == at)
            fault(QStringLiteral("the arrows move through none of the rows of %1").arg(describeControl(view)));
        if (shows() != before) {
            fault(QStringLiteral("an arrow in %1 changed what shows").arg(describeControl(view)));
            return walk;
        }
    }

    // Inside a stop made of several controls, the arrows move a ring between them.
    for (const QPointer<QWidget>& stop : walk.stops) {
        if (!stop || qobject_cast<QAbstractItemView*>(stop.data()))
            continue;
        QList<QWidget*> inner;
        for (QWidget* w : stop->findChildren<QWidget*>()) {
            if (w->isVisibleTo(window) && takesClicks(w) && !(w->focusPolicy() & Qt::TabFocus))
                inner << w;
        }
        if (inner.isEmpty())
            continue;
        // A stop holding one control presses it with Return, Enter or Space.
        if (inner.size() == 1) {
            walk.reachedInside << inner.first();
            continue;
        }
        stop->setFocus(Qt::TabFocusReason);
        settle();
        for (int step = 0; step <= inner.size() && stop; ++step) {
            press(Qt::Key_Right);
            for (QWidget* w : inner) {
                if (strip::StripFocusRing::isShown(w) && !walk.reachedInside.contains(w))
                    walk.reachedInside << w;
            }
        }
        if (shows() != before) {
            fault(QStringLiteral("an arrow in %1 changed what shows").arg(describeControl(stop)));
            return walk;
        }
    }

    reachEveryControl(window, walk, fault);
    return walk;
}

} // namespace tessarine::testing
