/*
 * Hands out the media models to the views. Music, video and camera come from their shared
 * instances whichever module is asked. Voice memos depend on how the module was built: the
 * program's module passes on the shared manager, while one built over services makes its own at
 * the first request and keeps it.
 */
#include "widgets/media/MediaModule.h"

#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QCoreApplication>

namespace tessarine::widgets::media {

MediaModule::MediaModule(settings::WidgetServices services) : m_services(services)
{
}

MediaModule::MediaModule(settings::WidgetServices services, ProgramModels) : m_services(services), m_programModels(true)
{
}

// Defined here because the header only declares VoiceMemoManager, and its unique_ptr needs the
// full type to delete it.
MediaModule::~MediaModule() = default;

std::shared_ptr<MediaModule> MediaModule::program()
{
    // Never released, like the models it hands out.
    static auto* module =
        new std::shared_ptr<MediaModule>(new MediaModule(settings::WidgetServices::program(), ProgramModels{}));
    return *module;
}

MusicController& MediaModule::music()
{
    return MusicController::shared();
}

VideoBrowserController& MediaModule::video()
{
    return VideoBrowserController::shared();
}

MirrorCameraSession& MediaModule::camera()
{
    return MirrorCameraSession::shared();
}

VoiceMemoManager& MediaModule::voiceMemos()
{
    if (m_programModels)
        return VoiceMemoManager::shared();
    // Later calls find the pointer set and return the same manager, so the quit connection and the
    // failure notices are set up once per module.
    if (!m_voiceMemos) {
        m_voiceMemos = std::make_unique<VoiceMemoManager>(m_services.defaults, m_services.store, m_services.clock,
                                                          systemVoiceMemoBackends());
        // A recording in progress is finished and kept when the program quits.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, m_voiceMemos.get(),
                             [manager = m_voiceMemos.get()] { manager->finishForQuit(); });
        announceFailuresOnTheStrip(*m_voiceMemos);
    }
    return *m_voiceMemos;
}

} // namespace tessarine::widgets::media
