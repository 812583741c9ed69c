#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
}

namespace tessarine::widgets::media {

class MusicController;

// The bars' colour: the colour's red, green and blue at a fixed 40 % opacity.
QColor visualizerBarColor(const QColor& color);

// Three bars that move while music plays. While idle they stand still and no timer runs.
class MusicVisualizerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameIntervalMs = 80;

    MusicVisualizerView(bool isPlaying, double size, QColor color, double barWidth, double spacing,
                        QWidget* parent = nullptr);

    // The bars' share of the full height at time t (seconds since 1 January 2001, UTC).
    static std::array<double, 3> barFractions(double t, bool isPlaying);
    // Each bar's drawn height: the fraction of the size, at least 2.
    static std::array<double, 3> barHeights(double t, bool isPlaying, double size);

    void setIsPlaying(bool isPlaying);
    bool isPlaying() const { return m_isPlaying; }
    bool isAnimating() const { return m_timer.isActive(); }
    void setColor(const QColor& color);
    // Tests fix the frame time.
    void setTimeSource(std::function<double()> now) { m_now = std::move(now); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    bool m_isPlaying;
    double m_size;
    QColor m_color;
    double m_barWidth;
    double m_spacing;
    QTimer m_timer;
    std::function<double()> m_now;
};

// The album artwork: in a circle on the strip, a rounded square in the main view, each with its own
// placeholder while there is no picture.
class MusicArtView : public QWidget {
    Q_OBJECT
public:
    enum class Shape { stripCircle, roundedSquare };
    MusicArtView(Shape shape, double side, double frame, QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void setSide(double side, double frame);
    bool showsPlaceholder() const { return m_image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape;
    double m_side;
    double m_frame;
    QImage m_image;
};

// The music widget's strip item: artwork, previous, play/pause and next, the visualizer and the title.
class MusicMenuBarView : public QWidget {
    Q_OBJECT
public:
    MusicMenuBarView(MusicController& controller, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                     QWidget* parent = nullptr);

    double scale() const;
    MusicArtView* artView() const { return m_art; }
    strip::SymbolButton* previousButton() const { return m_previous; }
    strip::SymbolButton* playPauseButton() const { return m_playPause; }
    strip::SymbolButton* nextButton() const { return m_next; }
    MusicVisualizerView* visualizer() const { return m_visualizer; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MusicController& m_controller;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    QHBoxLayout* m_row;
    MusicArtView* m_art;
    strip::SymbolButton* m_previous;
    strip::SymbolButton* m_playPause;
    strip::SymbolButton* m_next;
    MusicVisualizerView* m_visualizer;
    QLabel* m_title;
};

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

    MusicController& m_controller;
    settings::WidgetSettingsStore& m_store;
    QWidget* m_trackRow;
    MusicArtView* m_art;
    QLabel* m_title;
    QLabel* m_artist;
    QLabel* m_nothing;
    strip::SymbolButton* m_playPause;
    MusicVisualizerView* m_visualizer;
};

} // namespace tessarine::widgets::media
