/*
 * Supplies the shared store, the fallback forms of the deferred calls, the watcher list, the text
 * for each problem and the in-memory store. The fallbacks run the virtual synchronous calls and
 * hand over the result before returning, so a backend that must not block its caller has to
 * override them. A store calls problemChanged itself after its problem changes; nothing here polls
 * for it.
 */
#include "platform/secrets/SecretStore.h"

#include "platform/paths/AppPaths.h"
#include "platform/secrets/KeychainSecretStore.h"

#include <QObject>

namespace tessarine::platform {

SecretStore& SecretStore::shared()
{
    static KeychainSecretStore store(AppPaths::appId(), [] { return QDBusConnection::sessionBus(); });
    return store;
}

void SecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    Status status = Status::Ok;
    std::optional<QString> value = read(key, &status);
    if (context)
        done(std::move(value), status);
}

void SecretStore::writeLater(const QString& key, const std::optional<QString>& value, QObject* context, WriteDone done)
{
    // An empty string is still a value and is written; only nullopt removes, so done may then get
    // NotFound.
    const Status status = value ? write(key, *value) : remove(key);
    if (context && done)
        done(status);
}

void SecretStore::watchProblem(QObject* context, std::function<void()> changed)
{
    m_problemWatchers.append({QPointer<QObject>(context), std::move(changed)});
}

void SecretStore::problemChanged()
{
    // A destroyed context leaves its QPointer null; its entry stays in the list until this pass.
    m_problemWatchers.removeIf([](const auto& watcher) { return !watcher.first; });
    // A copy: a watcher may add another.
    const auto watchers = m_problemWatchers;
    for (const auto& [context, changed] : watchers) {
        // Tested again because an earlier watcher in this loop may have destroyed this context. A
        // watcher added meanwhile first runs at the next change.
        if (context && changed)
            changed();
    }
}

QString secretStoreProblemText(SecretStore::Problem problem, const QString& what)
{
    switch (problem) {
    case SecretStore::Problem::None:
        return {};
    case SecretStore::Problem::NoService:
        return QStringLiteral("No secret service is running: %1 is kept only until Tessarine quits.").arg(what);
    case SecretStore::Problem::NoDefaultCollection:
        return QStringLiteral("The keyring has no default collection, so %1 is kept only until Tessarine quits "
                              "and will not survive a restart. Create a keyring and set it as the default "
                              "(in Passwords and Keys: File > New > Password Keyring, then \"Set as Default\").")
            .arg(what);
    case SecretStore::Problem::Refused:
        return QStringLiteral("The keyring refused to store %1 (it may be locked): it is kept only until "
                              "Tessarine quits.")
            .arg(what);
    case SecretStore::Problem::WaitingForKeyring:
        return QStringLiteral("Waiting for the keyring: answer its prompt on your screen (to unlock it, or to "
                              "create one) and %1 is kept there.")
            .arg(what);
    }
    // Reached only by a value outside the enumeration; without a default case, the compiler can
    // warn about an unhandled problem.
    return {};
}

std::optional<QString> InMemorySecretStore::read(const QString& key, Status* status)
{
    Status result = Status::Ok;
    std::optional<QString> value;
    // Tested first, so a store both unavailable and unreadable reports Unavailable, not Failed.
    if (!m_available) {
        result = Status::Unavailable;
    } else if (!m_readable) {
        result = Status::Failed;
    } else if (auto it = m_values.constFind(key); it != m_values.cend()) {
        value = *it;
    } else {
        result = Status::NotFound;
    }
    if (status)
        *status = result;
    return value;
}

SecretStore::Status InMemorySecretStore::write(const QString& key, const QString& value)
{
    if (!m_available)
        return Status::Unavailable;
    // A failed write leaves the key's earlier value in place.
    if (m_problem != Problem::None)
        return Status::Failed;
    m_values.insert(key, value);
    return Status::Ok;
}

SecretStore::Status InMemorySecretStore::remove(const QString& key)
{
    if (!m_available)
        return Status::Unavailable;
    // Ignores m_problem and m_readable. Removing a stored key twice gives Ok, then NotFound.
    return m_values.remove(key) ? Status::Ok : Status::NotFound;
}

} // namespace tessarine::platform
