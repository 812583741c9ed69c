/*
 * Declares a widget that holds no playback state of its own: refresh() reads the controller and
 * the settings store again whenever either reports a change, and writes the result into the child
 * widgets.
 */
#pragma once

#include "widgets/media/VideoSymbolButton.h"

#include <QWidget>

class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::media {

class VideoBrowserController;

// The remote's full view: the page's thumbnail, title, browser and position, and the playback buttons.
class VideoWidgetView : public QWidget {
    Q_OBJECT
public:
    VideoWidgetView(VideoBrowserController& controller, settings::WidgetSettingsStore& store,
                    QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    // Both are borrowed and must outlive the view.
    VideoBrowserController& m_controller;
    settings::WidgetSettingsStore& m_store;
    // The constructor creates every widget below and Qt's parent chain deletes them, so these
    // pointers own nothing and are set for the view's whole life.
    QWidget* m_header = nullptr;
    QWidget* m_thumbnail = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_browser = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_controls = nullptr;
    VideoSymbolButton* m_seekBack = nullptr;
    VideoSymbolButton* m_playPause = nullptr;
    VideoSymbolButton* m_seekForward = nullptr;
    VideoSymbolButton* m_nextEpisode = nullptr;
    VideoSymbolButton* m_pip = nullptr;
};

} // namespace tessarine::widgets::media
