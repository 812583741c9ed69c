#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tessarine::strip {

class LazyStripContent;

// A long run of same-sized entries in a scroll area (tiles across, rows down) of which only the entries
// in view and the one holding the keys have a widget: thousands of stored entries cost a screenful of
// widgets. Tab and Backtab walk on from an entry's last (first) control to its neighbour even when that
// one is not built yet, and past either end on to the page's other controls.
class LazyStrip {
public:
    struct Geometry {
        Qt::Orientation orientation = Qt::Horizontal;
        int margin = 0;    // before the first entry and after the last, and across a horizontal run
        int step = 0;      // from one entry's start to the next one's
        int extent = 0;    // an entry's own length along the run
        int thickness = 0; // a horizontal run's entries' height; a vertical run is as wide as its view
    };
    // The widget that stands for the entry at `index`: `existing` (the one already built for that key,
    // or null) brought up to date, or a new child of content(). `existing`, when not returned, is dropped.
    using Make = std::function<QWidget*(qsizetype index, QWidget* existing)>;

    LazyStrip(QScrollArea* area, const Geometry& geometry, Make make);
    ~LazyStrip();
    LazyStrip(const LazyStrip&) = delete;
    LazyStrip& operator=(const LazyStrip&) = delete;

    QWidget* content() const;
    // The entries in order, by key; lays them out again.
    void setKeys(const QList<QUuid>& keys);
    qsizetype count() const { return m_keys.size(); }
    qsizetype indexOf(const QUuid& key) const { return m_index.value(key, -1); }
    // Where an entry starts along the run, and the length of the whole run.
    int offset(qsizetype index) const;
    int length() const;
    // Builds the entries in view and the one holding the keys; drops the others.
    void layout();
    // Drops every built entry: the next layout builds them afresh.
    void clear();
    // The built entries, in the run's order.
    QList<QWidget*> built() const;
    // The entry at `index`, scrolled into view and built.
    QWidget* reveal(qsizetype index);
    // The control the entries' controls follow in the keys' order.
    void setFocusBefore(QWidget* before) { m_focusBefore = before; }
    // Tab (next) or Backtab from the control holding the keys: true when it went on to a neighbour.
    bool moveFocus(bool next);

private:
    friend class LazyStripContent;
    static void drop(QWidget* widget);
    enum class Controls { all, takingKeys };
    static QList<QWidget*> focusChain(QWidget* entry, Controls controls);
    qsizetype focusedIndex() const;
    void resizeContent();

    QPointer<QScrollArea> m_area;
    LazyStripContent* m_content = nullptr;
    Geometry m_geometry;
    Make m_make;
    QList<QUuid> m_keys;
    QHash<QUuid, qsizetype> m_index;
    QHash<QUuid, QPointer<QWidget>> m_built;
    QPointer<QWidget> m_focusBefore;
    // The entries last put in the keys' order.
    QList<QPointer<QWidget>> m_ordered;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tessarine::strip
