#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

namespace tessarine::widgets::media {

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

} // namespace tessarine::widgets::media
