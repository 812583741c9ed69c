#pragma once

#include <QUrl>

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::files {

// The Files, Drives, Drop Zone and Share Zone kinds: strip items, full views and configure pages. `openURL` is the
// program's file opener (grants, then the desktop); the models are made when a view first needs them.
void registerFilesWidgets(settings::WidgetRegistrar& registrar, std::function<void(const QUrl&)> openURL);

} // namespace tessarine::widgets::files
