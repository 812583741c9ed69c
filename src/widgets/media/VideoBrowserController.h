#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessarine::widgets::media {

// The browser video the remote tracks, as the strip reads it. The media subsystem completes it.
class VideoBrowserController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString pageTitle READ pageTitleText NOTIFY pageTitleChanged)
public:
    explicit VideoBrowserController(QObject* parent = nullptr);

    static VideoBrowserController& shared();

    bool isPlaying() const { return m_isPlaying; }
    // None while no video is tracked.
    std::optional<QString> pageTitle() const { return m_pageTitle; }
    QString pageTitleText() const { return m_pageTitle.value_or(QString()); }

    void setIsPlaying(bool value);
    void setPageTitle(const std::optional<QString>& value);

signals:
    void isPlayingChanged();
    void pageTitleChanged();

private:
    bool m_isPlaying = false;
    std::optional<QString> m_pageTitle;
};

} // namespace tessarine::widgets::media
