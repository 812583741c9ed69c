#pragma once

#include "platform/process/ProcessRunner.h"
#include "widgets/desk/ThemeLooks.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::platform {
class AppearanceSource;
class WindowSystem;
} // namespace tessarine::platform

namespace tessarine::widgets::desk {

// Runs a helper program with an argument list; tests record the calls instead.
using CommandRunner = std::function<platform::ProcessResult(const platform::ProcessRequest&)>;
CommandRunner systemCommandRunner();

// Calls to desktop services give up after this long, so a hung service never freezes the strip.
inline constexpr int kServiceTimeoutMs = 1000;

// What the main thread knows of the look without waiting on anyone.
struct AppearanceHints {
    // The desktop portal's last stated colour scheme (1 dark, 2 light), none when it stated none.
    std::optional<uint> portalScheme;
    // The application palette is a dark one.
    bool paletteDark = false;
};

// The desktop's light or dark look. Reading and switching may wait on the desktop's own tools, so they
// run off the main thread; hints() is read on the main thread first and handed to them.
class AppearanceBackend {
public:
    virtual ~AppearanceBackend() = default;
    virtual AppearanceHints hints() { return {}; }
    virtual bool isDark(const AppearanceHints& hints) = 0;
    // Switches the desktop to the other look; does nothing where the desktop cannot be told. Returns
    // what to remember for the next switch (handed back as `remembered`, kept across runs): the user's
    // own light and dark themes, so each switch gives back exactly the theme the user had on that side.
    virtual QString toggle(const AppearanceHints& hints, const QString& remembered) = 0;
};

// Holds the system awake while the user wants it. An id of 0 means none was granted.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    virtual quint32 inhibit() = 0;
    virtual void release(quint32 id) = 0;
};

struct MicrophoneReading {
    // The default source's volume as a scalar (raw / 65536); none when it could not be read.
    std::optional<double> volume;
    // The source's own mute switch.
    bool muted = false;
};

// The default input source.
class MicrophoneBackend {
public:
    virtual ~MicrophoneBackend() = default;
    // None when there is no input source.
    virtual std::optional<MicrophoneReading> read() = 0;
    // Sets the volume; with `unmute` also turns the source's mute switch off.
    virtual void write(double volume, bool unmute) = 0;
};

// Minimises the user's windows.
class WindowMinimiser {
public:
    virtual ~WindowMinimiser() = default;
    virtual void minimizeAll() = 0;
};

// On KDE and XFCE their own theme (KDE's colour scheme, XFCE's theme), which is what the switch sets
// there, told light or dark by what it looks like (its window background), whatever its name; elsewhere
// the portal's colour scheme (1 dark, 2 light) when it states one, else GNOME's color-scheme; else the
// lightness of the palette. Switching goes through the running desktop's own tool: GNOME's gsettings,
// KDE's plasma-apply-colorscheme or XFCE's xfconf-query; other desktops are left alone. The theme being
// left is read first and remembered as the user's own for its side (light or dark), so switching back
// restores it rather than the desktop's stock theme; a side never seen gets the stock theme.
class DesktopAppearanceBackend : public AppearanceBackend {
public:
    DesktopAppearanceBackend(platform::AppearanceSource& source, CommandRunner run = systemCommandRunner(),
                             QString currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                             ThemeFolders themes = ThemeFolders::standard());
    AppearanceHints hints() override;
    bool isDark(const AppearanceHints& hints) override;
    QString toggle(const AppearanceHints& hints, const QString& remembered) override;
    // The program and arguments that switch this desktop to dark or light, to `theme` (the desktop's
    // stock theme for that side when empty; GNOME's one dark value in any case); none where unknown.
    static std::optional<QStringList> switchCommand(const QString& currentDesktop, bool dark,
                                                    const QString& theme = QString());

private:
    enum class Desktop { gnome, kde, xfce, other };
    static Desktop desktopKind(const QString& currentDesktop);
    // The desktop's current theme (KDE's colour scheme, XFCE's theme, GNOME's color-scheme value).
    std::optional<QString> currentTheme();
    // Whether this desktop's theme of that name is a dark one.
    bool themeLooksDark(const QString& theme) const;

    platform::AppearanceSource& m_source;
    CommandRunner m_run;
    QString m_desktop;
    ThemeFolders m_themes;
};

// The session's screen saver inhibition (org.freedesktop.ScreenSaver), whose cookie is the id; where
// no screen saver answers, an idle inhibitor lock from login1 held open until released.
class DBusSleepInhibitor : public SleepInhibitor {
public:
    static constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kLogin1Service = "org.freedesktop.login1";

    DBusSleepInhibitor(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                       QString screenSaverService = QString::fromLatin1(kScreenSaverService),
                       QString login1Service = QString::fromLatin1(kLogin1Service));
    quint32 inhibit() override;
    void release(quint32 id) override;

private:
    QDBusConnection m_session;
    QDBusConnection m_system;
    QString m_screenSaverService;
    QString m_login1Service;
    QHash<quint32, QDBusUnixFileDescriptor> m_locks;
    quint32 m_nextLockId = 0x80000000u;
};

// The default source of the PulseAudio (or PipeWire) server through pactl. A monitor of an output is
// not a microphone and counts as none.
class PulseMicrophoneBackend : public MicrophoneBackend {
public:
    explicit PulseMicrophoneBackend(CommandRunner run = systemCommandRunner());
    std::optional<MicrophoneReading> read() override;
    void write(double volume, bool unmute) override;

    // "Volume: front-left: 32768 / 50% / ..." read as the first channel's raw value / 65536.
    static std::optional<double> parseVolume(const QByteArray& output);

private:
    std::optional<QString> defaultSource();
    platform::ProcessResult pactl(const QStringList& arguments);

    CommandRunner m_run;
};

// Asks the window manager to iconify every normal, dialog and utility window on the client list,
// never docks, desktops or this program's own windows.
class X11WindowMinimiser : public WindowMinimiser {
public:
    X11WindowMinimiser(platform::WindowSystem& windows, qint64 ownPid);
    void minimizeAll() override;

private:
    platform::WindowSystem& m_windows;
    qint64 m_ownPid;
};

} // namespace tessarine::widgets::desk
