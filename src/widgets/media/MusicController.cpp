#include "widgets/media/MusicController.h"

namespace tessarine::widgets::media {

MusicController::MusicController(QObject* parent) : QObject(parent)
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &MusicController::runPollRound);
}

MusicController& MusicController::shared()
{
    static auto* instance = new MusicController();
    return *instance;
}

bool MusicController::hasContent() const
{
    return m_isPlaying || !m_title.isEmpty() || !m_artist.isEmpty() || m_upNextTrackCount > 0;
}

void MusicController::restartPollLoop()
{
    m_pollTimer.stop();
    m_pollTimer.start();
    emit pollTaskChanged();
    // The first round runs on the next turn of the event loop, as a freshly started task would.
    QTimer::singleShot(0, this, [this] {
        if (m_pollTimer.isActive())
            runPollRound();
    });
}

void MusicController::stopPollLoop()
{
    if (!m_pollTimer.isActive())
        return;
    m_pollTimer.stop();
    emit pollTaskChanged();
}

void MusicController::runPollRound()
{
    ++m_pollRounds;
    pollOnce();
}

void MusicController::updateHasContent(bool before)
{
    if (before != hasContent())
        emit hasContentChanged();
}

void MusicController::setIsPlaying(bool value)
{
    if (m_isPlaying == value)
        return;
    const bool before = hasContent();
    m_isPlaying = value;
    emit isPlayingChanged();
    updateHasContent(before);
}

void MusicController::setNowPlaying(const QString& title, const QString& artist)
{
    if (m_title == title && m_artist == artist)
        return;
    const bool before = hasContent();
    m_title = title;
    m_artist = artist;
    emit nowPlayingChanged();
    updateHasContent(before);
}

void MusicController::setUpNextTrackCount(int value)
{
    if (m_upNextTrackCount == value)
        return;
    const bool before = hasContent();
    m_upNextTrackCount = value;
    emit upNextTrackCountChanged();
    updateHasContent(before);
}

} // namespace tessarine::widgets::media
