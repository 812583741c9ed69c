#pragma once

#include <QList>

namespace tessarine::settings {

struct SettingDeclaration;

// Every setting declared so far, in the order declared: a module's own appear once it is loaded. For
// walks over all of them (a test that fills every stored list, a dump of every key).
QList<const SettingDeclaration*> declaredSettings();

} // namespace tessarine::settings
