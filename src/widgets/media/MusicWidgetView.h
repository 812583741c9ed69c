/*
 * Declares a widget whose children are made once and then refilled by the private refresh()
 * whenever the controller or the settings report a change. The accessors hand out the children
 * themselves; they belong to the view through Qt's parent ownership and must not be deleted by a
 * caller.
 */
#pragma once

#include "widgets/media/MusicArtView.h"
#include "widgets/media/MusicVisualizerView.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
}

namespace tessarine::widgets::media {

class MusicController;

// The music widget's main view: the track with its artwork, or "Nothing playing", above the buttons
// and the visualizer.
class MusicWidgetView : public QWidget {
    Q_OBJECT
public:
    MusicWidgetView(MusicController& controller, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* artistLabel() const { return m_artist; }
    QLabel* nothingPlayingLabel() const { return m_nothing; }
    MusicArtView* artView() const { return m_art; }
    strip::SymbolButton* playPauseButton() const { return m_playPause; }
    MusicVisualizerView* visualizer() const { return m_visualizer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    // Both are held by reference and read on each refresh, so they must outlive the view.
    MusicController& m_controller;
    settings::WidgetSettingsStore& m_store;
    // Parent of the artwork, title and artist, so one call hides all three in favour of m_nothing.
    QWidget* m_trackRow;
    MusicArtView* m_art;
    QLabel* m_title;
    QLabel* m_artist;
    QLabel* m_nothing;
    strip::SymbolButton* m_playPause;
    MusicVisualizerView* m_visualizer;
};

} // namespace tessarine::widgets::media
