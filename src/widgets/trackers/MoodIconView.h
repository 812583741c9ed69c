#pragma once

#include "widgets/trackers/MoodManager.h"

#include <QImage>
#include <QWidget>

namespace tessarine::widgets::trackers {

// The picture a mood is drawn with: its own file once the picture kit has decoded it, else its mood
// image, else none (a symbol is drawn instead). `loading` says the own picture is still on its way.
QImage moodImage(const Mood& mood, bool* loading = nullptr);
// The symbol a mood without a picture shows: its icon without a trailing ".fill".
QString moodSymbolName(const Mood& mood);

// A mood's icon in a frame of the caller's size. Pictures keep their colours and aspect ratio inside
// the frame; a symbol is drawn 17 x scale in the view's text colour (or the tint), centred, and may
// be larger than the frame.
class MoodIconView : public QWidget {
    Q_OBJECT
public:
    MoodIconView(const Mood& mood, QSize frame, double scale, QWidget* parent = nullptr);

    void setMood(const Mood& mood);
    const Mood& mood() const { return m_mood; }
    void setScale(double scale);
    // Colours a symbol (not a picture); invalid: the palette's text colour.
    void setTint(const QColor& tint);
    bool isDrawingImage() const { return !m_image.isNull(); }
    int symbolSize() const;
    void setClipToCircle(bool clip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateSize();

    Mood m_mood;
    QSize m_frame;
    double m_scale;
    QColor m_tint;
    QImage m_image;
    bool m_clip = false;
    QMetaObject::Connection m_waitsForPicture;
    QMetaObject::Connection m_waitsForDrawing;
    bool m_drawingAsset = false;
};

} // namespace tessarine::widgets::trackers
