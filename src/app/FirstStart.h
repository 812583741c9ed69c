#pragma once

#include <QString>

namespace tessarine::app {

// Whether the user has never started Tessarine: nothing at all is where the preferences file goes.
// Asked before the preferences are read, since the first start writes the file. A file that is
// there but cannot be read (kept aside at load, and said on the strip), a link to a missing target
// or a folder that cannot be searched all mean a user who was here before.
bool isFirstStart(const QString& preferencesFile);

} // namespace tessarine::app
