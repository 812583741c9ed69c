#pragma once

#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::desk {

// The clipboard's page in the configure window: how the strip item looks and how much history each
// category keeps.
class ClipboardSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardSettingsPage(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::desk
