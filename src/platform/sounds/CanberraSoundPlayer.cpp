#include "platform/sounds/CanberraSoundPlayer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <canberra.h>

#include <type_traits>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcSounds, "tessarine.sounds", QtInfoMsg)

namespace tessarine::platform {

namespace {

// What there is of a sound server to connect to: its address from the environment, or the sockets
// PulseAudio and PipeWire put in the runtime folder, with their times. A server that starts changes it.
QByteArray soundServerFingerprint()
{
    QByteArray out = qgetenv("PULSE_SERVER");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return out;
    for (const QString& socket : {QStringLiteral("/pulse/native"), QStringLiteral("/pipewire-0")}) {
        const QFileInfo info(runtime + socket);
        if (info.exists())
            out += '|' + QFile::encodeName(info.filePath()) + '@'
                   + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    }
    return out;
}

// libcanberra and what it brings (the sound server's client, the Vorbis decoder, the sound theme's
// cache) are loaded with the first sound, on the player's thread, rather than with the timers at every
// start.
struct Canberra {
    decltype(&ca_context_create) contextCreate = nullptr;
    decltype(&ca_context_destroy) contextDestroy = nullptr;
    decltype(&ca_context_change_props) contextChangeProps = nullptr;
    decltype(&ca_context_open) contextOpen = nullptr;
    decltype(&ca_context_play_full) contextPlayFull = nullptr;
    decltype(&ca_context_cancel) contextCancel = nullptr;
    decltype(&ca_proplist_create) proplistCreate = nullptr;
    decltype(&ca_proplist_sets) proplistSets = nullptr;
    decltype(&ca_proplist_destroy) proplistDestroy = nullptr;
    decltype(&ca_strerror) strerror = nullptr;
    // Why it could not be loaded; empty when it was.
    QString failure;

    QString errorText(int error) const { return failure.isEmpty() ? QString::fromUtf8(strerror(error)) : failure; }
};

const Canberra& canberra()
{
    static const Canberra library = [] {
        Canberra c;
        void* handle = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            c.failure = QStringLiteral("libcanberra could not be loaded: %1").arg(QString::fromLocal8Bit(::dlerror()));
            return c;
        }
        const auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
            if (!slot && c.failure.isEmpty())
                c.failure = QStringLiteral("libcanberra has no %1").arg(QLatin1String(name));
        };
        bind(c.contextCreate, "ca_context_create");
        bind(c.contextDestroy, "ca_context_destroy");
        bind(c.contextChangeProps, "ca_context_change_props");
        bind(c.contextOpen, "ca_context_open");
        bind(c.contextPlayFull, "ca_context_play_full");
        bind(c.contextCancel, "ca_context_cancel");
        bind(c.proplistCreate, "ca_proplist_create");
        bind(c.proplistSets, "ca_proplist_sets");
        bind(c.proplistDestroy, "ca_proplist_destroy");
        bind(c.strerror, "ca_strerror");
        return c;
    }();
    return library;
}

// Without an output, sounds are not tried again for this long unless a sound server appears: each
// attempt on a machine without one costs the audio libraries a burst of lines on standard error.
constexpr qint64 kQuietRetryMs = 60'000;

} // namespace

// Lives on the player's thread; owns the libcanberra context.
class CanberraWorker : public QObject {
    Q_OBJECT
public:
    ~CanberraWorker() override
    {
        // Cancels what still plays; its callbacks run before this returns.
        if (m_context)
            canberra().contextDestroy(m_context);
    }

    void play(quint32 id, const QString& name, const QString& file)
    {
        if (m_unavailable && !worthTryingAgain()) {
            emit ended(id, SoundPlayer::Outcome::notPlayed);
            return;
        }
        if (!open()) {
            markUnavailable(canberra().errorText(m_lastOpenError));
            emit ended(id, SoundPlayer::Outcome::notPlayed);
            return;
        }
        const Canberra& ca = canberra();
        ca_proplist* props = nullptr;
        ca.proplistCreate(&props);
        ca.proplistSets(props, CA_PROP_EVENT_ID, name.toUtf8().constData());
        ca.proplistSets(props, CA_PROP_MEDIA_FILENAME, QFile::encodeName(file).constData());
        ca.proplistSets(props, CA_PROP_MEDIA_ROLE, "event");
        ca.proplistSets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
        const int result = ca.contextPlayFull(m_context, id, props, &CanberraWorker::finishedCallback, this);
        ca.proplistDestroy(props);
        if (result < 0) {
            qCDebug(lcSounds) << "Sound" << name << "not played:" << ca.errorText(result);
            markUnavailable(ca.errorText(result));
            emit ended(id, SoundPlayer::Outcome::notPlayed);
        }
    }

    // A play that ended without sound for want of an output (not a bad file, not a stop).
    void playFailed(int error)
    {
        if (error != CA_ERROR_CANCELED && error != CA_ERROR_CORRUPT && error != CA_ERROR_NOTSUPPORTED)
            markUnavailable(canberra().errorText(error));
    }

    void playSucceeded()
    {
        if (m_unavailable)
            qCInfo(lcSounds) << "Sound output is available again";
        m_unavailable = false;
        m_reported = false;
    }

    void cancel(quint32 id)
    {
        if (m_context)
            canberra().contextCancel(m_context, id);
    }

signals:
    // Emitted from whichever thread libcanberra reports on; the player receives it queued.
    void ended(quint32 id, tessarine::platform::SoundPlayer::Outcome outcome);

private:
    bool open()
    {
        if (m_context)
            return true;
        const Canberra& ca = canberra();
        if (!ca.failure.isEmpty()) {
            m_lastOpenError = CA_ERROR_NOTAVAILABLE;
            return false;
        }
        ca_context* context = nullptr;
        int result = ca.contextCreate(&context);
        if (result == CA_SUCCESS) {
            ca.contextChangeProps(context, CA_PROP_APPLICATION_NAME, "Tessarine", CA_PROP_APPLICATION_ID,
                                  "vantorel.Tessarine", nullptr);
            result = ca.contextOpen(context);
        }
        if (result != CA_SUCCESS) {
            if (context)
                ca.contextDestroy(context);
            m_lastOpenError = result;
            return false;
        }
        m_context = context;
        return true;
    }

    // Said once per outage, not at every repeat of an alarm; the context is made anew at the next try, so
    // an output or server that appears meanwhile is used.
    void markUnavailable(const QString& reason)
    {
        if (!m_reported)
            qCInfo(lcSounds) << "No sound output:" << reason;
        m_reported = true;
        m_unavailable = true;
        m_failedFingerprint = soundServerFingerprint();
        m_sinceFailure.start();
        if (m_context) {
            canberra().contextDestroy(m_context);
            m_context = nullptr;
        }
    }

    bool worthTryingAgain() const
    {
        if (soundServerFingerprint() != m_failedFingerprint) {
            qCDebug(lcSounds) << "A sound server appeared; trying the sound output again";
            return true;
        }
        return m_sinceFailure.hasExpired(kQuietRetryMs);
    }

    static void finishedCallback(ca_context*, uint32_t id, int error, void* userdata)
    {
        auto* self = static_cast<CanberraWorker*>(userdata);
        // Back on the player's thread: the context may only be changed there.
        QMetaObject::invokeMethod(
            self,
            [self, error] {
                if (error == CA_SUCCESS)
                    self->playSucceeded();
                else
                    self->playFailed(error);
            },
            Qt::QueuedConnection);
        const auto outcome = error == CA_SUCCESS          ? SoundPlayer::Outcome::played
                             : error == CA_ERROR_CANCELED ? SoundPlayer::Outcome::stopped
                                                          : SoundPlayer::Outcome::notPlayed;
        emit self->ended(id, outcome);
    }

    ca_context* m_context = nullptr;
    int m_lastOpenError = CA_SUCCESS;
    bool m_unavailable = false;
    bool m_reported = false;
    QByteArray m_failedFingerprint;
    QElapsedTimer m_sinceFailure;
};

CanberraSoundPlayer::CanberraSoundPlayer(QString theme, QStringList baseDirs, QObject* parent)
    : SoundPlayer(parent), m_theme(std::move(theme)), m_baseDirs(std::move(baseDirs)), m_worker(new CanberraWorker)
{
    qRegisterMetaType<SoundPlayer::Outcome>();
    m_thread.setObjectName(QStringLiteral("sounds"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &CanberraWorker::ended, this, &CanberraSoundPlayer::requestEnded, Qt::QueuedConnection);
    m_thread.start();
}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    m_thread.quit();
    m_thread.wait();
}

std::optional<QString> CanberraSoundPlayer::soundFile(const QString& name) const
{
    const QString theme = m_theme.isEmpty() ? desktopSoundThemeName() : m_theme;
    return findThemeSound(name, theme, m_baseDirs.isEmpty() ? soundThemeBaseDirs() : m_baseDirs);
}

bool CanberraSoundPlayer::hasSound(const QString& name) const
{
    return soundFile(name).has_value();
}

bool CanberraSoundPlayer::play(const QString& name)
{
    const auto file = soundFile(name);
    if (!file)
        return false;
    if (m_playing.contains(name))
        return true;
    const quint32 id = m_nextId++;
    m_playing.insert(name, id);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, name, path = *file] { worker->play(id, name, path); }, Qt::QueuedConnection);
    return true;
}

void CanberraSoundPlayer::stop(const QString& name)
{
    const auto it = m_playing.constFind(name);
    if (it == m_playing.cend())
        return;
    const quint32 id = *it;
    m_playing.erase(it);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id] { worker->cancel(id); }, Qt::QueuedConnection);
    emit finished(name, Outcome::stopped);
}

void CanberraSoundPlayer::requestEnded(quint32 id, Outcome outcome)
{
    // A stopped request has already been reported and forgotten.
    for (auto it = m_playing.begin(); it != m_playing.end(); ++it) {
        if (*it == id) {
            const QString name = it.key();
            m_playing.erase(it);
            emit finished(name, outcome);
            return;
        }
    }
}

} // namespace tessarine::platform

#include "CanberraSoundPlayer.moc"

#include "moc_CanberraSoundPlayer.cpp"
