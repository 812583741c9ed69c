#pragma once

#include "platform/secrets/SecretStore.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <utility>

namespace tessarine::testing {

// A secret service that answers reads only when the test says so, with the value as it stood when
// asked; writes and removals go through at once and are counted, and so are reads that wait.
class SecretsAnsweringLater final : public platform::SecretStore {
public:
    explicit SecretsAnsweringLater(platform::InMemorySecretStore& backing) : m_backing(backing) {}

    bool isAvailable() const override { return m_backing.isAvailable(); }
    std::optional<QString> read(const QString& key, Status* status) override
    {
        ++waitingReads;
        return m_backing.read(key, status);
    }
    void readLater(const QString& key, QObject* context, ReadDone done) override
    {
        Status status = Status::Ok;
        std::optional<QString> value = m_backing.read(key, &status);
        m_asked.append([context = QPointer<QObject>(context), done = std::move(done), value, status] {
            if (context)
                done(value, status);
        });
    }
    Status write(const QString& key, const QString& value) override
    {
        ++changes;
        return m_backing.write(key, value);
    }
    Status remove(const QString& key) override
    {
        ++changes;
        return m_backing.remove(key);
    }

    qsizetype pendingReads() const { return m_asked.size(); }
    void answerAll()
    {
        for (const auto& answer : std::exchange(m_asked, {}))
            answer();
    }

    int changes = 0;
    int waitingReads = 0;

private:
    platform::InMemorySecretStore& m_backing;
    QList<std::function<void()>> m_asked;
};

} // namespace tessarine::testing
