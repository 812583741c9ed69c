#include "platform/secrets/KeychainSecretStore.h"

#include "platform/instance/ProcessLifetime.h"
#include "platform/log/LogCategories.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace tessarine::platform {

namespace {

// Names under which a secret service answers on the session bus.
const QStringList& secretServiceNames()
{
    static const QStringList names = {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                      QStringLiteral("org.kde.kwalletd5")};
    return names;
}

SecretStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::Status::Unavailable;
    default:
        return SecretStore::Status::Failed;
    }
}

struct JobOutcome {
    SecretStore::Status status = SecretStore::Status::Unavailable;
    QString text;
    bool answered = false;
};

// Runs a job to its end or the timeout. A job that outlives the wait deletes itself when it finishes.
template <typename Job>
JobOutcome runJob(Job* job, int timeoutMs, const char* step, const QString& key)
{
    JobOutcome outcome;
    bool finished = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&QuitRequests::shared(), &QuitRequests::requested, &loop, &QEventLoop::quit);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        outcome.answered = true;
        outcome.status = statusOf(done->error());
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
            if (done->error() == QKeychain::NoError)
                outcome.text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
        }
        if (outcome.status == SecretStore::Status::Failed || outcome.status == SecretStore::Status::Unavailable)
            qCWarning(lcSecrets).noquote() << step << "of" << key << "failed:" << done->errorString();
        loop.quit();
    });
    job->setAutoDelete(true);
    job->start();
    // Once the program is quitting, a wait would only hold the quit back.
    if (!finished && !quitRequested()) {
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        if (quitRequested())
            qCWarning(lcSecrets) << step << "of" << key << "given up: the program is quitting";
        else
            qCWarning(lcSecrets) << step << "of" << key << "timed out after" << timeoutMs << "ms";
        outcome.status = SecretStore::Status::Unavailable;
    }
    return outcome;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QDBusConnection bus, int timeoutMs)
    : m_service(std::move(service)), m_bus(std::move(bus)), m_timeoutMs(timeoutMs), m_available(serviceReachable())
{
}

bool KeychainSecretStore::serviceReachable() const
{
    if (!m_bus.isConnected())
        return false;
    QDBusConnectionInterface* busInterface = m_bus.interface();
    if (!busInterface)
        return false;
    for (const QString& name : secretServiceNames()) {
        const QDBusReply<bool> registered = busInterface->isServiceRegistered(name);
        if (registered.isValid() && registered.value())
            return true;
    }
    const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
    if (!activatable.isValid())
        return false;
    for (const QString& name : secretServiceNames())
        if (activatable.value().contains(name))
            return true;
    return false;
}

bool KeychainSecretStore::worthAsking()
{
    if (!m_silentUntil.hasExpired()) {
        m_available = false;
        return false;
    }
    m_available = serviceReachable();
    return m_available;
}

void KeychainSecretStore::noteOutcome(Status status, bool answered)
{
    m_available = status != Status::Unavailable;
    if (!answered)
        m_silentUntil = QDeadlineTimer(kSilentServicePauseMs);
}

std::optional<QString> KeychainSecretStore::read(const QString& key, Status* status)
{
    JobOutcome outcome;
    if (worthAsking()) {
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setInsecureFallback(false);
        job->setKey(key);
        outcome = runJob(job, m_timeoutMs, "Reading", key);
        noteOutcome(outcome.status, outcome.answered);
    }
    if (status)
        *status = outcome.status;
    if (outcome.status != Status::Ok)
        return std::nullopt;
    return outcome.text;
}

SecretStore::Status KeychainSecretStore::write(const QString& key, const QString& value)
{
    if (!worthAsking())
        return Status::Unavailable;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    // The fallback would put the secret in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = runJob(job, m_timeoutMs, "Writing", key);
    noteOutcome(outcome.status, outcome.answered);
    return outcome.status;
}

SecretStore::Status KeychainSecretStore::remove(const QString& key)
{
    if (!worthAsking())
        return Status::Unavailable;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    const JobOutcome outcome = runJob(job, m_timeoutMs, "Removing", key);
    noteOutcome(outcome.status, outcome.answered);
    return outcome.status;
}

} // namespace tessarine::platform
