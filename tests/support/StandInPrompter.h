#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace tessarine::testing {

// Stands in for the desktop's keyring prompt: gnome-keyring asks for a keyring's password over D-Bus
// (the org.gnome.keyring.internal.Prompter interface the desktop's prompter serves), and this answers
// as a user would, with a password and after a while. It is gcr's own mock prompter, run on a thread
// of its own on the session bus; a keyring daemon uses it when started with
// GNOME_KEYRING_TEST_PROMPTER set to busName(). One per process, stopped with the object.
class StandInPrompter {
public:
    StandInPrompter();
    ~StandInPrompter();
    StandInPrompter(const StandInPrompter&) = delete;
    StandInPrompter& operator=(const StandInPrompter&) = delete;

    bool isRunning() const { return !m_busName.isEmpty(); }
    // Why it did not start; empty when it runs.
    QString errorString() const { return m_error; }
    QString busName() const { return m_busName; }

    // The next password prompt is answered with `password` once `delay` has passed since it showed.
    void answerNextWith(const QByteArray& password, std::chrono::milliseconds delay);
    // The next password prompt is dismissed (Cancel) once `delay` has passed since it showed.
    void dismissNextAfter(std::chrono::milliseconds delay);
    // A prompt is showing (asked and not yet answered).
    bool isPrompting() const;
    // An answer given to answerNextWith() is still waiting for its prompt.
    bool isExpecting() const;

private:
    struct Api;
    static const Api* loadApi(QString* error);
    const Api* m_api = nullptr;
    QString m_busName;
    QString m_error;
};

} // namespace tessarine::testing
