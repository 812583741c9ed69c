#pragma once

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QGridLayout;
class QMenu;
class QScrollArea;
class QWidget;

namespace tessarine::widgets::files {

// The popovers' scrolling grid of file tiles: three columns (they fill the 240-point popover), at most
// 180 high or two rows, whichever is taller. It lives as long as its popover and follows the files by
// difference: a file whose key is unchanged keeps its tile (the same widget, its picture already
// drawn), a file gone loses it, and new tiles are made the first rows at once and the rest a few per
// event-loop turn, so a zone of hundreds of files neither opens late nor holds the thread at each drop.
class TileGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kMaxHeight = 180;
    // The rows made at once: what shows before a scroll.
    static constexpr int kRowsAtOnce = 2;

    struct Tile {
        // Everything the tile shows and acts on: a tile is kept while its key is.
        QString key;
        // Makes the tile, a child of `parent`.
        std::function<QWidget*(QWidget* parent)> make;
        // The menu a right click on the tile pops up.
        std::function<QMenu*(QWidget* tile)> makeMenu;
    };

    explicit TileGrid(QWidget* parent);
    QScrollArea* scroll() const { return m_scroll; }
    // The grid shows these tiles, in this order.
    void show(std::vector<Tile> tiles);
    // The tiles made so far, in order.
    QList<QWidget*> tiles() const;
    // The same, as the kind of tile the popover makes.
    template <typename Tile>
    QList<Tile*> tilesAs() const
    {
        QList<Tile*> made;
        for (QWidget* tile : tiles())
            made.append(static_cast<Tile*>(tile));
        return made;
    }
    // Whether every tile asked for is made.
    bool complete() const;

private:
    struct Slot {
        Tile tile;
        QPointer<QWidget> widget;
    };
    bool makeNext();
    void place(int index);

    QScrollArea* m_scroll;
    QWidget* m_body;
    QGridLayout* m_layout;
    std::vector<Slot> m_slots;
    bool m_making = false;
};

} // namespace tessarine::widgets::files
