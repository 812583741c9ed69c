#include "widgets/media/VideoBrowserController.h"

namespace tessarine::widgets::media {

VideoBrowserController::VideoBrowserController(QObject* parent) : QObject(parent) {}

VideoBrowserController& VideoBrowserController::shared()
{
    static auto* instance = new VideoBrowserController();
    return *instance;
}

void VideoBrowserController::setIsPlaying(bool value)
{
    if (m_isPlaying == value)
        return;
    m_isPlaying = value;
    emit isPlayingChanged();
}

void VideoBrowserController::setPageTitle(const std::optional<QString>& value)
{
    if (m_pageTitle == value)
        return;
    m_pageTitle = value;
    emit pageTitleChanged();
}

} // namespace tessarine::widgets::media
