#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

namespace tessarine::strip {

class PopoverAnchor;

// A press on its own item closes a popover and stops there, so the item does not open it again. For
// an item with several parts (one icon per folder or volume), or with one popover per mouse button,
// the filter says which presses stop: a press it answers false for closes the popover and then
// reaches the item as well. Applies to the anchor's popovers made from now on.
using ItemPressFilter = std::function<bool(const QPoint& globalPosition, Qt::MouseButton button)>;
void setItemPressFilter(PopoverAnchor* anchor, ItemPressFilter filter);

// Where an anchor keeps its item press filter and hands it to each popover it makes.
inline constexpr const char* kItemPressFilterProperty = "tessarineItemPressFilter";

} // namespace tessarine::strip
