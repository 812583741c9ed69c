/*
 * Declares a row of child widgets whose look is recomputed as a whole by refresh() from the
 * controller and the settings store. Both are held by reference, so they must outlive the view.
 * The accessors hand out child widgets that the view owns through Qt parenting, so callers must
 * not delete them.
 */
#pragma once

#include "widgets/media/MusicArtView.h"
#include "widgets/media/MusicVisualizerView.h"

#include <QWidget>

#include <array>
#include <functional>

class QHBoxLayout;
class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
}

namespace tessarine::widgets::media {

class MusicController;

// The music widget's strip item: artwork, previous, play/pause and next, the visualizer and the title.
class MusicMenuBarView : public QWidget {
    Q_OBJECT
public:
    MusicMenuBarView(MusicController& controller, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                     QWidget* parent = nullptr);

    // The factor applied to the artwork, button, title and margin sizes; a preview gets 1.0
    // whatever the store holds.
    double scale() const;
    MusicArtView* artView() const { return m_art; }
    strip::SymbolButton* playPauseButton() const { return m_playPause; }
    MusicVisualizerView* visualizer() const { return m_visualizer; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MusicController& m_controller;
    settings::WidgetSettingsStore& m_store;
    // When true, showing the view also leaves the controller's poll loop alone.
    bool m_preview;
    QHBoxLayout* m_row;
    MusicArtView* m_art;
    strip::SymbolButton* m_previous;
    strip::SymbolButton* m_playPause;
    strip::SymbolButton* m_next;
    MusicVisualizerView* m_visualizer;
    QLabel* m_title;
};

} // namespace tessarine::widgets::media
