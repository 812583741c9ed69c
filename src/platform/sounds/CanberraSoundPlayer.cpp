#include "platform/sounds/CanberraSoundPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <canberra.h>

Q_LOGGING_CATEGORY(lcSounds, "tessarine.sounds", QtInfoMsg)

namespace tessarine::platform {

// Lives on the player's thread; owns the libcanberra context.
class CanberraWorker : public QObject {
    Q_OBJECT
public:
    ~CanberraWorker() override
    {
        // Cancels what still plays; its callbacks run before this returns.
        if (m_context)
            ca_context_destroy(m_context);
    }

    void play(quint32 id, const QString& name, const QString& file)
    {
        if (!open()) {
            emit ended(id, SoundPlayer::Outcome::notPlayed);
            return;
        }
        ca_proplist* props = nullptr;
        ca_proplist_create(&props);
        ca_proplist_sets(props, CA_PROP_EVENT_ID, name.toUtf8().constData());
        ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, QFile::encodeName(file).constData());
        ca_proplist_sets(props, CA_PROP_MEDIA_ROLE, "event");
        ca_proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
        const int result = ca_context_play_full(m_context, id, props, &CanberraWorker::finishedCallback, this);
        ca_proplist_destroy(props);
        if (result < 0) {
            qCDebug(lcSounds) << "Sound" << name << "not played:" << ca_strerror(result);
            emit ended(id, SoundPlayer::Outcome::notPlayed);
        }
    }

    void cancel(quint32 id)
    {
        if (m_context)
            ca_context_cancel(m_context, id);
    }

signals:
    // Emitted from whichever thread libcanberra reports on; the player receives it queued.
    void ended(quint32 id, tessarine::platform::SoundPlayer::Outcome outcome);

private:
    bool open()
    {
        if (m_context)
            return true;
        if (m_openFailed)
            return false;
        ca_context* context = nullptr;
        int result = ca_context_create(&context);
        if (result == CA_SUCCESS) {
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tessarine", CA_PROP_APPLICATION_ID,
                                    "vantorel.Tessarine", nullptr);
            result = ca_context_open(context);
        }
        if (result != CA_SUCCESS) {
            qCInfo(lcSounds) << "No sound output:" << ca_strerror(result);
            if (context)
                ca_context_destroy(context);
            m_openFailed = true;
            return false;
        }
        m_context = context;
        return true;
    }

    static void finishedCallback(ca_context*, uint32_t id, int error, void* userdata)
    {
        auto* self = static_cast<CanberraWorker*>(userdata);
        const auto outcome = error == CA_SUCCESS           ? SoundPlayer::Outcome::played
                             : error == CA_ERROR_CANCELED ? SoundPlayer::Outcome::stopped
                                                          : SoundPlayer::Outcome::notPlayed;
        emit self->ended(id, outcome);
    }

    ca_context* m_context = nullptr;
    bool m_openFailed = false;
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
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, name, path = *file] { worker->play(id, name, path); },
                              Qt::QueuedConnection);
    return true;
}

void CanberraSoundPlayer::stop(const QString& name)
{
    const auto it = m_playing.constFind(name);
    if (it == m_playing.cend())
        return;
    const quint32 id = *it;
    m_playing.erase(it);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->cancel(id); }, Qt::QueuedConnection);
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
