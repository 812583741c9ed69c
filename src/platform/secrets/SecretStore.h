#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessarine::platform {

// Where tokens and client secrets live: never the preferences file. read, write and remove are
// synchronous from the caller's view (the real backend waits on the secret service with a short
// bound); readLater never waits, so the start need not.
class SecretStore {
public:
    enum class Status { Ok, NotFound, Unavailable, Failed };
    using ReadDone = std::function<void(std::optional<QString> value, Status status)>;
    using WriteDone = std::function<void(Status status)>;
    // Why secrets cannot be kept past this run, as far as the store could tell.
    enum class Problem {
        None,
        NoService,           // no secret service runs on the session bus, or it does not answer
        NoDefaultCollection, // a secret service runs, but has no default keyring to put new items in
        Refused,             // the service answered the write with an error (a locked keyring, say)
        // Not a failure yet: the keyring is asking the user (to unlock it, or for the password of a new
        // one) and the store waits for the answer, however long it takes.
        WaitingForKeyring,
    };

    virtual ~SecretStore() = default;

    // The running program's store: the desktop's secret service, service name "vantorel.Tessarine".
    static SecretStore& shared();

    // Whether the backing service could be reached on the last call.
    virtual bool isAvailable() const = 0;
    virtual std::optional<QString> read(const QString& key, Status* status = nullptr) = 0;
    // Runs done with what read would answer: at once where the store answers at once, else from the
    // event loop once the service answers or the bound passes. When the bound passed first (done ran
    // with Unavailable) and the service answers after all, done runs once more with that answer.
    // Never runs once context is gone.
    virtual void readLater(const QString& key, QObject* context, ReadDone done);
    virtual Status write(const QString& key, const QString& value) = 0;
    virtual Status remove(const QString& key) = 0;
    // Writes (or, with no value, removes) without waiting: done runs from the event loop once the
    // service answered or the bound passed, never once context is gone. Stores that answer at once
    // may run done before returning.
    virtual void writeLater(const QString& key, const std::optional<QString>& value, QObject* context, WriteDone done);
    // What kept the last call from storing, or None.
    virtual Problem problem() const { return isAvailable() ? Problem::None : Problem::NoService; }
    // Runs `changed` whenever problem() changes without a call of the watcher's own ending (a keyring
    // that begins or ends asking the user), until `context` is gone.
    void watchProblem(QObject* context, std::function<void()> changed);

protected:
    void problemChanged();

private:
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_problemWatchers;
};

// One line for a settings page: why the credential named by `what` ("the API token") will not
// survive a restart, and what the user can do about it. Empty for Problem::None.
QString secretStoreProblemText(SecretStore::Problem problem, const QString& what);

// Keeps secrets for the life of the object only (tests; also the fallback when no service runs).
class InMemorySecretStore final : public SecretStore {
public:
    bool isAvailable() const override { return m_available; }
    std::optional<QString> read(const QString& key, Status* status = nullptr) override;
    Status write(const QString& key, const QString& value) override;
    Status remove(const QString& key) override;
    // Simulates a missing secret service: writes and reads report Unavailable.
    void setAvailable(bool available) { m_available = available; }
    // Simulates a keyring that answers but cannot be read: reads fail, writes and removals work.
    void setReadable(bool readable) { m_readable = readable; }
    // Simulates a service whose keyring takes no new items (no default collection): writes fail.
    void setProblem(Problem problem) { m_problem = problem; }
    Problem problem() const override { return m_available ? m_problem : Problem::NoService; }

private:
    QHash<QString, QString> m_values;
    bool m_available = true;
    bool m_readable = true;
    Problem m_problem = Problem::None;
};

} // namespace tessarine::platform
