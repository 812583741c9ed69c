#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
} // namespace tessarine::settings

// The settings page of the clipboard widget: a column of titled groups; every control writes the store
// at once.
namespace tessarine::configure {

class ClipboardSettingsSection : public QWidget {
    Q_OBJECT
public:
    ClipboardSettingsSection(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

} // namespace tessarine::configure
