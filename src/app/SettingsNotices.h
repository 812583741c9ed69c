#pragma once

namespace tessarine::platform {
class UserDefaults;
}
namespace tessarine::strip {
class TessarineNotificationManager;
}

namespace tessarine::app {

// Tells the user on the strip what became of their settings: a stored file that could not be read and
// was kept aside (at once), and writes that fail (once per run of failures; the settings stay in
// memory and are written as soon as the write succeeds).
void announceSettingsTrouble(platform::UserDefaults& defaults, strip::TessarineNotificationManager& notices);

} // namespace tessarine::app
