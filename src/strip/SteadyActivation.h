#pragma once

namespace tessarine::strip {

// From now on, in every window of the program, a list or table whose colours are the same whether its
// window is active or not keeps its picture when the window is activated or left: the toolkit would
// otherwise repaint every row of it, and send the whole of it to the display again, at each change of
// the active window. Does nothing when it is already in place.
void keepListsSteadyOnActivation();

} // namespace tessarine::strip
