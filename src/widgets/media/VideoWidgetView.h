#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::media {

class VideoBrowserController;

// A plain button showing one of the remote's symbols in the palette's text colour (or its secondary
// colour when muted).
class VideoSymbolButton : public QAbstractButton {
public:
    VideoSymbolButton(const QString& symbol, double symbolSize, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    bool m_muted = false;
};

// The remote's full view: the page's thumbnail, title, browser and position, and the playback buttons.
class VideoWidgetView : public QWidget {
    Q_OBJECT
public:
    VideoWidgetView(VideoBrowserController& controller, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    VideoBrowserController& m_controller;
    settings::WidgetSettingsStore& m_store;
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
