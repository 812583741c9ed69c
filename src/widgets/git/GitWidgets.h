#pragma once

namespace tessarine::widgets::git {

// Puts the git widget's views in the widget catalogue in place of its stand-ins. The program calls it
// once at start, before the strip is built.
void registerGitWidgets();

} // namespace tessarine::widgets::git
