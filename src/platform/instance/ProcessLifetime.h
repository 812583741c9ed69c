#pragma once

#include <QObject>

#include <chrono>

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

// How long a quit may take before the process is ended regardless. Every setter writes its preference
// when it is called, so nothing the user stored waits for an orderly exit; a main thread stuck on the
// outside world (a hung read, Qt's global pool) must not keep a dead program holding the instance lock.
inline constexpr std::chrono::milliseconds kQuitGrace{2500};
// How long a quit waits for the worker pool's jobs once the main loop has ended (with
// finishWorkersBeforeLeaving): well inside kQuitGrace, so the preferences' last write still fits.
inline constexpr std::chrono::milliseconds kWorkerGrace{1500};

// How long past its grace the watchdog waits for a write of the user's data still under way. A write
// of the largest preferences file ends within seconds on a slow disk under load; one that takes longer
// is stuck on the outside world (a network file system gone), and a program that can no longer show
// anything must not wait on it for ever.
inline constexpr std::chrono::seconds kHeldWriteBound{60};

// Held while the user's data is written: a quit watchdog that fires meanwhile waits until no hold is
// left (for at most kHeldWriteBound), then ends the process. The watchdog is there for work stuck on
// the outside world, not for the user's settings, which a large file can take seconds to write.
class QuitWatchdogHold {
public:
    QuitWatchdogHold() noexcept;
    ~QuitWatchdogHold();
    QuitWatchdogHold(const QuitWatchdogHold&) = delete;
    QuitWatchdogHold& operator=(const QuitWatchdogHold&) = delete;
};

// Starts the quit watchdog: a thread of its own that sleeps until armed, waits `grace`, then ends the
// process. Only the first call in a process does anything.
void startQuitWatchdog(std::chrono::milliseconds grace = kQuitGrace);
// Arms the watchdog (only the first call counts). When it fires (once no QuitWatchdogHold is left), a
// process armed by `signal` ends by that signal's default action, as if nothing had caught it; one armed
// without a signal exits with status 0. Async-signal-safe, so a signal handler may call it. Does nothing
// before startQuitWatchdog.
void armQuitWatchdog(int signal = 0) noexcept;

} // namespace tessarine::platform
