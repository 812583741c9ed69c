#include "platform/secrets/SecretStore.h"

#include "platform/paths/AppPaths.h"
#include "platform/secrets/KeychainSecretStore.h"

namespace tessarine::platform {

SecretStore& SecretStore::shared()
{
    static KeychainSecretStore store(AppPaths::appId());
    return store;
}

void SecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    Status status = Status::Ok;
    std::optional<QString> value = read(key, &status);
    if (context)
        done(std::move(value), status);
}

std::optional<QString> InMemorySecretStore::read(const QString& key, Status* status)
{
    Status result = Status::Ok;
    std::optional<QString> value;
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
    m_values.insert(key, value);
    return Status::Ok;
}

SecretStore::Status InMemorySecretStore::remove(const QString& key)
{
    if (!m_available)
        return Status::Unavailable;
    return m_values.remove(key) ? Status::Ok : Status::NotFound;
}

} // namespace tessarine::platform
