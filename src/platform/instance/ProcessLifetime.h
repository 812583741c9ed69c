#pragma once

#include <QObject>

namespace tessarine::platform {

// A quit asked for while the program is still starting, or while a nested wait runs, would otherwise
// be dropped (the application's quit acts only on a running main loop); this remembers it for the rest
// of the run and tells the waits.
class QuitRequests : public QObject {
    Q_OBJECT
public:
    static QuitRequests& shared();

signals:
    // Nested waits end on it; the main loop is asked to quit as well.
    void requested();
};

void requestQuit();
bool quitRequested();

} // namespace tessarine::platform
