#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessarine::platform {

// Named sounds of the desktop's sound theme, by their freedesktop names ("complete",
// "alarm-clock-elapsed"). Playing is asynchronous: a request returns at once and its end is reported by
// `finished`. A request for a sound that is still playing does nothing, so a caller may repeat it on a
// timer. Without an audio device nothing plays and the request ends as notPlayed.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        played,    // played to its end
        notPlayed, // no audio device, no backend, or a file that cannot be decoded
        stopped,   // stopped by stop()
    };
    Q_ENUM(Outcome)

    using QObject::QObject;
    ~SoundPlayer() override = default;

    // The running program's player: libcanberra with the desktop's sound theme.
    static SoundPlayer& shared();

    // Whether the theme (or a theme it inherits, or the freedesktop theme) has a sound of that name.
    virtual bool hasSound(const QString& name) const = 0;
    // Starts the sound unless it is still playing. False, and nothing happens, when there is no such sound.
    virtual bool play(const QString& name) = 0;
    // Stops the sound if it plays; finished(name, stopped) follows at once.
    virtual void stop(const QString& name) = 0;
    virtual bool isPlaying(const QString& name) const = 0;

signals:
    void finished(const QString& name, tessarine::platform::SoundPlayer::Outcome outcome);
};

// The folders sound themes live in, most important first: $XDG_DATA_HOME/sounds, then each
// $XDG_DATA_DIRS entry's sounds folder (/usr/local/share and /usr/share when unset).
QStringList soundThemeBaseDirs();

// The file of a named sound in a theme, looked up the way freedesktop sound themes are laid out:
// the theme's folders, then the themes it inherits, then "freedesktop"; a name that is not found loses
// its last dash-separated part and is tried again ("alarm-clock-elapsed", "alarm-clock", "alarm").
// A ".disabled" file stops the search for that name. None when nothing is found.
std::optional<QString> findThemeSound(const QString& name, const QString& theme, const QStringList& baseDirs);

// The desktop's sound theme: the settings daemon's "Net/SoundThemeName" on X11, else GTK's
// gtk-sound-theme-name in $XDG_CONFIG_HOME/gtk-3.0/settings.ini, else "freedesktop".
QString desktopSoundThemeName();

} // namespace tessarine::platform
