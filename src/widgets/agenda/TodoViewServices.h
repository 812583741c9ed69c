/*
 * Bundles the references and the delay scheduler that the to-do views share; the referenced
 * objects must outlive the views holding them.
 */
#pragma once

#include "platform/clock/Clock.h"
#include "widgets/agenda/TodoManager.h"

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::agenda {

struct TodoViewServices {
    TodoManager& manager;
    settings::WidgetSettingsStore& store;
    platform::Clock& clock;
    platform::DelayScheduler schedule = platform::scheduleOnTimer;
};

} // namespace tessarine::widgets::agenda
