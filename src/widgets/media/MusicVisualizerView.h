#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace tessarine::widgets::media {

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

} // namespace tessarine::widgets::media
