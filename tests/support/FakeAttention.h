#pragma once

#include "platform/alerts/AlertPresenter.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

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

// Records each alert and answers it as the test scripts it: with the next of `answers`, on the next turn of
// the event loop (as a real alert answers no sooner), when one is scripted; else the alert waits until the
// test calls answer() or the code takes it away.
class FakeAlertPresenter final : public platform::AlertPresenter {
public:
    FakeAlertPresenter();
    ~FakeAlertPresenter() override;

    std::unique_ptr<platform::ShownAlert> show(const platform::Alert& alert, platform::AlertAnswer onAnswer) override;

    // The user presses `button` in the oldest alert still waiting; false when none waits.
    bool answer(int button);
    // Alerts shown and neither answered nor taken away.
    int waiting() const;

    QList<int> answers;
    QList<platform::Alert> shown;
    // Alerts the code took away unanswered.
    int withdrawn = 0;
    // Times the code brought a waiting alert to the front.
    int broughtForward = 0;

private:
    struct Entry;
    void give(const std::shared_ptr<Entry>& entry, int button);

    QObject m_context;
    QList<std::shared_ptr<Entry>> m_waiting;
};

} // namespace tessarine::testing
