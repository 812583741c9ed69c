#include "platform/secrets/KeychainSecretStore.h"

#include "platform/instance/ProcessLifetime.h"
#include "platform/log/LogCategories.h"
#include "platform/work/BackgroundLoad.h"
#include "platform/work/StartGate.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <dlfcn.h>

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

// The keychain maps the secret service's client library (with GLib's D-Bus and object libraries behind
// it) when its first job starts; mapped here first, that job finds it in memory.
BackgroundLoad& backendLoad()
{
    static auto* load = new BackgroundLoad([] { ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); });
    return *load;
}

// Every job starts through here. A job given up at its bound before it started still starts, and
// deletes itself when it finishes.
void startJob(QKeychain::Job* job)
{
    backendLoad().whenDone(job, [job] { job->start(); });
}

struct JobOutcome {
    SecretStore::Status status = SecretStore::Status::Unavailable;
    QString text;
    bool answered = false;
};

JobOutcome outcomeOf(QKeychain::Job* done, const char* step, const QString& key)
{
    JobOutcome outcome;
    outcome.answered = true;
    outcome.status = statusOf(done->error());
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done); read && done->error() == QKeychain::NoError)
        outcome.text = read->textData();
    if (outcome.status == SecretStore::Status::Failed || outcome.status == SecretStore::Status::Unavailable)
        qCWarning(lcSecrets).noquote() << step << "of" << key << "failed:" << done->errorString();
    return outcome;
}

void logUnanswered(const char* step, const QString& key, int timeoutMs)
{
    if (quitRequested())
        qCWarning(lcSecrets) << step << "of" << key << "given up: the program is quitting";
    else
        qCWarning(lcSecrets) << step << "of" << key << "timed out after" << timeoutMs << "ms";
}

// Runs a job to its end or the timeout. A job that outlives the wait deletes itself when it finishes.
JobOutcome runJob(QKeychain::Job* job, int timeoutMs, const char* step, const QString& key)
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
        outcome = outcomeOf(done, step, key);
        loop.quit();
    });
    job->setAutoDelete(true);
    startJob(job);
    // Once the program is quitting, a wait would only hold the quit back.
    if (!finished && !quitRequested()) {
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        logUnanswered(step, key, timeoutMs);
        outcome.status = SecretStore::Status::Unavailable;
    }
    return outcome;
}

bool anySecretServiceIn(const QStringList& names)
{
    for (const QString& name : secretServiceNames())
        if (names.contains(name))
            return true;
    return false;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QDBusConnection bus, int timeoutMs)
    : m_service(std::move(service)), m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

KeychainSecretStore::KeychainSecretStore(QString service, std::function<QDBusConnection()> bus, int timeoutMs)
    : m_service(std::move(service)), m_busSource(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

QDBusConnection& KeychainSecretStore::bus() const
{
    if (!m_bus)
        m_bus = m_busSource ? m_busSource() : QDBusConnection(QString());
    return *m_bus;
}

bool KeychainSecretStore::serviceReachable() const
{
    if (!bus().isConnected())
        return false;
    QDBusConnectionInterface* busInterface = bus().interface();
    if (!busInterface)
        return false;
    for (const QString& name : secretServiceNames()) {
        const QDBusReply<bool> registered = busInterface->isServiceRegistered(name);
        if (registered.isValid() && registered.value())
            return true;
    }
    const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
    return activatable.isValid() && anySecretServiceIn(activatable.value());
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
    if (!m_available)
        setProblem(Problem::NoService);
    // The service answers after all: what an earlier silence made the store say is no longer true.
    else if (answered && (status == Status::Ok || status == Status::NotFound) && m_problem == Problem::NoService)
        setProblem(Problem::None);
    if (!answered)
        m_silentUntil = QDeadlineTimer(kSilentServicePauseMs);
}

void KeychainSecretStore::setProblem(Problem problem)
{
    // Waiting for the user outranks what an earlier call ran into; it ends with the last such call.
    if (m_callsWaitingForUser > 0 && problem != Problem::WaitingForKeyring)
        return;
    if (m_problem == problem)
        return;
    m_problem = problem;
    problemChanged();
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

void KeychainSecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    // Reading starts the secret service and loads its libraries: the first window shows before that.
    if (!StartGate::isOpen()) {
        StartGate::whenOpen(&m_guard, [this, key, context = QPointer<QObject>(context), hadContext = context != nullptr,
                                       done = std::move(done)]() mutable {
            if (hadContext && !context)
                return;
            readLater(key, context, std::move(done));
        });
        return;
    }
    if (!m_silentUntil.hasExpired() || !bus().isConnected()) {
        m_available = false;
        if (context)
            done(std::nullopt, Status::Unavailable);
        return;
    }
    whenReachabilityKnown([this, read = LaterRead{key, context, std::move(done)}](bool reachable) {
        if (reachable && m_silentUntil.hasExpired())
            startRead(read);
        else if (read.context)
            read.done(std::nullopt, Status::Unavailable);
    });
}

void KeychainSecretStore::whenReachabilityKnown(std::function<void(bool reachable)> next)
{
    m_awaitingCheck.append(std::move(next));
    checkReachableLater();
}

void KeychainSecretStore::checkReachableLater()
{
    if (m_checking)
        return;
    m_checking = true;
    // Both lists in one round: running services, and those the bus would start on demand.
    auto ask = [this](const char* method) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
        return bus().asyncCall(call, m_timeoutMs);
    };
    auto* running = new QDBusPendingCallWatcher(ask("ListNames"), &m_guard);
    auto* startable = new QDBusPendingCallWatcher(ask("ListActivatableNames"), &m_guard);
    auto settled = std::make_shared<bool>(false);
    auto settle = [this, running, startable, settled] {
        if (*settled || !running->isFinished() || !startable->isFinished())
            return;
        *settled = true;
        const QDBusPendingReply<QStringList> names = *running;
        const QDBusPendingReply<QStringList> activatable = *startable;
        const bool reachable = (names.isValid() && anySecretServiceIn(names.value()))
                               || (activatable.isValid() && anySecretServiceIn(activatable.value()));
        running->deleteLater();
        startable->deleteLater();
        reachabilityKnown(reachable);
    };
    QObject::connect(running, &QDBusPendingCallWatcher::finished, &m_guard, settle);
    QObject::connect(startable, &QDBusPendingCallWatcher::finished, &m_guard, settle);
}

void KeychainSecretStore::reachabilityKnown(bool reachable)
{
    m_checking = false;
    const QList<std::function<void(bool)>> waiting = std::exchange(m_awaitingCheck, {});
    m_available = reachable;
    if (!reachable)
        setProblem(Problem::NoService);
    for (const auto& next : waiting)
        next(reachable);
}

void KeychainSecretStore::writeLater(const QString& key, const std::optional<QString>& value, QObject* context,
                                     WriteDone done)
{
    QPointer<QObject> caller(context);
    if (!m_silentUntil.hasExpired() || !bus().isConnected()) {
        m_available = false;
        setProblem(Problem::NoService);
        QMetaObject::invokeMethod(
            &m_guard,
            [caller, done] {
                if (caller && done)
                    done(Status::Unavailable);
            },
            Qt::QueuedConnection);
        return;
    }
    whenReachabilityKnown([this, key, value, caller, done](bool reachable) {
        if (reachable && m_silentUntil.hasExpired()) {
            startWrite(key, value, caller, done);
            return;
        }
        setProblem(Problem::NoService);
        if (caller && done)
            done(Status::Unavailable);
    });
}

void KeychainSecretStore::startWrite(const QString& key, const std::optional<QString>& value, QPointer<QObject> context,
                                     WriteDone done)
{
    QKeychain::Job* job = nullptr;
    if (value) {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(*value);
        job = write;
    } else {
        job = new QKeychain::DeletePasswordJob(m_service);
    }
    // The fallback would put the secret in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setAutoDelete(true);
    const char* step = value ? "Writing" : "Removing";
    auto call = std::make_shared<Call>();
    call->write = value.has_value();
    call->bound = new QTimer(&m_guard);
    call->bound->setSingleShot(true);
    auto finish = [context, done](Status status) {
        if (context && done)
            done(status);
    };
    QObject::connect(
        job, &QKeychain::Job::finished, &m_guard, [this, call, step, key, finish](QKeychain::Job* finished) {
            if (call->settled) {
                // The bound passed first and was reported as no service. A write that went through after
                // all means the secret is stored: what the silence made the store say is taken back, and
                // whoever shows it hears so (a settings page said "kept only until Tessarine quits").
                if (outcomeOf(finished, step, key).status == Status::Ok) {
                    QMetaObject::invokeMethod(
                        &m_guard,
                        [this] {
                            m_silentUntil = QDeadlineTimer();
                            noteOutcome(Status::Ok, true);
                            setProblem(Problem::None);
                        },
                        Qt::QueuedConnection);
                }
                return;
            }
            call->bound->stop();
            call->bound->deleteLater();
            callSettled(call);
            const JobOutcome outcome = outcomeOf(finished, step, key);
            const Status status =
                outcome.status == Status::NotFound && qstrcmp(step, "Removing") == 0 ? Status::Ok : outcome.status;
            // Handed on from the event loop, not from inside the keychain's own callback.
            QMetaObject::invokeMethod(
                &m_guard,
                [this, status, outcome, finish] {
                    if (status == Status::Ok) {
                        noteOutcome(status, true);
                        setProblem(Problem::None);
                        finish(status);
                    } else {
                        explainFailedWrite(status, outcome.answered, [finish, status] { finish(status); });
                    }
                },
                Qt::QueuedConnection);
        });
    QObject::connect(call->bound, &QTimer::timeout, &m_guard, [this, call, step, key, finish] {
        callSettled(call);
        call->bound->deleteLater();
        logUnanswered(step, key, m_timeoutMs);
        explainFailedWrite(Status::Unavailable, false, [finish] { finish(Status::Unavailable); });
    });
    call->bound->start(m_timeoutMs);
    watchForPrompt(call);
    startJob(job);
}

void KeychainSecretStore::watchForPrompt(const std::shared_ptr<Call>& call)
{
    QTimer::singleShot(kPromptGraceMs, &m_guard, [this, call] {
        if (call->settled)
            return;
        askWhetherKeyringPrompts(call->write, [this, call](bool prompts) {
            if (!prompts || call->settled || call->waitingForUser)
                return;
            // The user is being asked: that takes as long as it takes, and nothing is wrong meanwhile.
            call->waitingForUser = true;
            call->bound->stop();
            ++m_callsWaitingForUser;
            qCInfo(lcSecrets) << "The keyring is asking for its password; waiting for the answer";
            setProblem(Problem::WaitingForKeyring);
        });
    });
}

void KeychainSecretStore::askWhetherKeyringPrompts(bool write, std::function<void(bool prompts)> answer)
{
    QDBusMessage alias = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const int timeout = std::min(m_timeoutMs, 2000);
    auto* aliasWatcher = new QDBusPendingCallWatcher(bus().asyncCall(alias, timeout), &m_guard);
    QObject::connect(aliasWatcher, &QDBusPendingCallWatcher::finished, &m_guard,
                     [this, aliasWatcher, write, timeout, answer = std::move(answer)] {
                         aliasWatcher->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> collection = *aliasWatcher;
                         if (!collection.isValid())
                             return answer(false);
                         // No default collection: a write has the keyring ask for a new one's password.
                         if (collection.value().path() == QLatin1String("/"))
                             return answer(write);
                         QDBusMessage locked = QDBusMessage::createMethodCall(
                             QStringLiteral("org.freedesktop.secrets"), collection.value().path(),
                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
                         locked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
                         auto* lockWatcher = new QDBusPendingCallWatcher(bus().asyncCall(locked, timeout), &m_guard);
                         QObject::connect(lockWatcher, &QDBusPendingCallWatcher::finished, &m_guard,
                                          [lockWatcher, answer] {
                                              lockWatcher->deleteLater();
                                              const QDBusPendingReply<QDBusVariant> state = *lockWatcher;
                                              answer(state.isValid() && state.value().variant().toBool());
                                          });
                     });
}

void KeychainSecretStore::callSettled(const std::shared_ptr<Call>& call)
{
    if (call->settled)
        return;
    call->settled = true;
    if (!call->waitingForUser)
        return;
    call->waitingForUser = false;
    if (--m_callsWaitingForUser == 0 && m_problem == Problem::WaitingForKeyring)
        setProblem(Problem::None);
}

void KeychainSecretStore::explainFailedWrite(Status status, bool answered, std::function<void()> done)
{
    // A keyring without a default collection answers reads but cannot take a new item; asked to
    // create one, it may wait for a prompt nobody sees. Its "default" alias tells that case apart.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, std::min(m_timeoutMs, 2000)), &m_guard);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_guard,
                     [this, watcher, status, answered, done = std::move(done)] {
                         watcher->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> alias = *watcher;
                         if (alias.isValid() && alias.value().path() == QLatin1String("/")) {
                             setProblem(Problem::NoDefaultCollection);
                             qCWarning(lcSecrets) << "The secret service has no default collection: secrets are kept "
                                                     "for this run only";
                             // The service itself answers: no pause before the next call.
                             m_available = true;
                         } else {
                             noteOutcome(status, answered);
                             setProblem(alias.isValid() && answered ? Problem::Refused : Problem::NoService);
                         }
                         done();
                     });
}

void KeychainSecretStore::startRead(LaterRead read)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(read.key);
    job->setAutoDelete(true);
    // Whichever comes first, the answer or the bound, settles the read. A service that has just
    // started can answer after the bound: that answer still reaches the caller, and shows the
    // service is answering again. A keyring that asks the user first has no bound.
    auto call = std::make_shared<Call>();
    call->bound = new QTimer(&m_guard);
    call->bound->setSingleShot(true);
    auto pending = std::make_shared<LaterRead>(std::move(read));
    auto deliver = [pending](const JobOutcome& outcome) {
        if (!pending->context)
            return;
        if (outcome.status == Status::Ok)
            pending->done(outcome.text, outcome.status);
        else
            pending->done(std::nullopt, outcome.status);
    };
    QObject::connect(job, &QKeychain::Job::finished, &m_guard,
                     [this, pending, call, deliver](QKeychain::Job* finished) {
                         const JobOutcome outcome = outcomeOf(finished, "Reading", pending->key);
                         const bool late = call->settled;
                         if (!late) {
                             call->bound->stop();
                             call->bound->deleteLater();
                             callSettled(call);
                         } else if (outcome.status != Status::Ok && outcome.status != Status::NotFound) {
                             // A late failure (the bus giving up on the call, say) tells nothing new.
                             return;
                         }
                         // Handed over from the event loop, not from inside the keychain's own callback: a caller that
                         // writes at once (moving a plain copy over) waits for that write, and a wait nested in the
                         // callback never hears its answer.
                         QMetaObject::invokeMethod(
                             &m_guard,
                             [this, late, outcome, deliver] {
                                 if (late)
                                     m_silentUntil = QDeadlineTimer();
                                 noteOutcome(outcome.status, outcome.answered);
                                 deliver(outcome);
                             },
                             Qt::QueuedConnection);
                     });
    QObject::connect(call->bound, &QTimer::timeout, &m_guard, [this, pending, call, deliver] {
        callSettled(call);
        call->bound->deleteLater();
        logUnanswered("Reading", pending->key, m_timeoutMs);
        const JobOutcome unanswered;
        noteOutcome(unanswered.status, unanswered.answered);
        deliver(unanswered);
    });
    call->bound->start(m_timeoutMs);
    watchForPrompt(call);
    startJob(job);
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
    if (outcome.status == Status::Ok)
        setProblem(Problem::None);
    else if (outcome.status == Status::Failed)
        setProblem(Problem::Refused);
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
