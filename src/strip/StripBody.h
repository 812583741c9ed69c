#pragma once

#include "strip/StripMetrics.h"

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QPointer>
#include <QWidget>

namespace tessarine::strip {

class NotificationCapsule;
class StripRow;
class StripView;

// The horizontal strip laid out along its length: the row in its style (centred, dock chrome, notch
// split) and the message band below. Vertical strips show this same widget turned a quarter turn.
class StripBody : public QWidget {
    Q_OBJECT
public:
    explicit StripBody(StripView& view);

    StripRow* row() const { return m_row; }
    void setCapsule(NotificationCapsule* capsule);
    NotificationCapsule* capsule() const { return m_capsule; }
    // Places the row, the chrome and the message for the current metrics; returns the dock chrome's
    // outer size (zero outside the dock style).
    QSizeF relayout(const StripMetrics& metrics, bool hasItems);
    // The row took a new size (an item grew once its data came): placed again, so it stays centred
    // and on screen, and the window's shape follows.
    void rowResized();
    QRectF rowRect() const { return m_rowRect; }
    // Opaque drawing for a desktop without a compositor: the dock chrome without see-through or shadow.
    void setOpaque(bool opaque);
    // What the dock and notch styles draw (the dock chrome; the notch and the message below it), in
    // the body's coordinates; empty for the full-length styles, which draw the whole strip.
    QRegion drawnRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The notch body with its two flanks.
    QPainterPath notchPath() const;
    // The dock chrome (shadow, body, outline) or the notch, drawn anew.
    void paintShapes(QPainter& painter) const;

    // What the shapes look like, kept: an item's figure changing every few seconds repaints a small
    // part of the body, which then costs a copy of that part instead of the shadows' passes over it.
    struct PictureKey {
        QSize pixels;
        QRectF dock;
        QRectF notchBody;
        QRectF notchStrip;
        QColor material;
        double scale = 0;
        bool dockShown = false;
        bool notchShown = false;
        bool opaque = false;
        bool operator==(const PictureKey&) const = default;
    };
    QPixmap m_picture;
    PictureKey m_pictureKey;

    StripView& m_view;
    StripRow* m_row;
    QPointer<NotificationCapsule> m_capsule;
    QRectF m_rowRect;
    QRectF m_notchBodyRect;
    QRectF m_notchStripRect;
    QRectF m_dockRect;
    bool m_notch = false;
    bool m_dock = false;
    bool m_opaque = false;
    // The dock's body in the look, as see-through as the text on it allows.
    QColor m_material;
    double m_scale = 1;
};

} // namespace tessarine::strip
