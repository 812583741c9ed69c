#pragma once

#include <QString>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {

// Carrying a user's data over from the earlier product name. Both steps run first thing in main(),
// before any store reads the preferences, so what they copy is seen in the same run.

inline const QString kDidMigrateFromQuorinPrefixKey =
    QStringLiteral("tessarine.didMigrateUserDefaultsFromQuorinPrefix");

// Once per user: copies every "quorin." / "quorin_" preference to its "tessarine." / "tessarine_" key,
// value unchanged, unless the new key already holds a value. The earlier keys stay.
void migrateLegacyDefaults(platform::UserDefaults& defaults);
void migrateLegacyDefaults();

// Renames "<base>/Quorin" to "<base>/Tessarine" in one step, when only the earlier one exists.
// A failed move is tried again at the next start.
void migrateSupportFolder(const QString& applicationSupportDir);
// The same inside the program's support folder (AppPaths::appSupportDir()).
void migrateSupportFolder();

} // namespace tessarine::settings
