#pragma once

#include <functional>

class QGridLayout;
class QMenu;
class QScrollArea;
class QWidget;

namespace tessarine::widgets::files {

// The popovers' scrolling grid of file tiles: three columns (they fill the 240-point popover), at most
// 180 high or two rows, whichever is taller. Tiles are made with body() as their parent, then added in
// order.
class TileGrid {
public:
    static constexpr int kColumns = 3;
    static constexpr int kMaxHeight = 180;
    explicit TileGrid(QWidget* parent);
    QWidget* body() const { return m_body; }
    // Adds the next tile; a right click on it pops up the menu `makeMenu` builds.
    void add(QWidget* tile, std::function<QMenu*(QWidget* tile)> makeMenu);
    QScrollArea* scroll() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
    QWidget* m_body;
    QGridLayout* m_layout;
    int m_count = 0;
};

} // namespace tessarine::widgets::files
