#pragma once

#include <functional>

namespace tessarine::platform {
class AlertPresenter;
class UserDefaults;
} // namespace tessarine::platform
namespace tessarine::strip {
class TessarineNotificationManager;
}

namespace tessarine::app {

// Tells the user what became of their settings: a stored file that could not be read and was kept
// aside (at once on the strip, and as a desktop notification through `desktop` once the strip has
// shown: a strip left empty by the defaults may be all but invisible), and writes that fail (on the
// strip, once per run of failures; the settings stay in memory and are written as soon as the write
// succeeds). The configure window says the kept-aside file at its top for the rest of the run.
// `desktop` gives the presenter when it is needed (it reaches the session bus); none leaves it out.
void announceSettingsTrouble(platform::UserDefaults& defaults, strip::TessarineNotificationManager& notices,
                             std::function<platform::AlertPresenter&()> desktop = {});

} // namespace tessarine::app
