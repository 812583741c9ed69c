#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace tessarine::strip {

// The widgets of a short row or column of the user's items (volumes, files, switches, shortcuts),
// kept in step with the items by key: a change keeps the widget of every item still there, makes
// widgets only for new items, drops those of items gone and moves the kept ones into the new order.
// A widget under the pointer is not replaced by a look-alike while the user clicks it, and a change
// to one item costs one widget, not the whole row.
//
// Widgets sit in `layout` from `first` on, in the items' order; what the layout holds before and
// after them stays where it is.
template <typename W>
class KeyedWidgets {
public:
    // Makes the widget of item `index` of the list being brought in.
    using Make = std::function<W*(int index)>;
    // Brings a kept widget to item `index` (its text, its state); false when it cannot follow that
    // item in place, and a new widget is made for it instead.
    using Update = std::function<bool(W* widget, int index)>;

    KeyedWidgets() = default;
    KeyedWidgets(const KeyedWidgets&) = delete;
    KeyedWidgets& operator=(const KeyedWidgets&) = delete;

    // Brings the widgets to the items named by `keys` (an item's key is its identity, not its
    // content; keys that repeat are told apart by their order).
    void sync(QBoxLayout* layout, int first, const QStringList& keys, const Make& make, const Update& update = {})
    {
        QHash<QString, W*> kept;
        for (qsizetype i = 0; i < m_widgets.size(); ++i) {
            if (W* widget = m_widgets.at(i))
                kept.insert(m_keys.at(i), widget);
        }
        const QStringList wanted = distinct(keys);
        QList<QPointer<W>> placed;
        placed.reserve(wanted.size());
        for (int index = 0; index < wanted.size(); ++index) {
            W* widget = kept.take(wanted.at(index));
            if (widget && update && !update(widget, index)) {
                release(layout, widget);
                widget = nullptr;
            }
            if (!widget)
                widget = make(index);
            placed.append(widget);
        }
        for (W* gone : std::as_const(kept))
            release(layout, gone);
        for (int index = 0; index < placed.size(); ++index) {
            W* widget = placed.at(index);
            if (!widget)
                continue;
            if (layout && layout->indexOf(widget) != first + index) {
                layout->removeWidget(widget);
                layout->insertWidget(first + index, widget, 0, m_alignment);
            }
            // Shown now, not on the next turn: a preview may draw the row before the loop runs.
            widget->show();
        }
        m_widgets = placed;
        m_keys = wanted;
        m_shown.clear();
    }

    // As sync, for widgets that cannot follow their item in place: `shown[index]` is what the widget of
    // item `index` shows (its item's value), and a kept widget whose item now shows something else is
    // made again; the others stay the objects they were.
    void sync(QBoxLayout* layout, int first, const QStringList& keys, const QVariantList& shown, const Make& make)
    {
        QHash<QString, QVariant> before;
        for (qsizetype i = 0; i < m_keys.size() && i < m_shown.size(); ++i)
            before.insert(m_keys.at(i), m_shown.at(i));
        const QStringList wanted = distinct(keys);
        sync(layout, first, keys, make,
             [&](W*, int index) { return before.value(wanted.at(index)) == shown.value(index); });
        m_shown = shown;
    }

    // Lays the widgets out anew in a layout that places its items itself (a flow, a grid), after a sync
    // given no layout: everything `layout` held is taken out (the widgets stay, and so does what they
    // show), and `place` puts each widget back in the items' order.
    void placeIn(QLayout* layout, const std::function<void(W* widget, int index)>& place) const
    {
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
        const QList<W*> shown = widgets();
        for (int index = 0; index < shown.size(); ++index)
            place(shown.at(index), index);
    }

    // Drops every widget (a row that shows a placeholder instead).
    void clear(QBoxLayout* layout)
    {
        for (W* widget : std::as_const(m_widgets))
            release(layout, widget);
        m_widgets.clear();
        m_keys.clear();
        m_shown.clear();
    }

    // How widgets placed from now on sit across the layout.
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    QList<W*> widgets() const
    {
        QList<W*> shown;
        shown.reserve(m_widgets.size());
        for (W* widget : m_widgets) {
            if (widget)
                shown.append(widget);
        }
        return shown;
    }
    W* widget(const QString& key) const
    {
        const qsizetype at = m_keys.indexOf(key);
        return at < 0 ? nullptr : m_widgets.at(at).data();
    }
    qsizetype size() const { return m_widgets.size(); }
    bool isEmpty() const { return m_widgets.isEmpty(); }

private:
    static QStringList distinct(const QStringList& keys)
    {
        QStringList result;
        result.reserve(keys.size());
        QHash<QString, int> seen;
        for (const QString& key : keys) {
            const int twin = seen.value(key, 0);
            seen.insert(key, twin + 1);
            result.append(twin == 0 ? key : key + QChar(0) + QString::number(twin));
        }
        return result;
    }

    // The click that led here may still be on a gone widget's stack: it is deleted on the next turn,
    // and leaves the layout and the screen at once.
    static void release(QBoxLayout* layout, W* widget)
    {
        if (!widget)
            return;
        if (layout)
            layout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }

    QList<QPointer<W>> m_widgets;
    QStringList m_keys;
    QVariantList m_shown;
    Qt::Alignment m_alignment;
};

} // namespace tessarine::strip
