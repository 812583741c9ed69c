/*
 * Joins the music and video controllers into the one state the strip reads. Five controller
 * signals are passed on as the single changed signal, which does not say what changed, so a
 * listener reads the getters again. These keep no copy and ask the controller at each call.
 */
#include "widgets/media/MediaStripState.h"

#include "widgets/media/MusicController.h"
#include "widgets/media/VideoBrowserController.h"

namespace tessarine::widgets::media {

MediaStripState::MediaStripState(MusicController& music, VideoBrowserController& video, QObject* parent)
    : strip::StripMediaState(parent), m_music(music), m_video(video)
{
    connect(&m_video, &VideoBrowserController::isPlayingChanged, this, &StripMediaState::changed);
    connect(&m_video, &VideoBrowserController::pageTitleChanged, this, &StripMediaState::changed);
    connect(&m_music, &MusicController::hasContentChanged, this, &StripMediaState::changed);
    connect(&m_music, &MusicController::upNextTrackCountChanged, this, &StripMediaState::changed);
    connect(&m_music, &MusicController::isPlayingChanged, this, &StripMediaState::changed);
}

std::optional<QString> MediaStripState::videoPageTitle() const
{
    return m_video.pageTitle();
}

bool MediaStripState::videoPlaying() const
{
    return m_video.isPlaying();
}

bool MediaStripState::musicHasContent() const
{
    return m_music.hasContent();
}

int MediaStripState::upNextTrackCount() const
{
    return m_music.upNextTrackCount();
}

// Passed straight on; the poll loop and its timing belong to the controller, and no state here
// changes.
void MediaStripState::restartMusicPolling()
{
    m_music.restartPollLoop();
}

} // namespace tessarine::widgets::media

#include "moc_MediaStripState.cpp"
