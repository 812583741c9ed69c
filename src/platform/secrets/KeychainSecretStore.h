#pragma once

#include "platform/secrets/SecretStore.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;

#include <functional>
#include <memory>

namespace tessarine::platform {

// The desktop's secret service (Secret Service or KWallet, through QtKeychain), one item per key under
// one service name. Each call waits for the service in a nested event loop, bounded by a timeout.
//
// Before asking the service, the store checks that the bus is connected and that a secret service is
// running or can be started on it; without either it answers Unavailable at once instead of waiting.
// readLater makes that check and the read without a nested wait, so nothing the start shows waits on
// them; an answer that comes after its bound is still heard and ends the pause below. Values never
// reach a log and never fall back to a plain file.
//
// A locked keyring (or, for a write, one that has no default collection yet) asks the user through the
// desktop's prompt. Such a call is not bounded: the store reports WaitingForKeyring until the user has
// answered, and the answer, whatever it is, settles the call as usual.
class KeychainSecretStore final : public SecretStore {
public:
    static constexpr int kDefaultTimeoutMs = 5000;
    // After a call that got no answer, calls in this span answer Unavailable without waiting, so the
    // reads at start cost one timeout, not one each.
    static constexpr int kSilentServicePauseMs = 30000;
    // A call still unanswered this long may be waiting on the user: the keyring is then asked whether
    // it is locked (or, for a write, has no default collection to create), which is when it prompts.
    static constexpr int kPromptGraceMs = 1000;

    // bus: where to look for the secret service (the session bus for the program; tests may pass a
    // connection that is not connected). QtKeychain itself always talks to the session bus.
    explicit KeychainSecretStore(QString service, QDBusConnection bus = QDBusConnection::sessionBus(),
                                 int timeoutMs = kDefaultTimeoutMs);
    // The bus is taken from `bus` at the first call that needs it: the program's store is made at start,
    // before the session bus need be connected.
    KeychainSecretStore(QString service, std::function<QDBusConnection()> bus, int timeoutMs = kDefaultTimeoutMs);

    bool isAvailable() const override { return m_available; }
    std::optional<QString> read(const QString& key, Status* status = nullptr) override;
    void readLater(const QString& key, QObject* context, ReadDone done) override;
    Status write(const QString& key, const QString& value) override;
    Status remove(const QString& key) override;
    // No nested wait: the job runs on the event loop, and a write that did not store is followed by
    // a look at the service's "default" alias, so the problem reported is the real one.
    void writeLater(const QString& key, const std::optional<QString>& value, QObject* context, WriteDone done) override;
    Problem problem() const override { return m_problem; }

    // Whether a secret service is registered on the bus, or can be started by it.
    bool serviceReachable() const;

private:
    struct LaterRead {
        QString key;
        QPointer<QObject> context;
        ReadDone done;
    };
    // One call on its way to the service.
    struct Call {
        bool write = false;
        QTimer* bound = nullptr;
        // Answered, or given up at the bound.
        bool settled = false;
        // The keyring is asking the user about it: no bound, the answer is awaited.
        bool waitingForUser = false;
    };

    // Whether to ask the service now: reachable, and not silent a moment ago.
    bool worthAsking();
    void noteOutcome(Status status, bool answered);
    // The reachability check without waiting; the calls queued meanwhile go out when it answers.
    void checkReachableLater();
    void whenReachabilityKnown(std::function<void(bool reachable)> next);
    void reachabilityKnown(bool reachable);
    void startRead(LaterRead read);
    void startWrite(const QString& key, const std::optional<QString>& value, QPointer<QObject> context, WriteDone done);
    // After a write that did not store: asks the service for its default collection, then settles
    // the problem and runs done with the status.
    void explainFailedWrite(Status status, bool answered, std::function<void()> done);
    // After kPromptGraceMs without an answer: whether the keyring is prompting, and if so the call
    // waits for the user without a bound and the store says it is waiting.
    void watchForPrompt(const std::shared_ptr<Call>& call);
    void askWhetherKeyringPrompts(bool write, std::function<void(bool prompts)> answer);
    // The call has its answer (or was given up): it no longer waits for the user.
    void callSettled(const std::shared_ptr<Call>& call);
    void setProblem(Problem problem);

    QDBusConnection& bus() const;

    QString m_service;
    std::function<QDBusConnection()> m_busSource;
    mutable std::optional<QDBusConnection> m_bus;
    int m_timeoutMs;
    // Not known before the first call; assumed until then so nothing says "unavailable" early.
    bool m_available = true;
    QDeadlineTimer m_silentUntil;
    QList<std::function<void(bool)>> m_awaitingCheck;
    Problem m_problem = Problem::None;
    int m_callsWaitingForUser = 0;
    bool m_checking = false;
    // Context of the answers still to come: they end with the store.
    QObject m_guard;
};

} // namespace tessarine::platform
