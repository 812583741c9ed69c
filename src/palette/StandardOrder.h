#pragma once

#include <QCollator>

namespace tessarine::palette {

// The order a file manager lists names in: the user's language, case ignored, runs of digits compared
// by value (file2 before file10). The C locale has no such order, so it counts as English there.
// A collator is not to be shared between threads: each makes its own.
QCollator standardNameCollator();

} // namespace tessarine::palette
