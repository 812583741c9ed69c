/*
 * Declares the adapter that answers the strip's questions about media from the two controllers.
 */
#pragma once

#include "strip/StripMediaState.h"

namespace tessarine::widgets::media {

class MusicController;
class VideoBrowserController;

// The strip's view of the music and video controllers.
class MediaStripState final : public strip::StripMediaState {
    Q_OBJECT
public:
    MediaStripState(MusicController& music, VideoBrowserController& video, QObject* parent = nullptr);

    std::optional<QString> videoPageTitle() const override;
    bool videoPlaying() const override;
    bool musicHasContent() const override;
    int upNextTrackCount() const override;
    void restartMusicPolling() override;

private:
    // Both are held by reference and not owned, so the controllers must outlive this object.
    MusicController& m_music;
    VideoBrowserController& m_video;
};

} // namespace tessarine::widgets::media
