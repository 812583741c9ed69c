#pragma once

#include "strip/StripItemActions.h"
#include "widgets/media/VideoViewParts.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::media {

class VideoBrowserController;

// The remote's strip item: a row of the thumbnail, the playback buttons and the page title. It opens no
// popover; a click outside its buttons does nothing. Its painted buttons are buttons of their own to
// the keyboard and to screen readers.
class VideoMenuBarView : public QWidget, public strip::PaintedControls {
    Q_OBJECT
public:
    VideoMenuBarView(VideoBrowserController& controller, settings::WidgetSettingsStore& store,
                     bool configureMenuBarPreview, QWidget* parent = nullptr);

    struct Part {
        VideoControl control;
        QRectF rect;
        QString symbol;
    };
    // The row's controls as laid out now, left to right (the thumbnail slot only when it is a button).
    QList<Part> parts() const;
    QList<strip::PaintedControl> paintedControls() const override;
    double scale() const;
    bool hasVisibleControls() const;
    // The title as drawn, or empty when none shows.
    QRectF titleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Layout {
        QRectF slot;
        bool slotIsTile = false;
        QList<Part> buttons;
        QRectF title;
        QString titleText;
        double width = 0;
    };
    Layout layoutRow() const;
    void relayout();

    VideoBrowserController& m_controller;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
};

} // namespace tessarine::widgets::media
