#pragma once

#include "platform/alerts/AlertPresenter.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

namespace tessarine::testing {

// The three ways the program calls for the user's attention (sound, activation, modal alert), as test
// doubles that record what was asked and answer as the test scripts them.

// Knows the sounds in `available`. A request while the sound still plays does nothing, as in the real
// player; the sound plays until the test calls finish() or the code calls stop().
class FakeSoundPlayer final : public platform::SoundPlayer {
    Q_OBJECT
public:
    using platform::SoundPlayer::SoundPlayer;

    bool hasSound(const QString& name) const override { return available.contains(name); }
    bool play(const QString& name) override;
    void stop(const QString& name) override;
    bool isPlaying(const QString& name) const override { return m_playing.contains(name); }

    // Ends a playing sound as if it had played through.
    void finish(const QString& name);

    QSet<QString> available{QStringLiteral("complete"), QStringLiteral("alarm-clock-elapsed")};
    // Every request, in order, also those that found the sound still playing.
    QStringList requests;
    // Requests that started the sound.
    QStringList started;
    QStringList stops;

private:
    QSet<QString> m_playing;
};

class FakeAppActivator final : public platform::AppActivator {
public:
    void activate() override { ++activations; }
    void activateWindow(QWidget*) override { ++windowActivations; }

    int activations = 0;
    int windowActivations = 0;
};

// Answers each alert with the next scripted button index (0 when the script has run out). While an
// alert "is shown", `whileShown` runs, as a user's time in front of it would.
class FakeAlertPresenter final : public platform::AlertPresenter {
public:
    int runModal(const platform::Alert& alert) override;

    QList<int> answers;
    std::function<void(const platform::Alert&)> whileShown;
    QList<platform::Alert> shown;
};

} // namespace tessarine::testing
