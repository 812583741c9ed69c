#pragma once

#include "settings/WidgetRegistrar.h"

#include <memory>

namespace tessarine::widgets::media {

class MirrorCameraSession;
class MusicController;
class VideoBrowserController;
class VoiceMemoManager;

// The media folder as the program holds it: the kit's instances it was registered over and the
// folder's models, each made when a view first needs it. The music, video and camera models speak to
// the desktop's players, the browser and the camera, of which there is one each: they are always the
// program's, which the strip's layout and the palette reach too.
class MediaModule {
public:
    // A module whose voice memos are its own, over `services`.
    explicit MediaModule(settings::WidgetServices services);
    ~MediaModule();
    MediaModule(const MediaModule&) = delete;
    MediaModule& operator=(const MediaModule&) = delete;

    // The running program's module.
    static std::shared_ptr<MediaModule> program();

    const settings::WidgetServices& services() const { return m_services; }
    MusicController& music();
    VideoBrowserController& video();
    MirrorCameraSession& camera();
    VoiceMemoManager& voiceMemos();

private:
    struct ProgramModels {};
    MediaModule(settings::WidgetServices services, ProgramModels);

    settings::WidgetServices m_services;
    const bool m_programModels = false;
    std::unique_ptr<VoiceMemoManager> m_voiceMemos;
};

} // namespace tessarine::widgets::media
