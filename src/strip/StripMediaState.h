#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessarine::strip {

// What the strip reads of the music and video widgets to hide their items while nothing plays. The
// media module provides it when it loads; until then nothing plays.
class StripMediaState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QString> videoPageTitle() const = 0;
    virtual bool videoPlaying() const = 0;
    virtual bool musicHasContent() const = 0;
    virtual int upNextTrackCount() const = 0;
    virtual void restartMusicPolling() = 0;

    // The running program's state, or none before the media module loaded.
    static StripMediaState* program();
    static void setProgram(StripMediaState* state);
    // Announces the program's state when it is set.
    static StripMediaState* announcer();

signals:
    // After any of the values above changed.
    void changed();
    // On the announcer, after setProgram.
    void programSet();
};

} // namespace tessarine::strip
