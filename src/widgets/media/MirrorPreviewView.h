#pragma once

#include <QImage>
#include <QWidget>

namespace tessarine::strip {
} // namespace tessarine::strip

namespace tessarine::widgets::media {

// The live picture: each frame scaled to fill the view (cropped, never letterboxed), flipped left to
// right when mirrored.
class MirrorPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit MirrorPreviewView(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    void setMirrored(bool mirrored);
    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    bool m_mirrored = true;
};

} // namespace tessarine::widgets::media
