#pragma once

#include <QProcessEnvironment>

namespace tessarine::testing {

// The environment of a program started from a desktop's menu: what the session exports, none of the
// test run's own display or platform choices.
inline QProcessEnvironment plainSessionEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_LOGGING_RULES"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace tessarine::testing
