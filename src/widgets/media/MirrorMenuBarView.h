/*
 * Puts the mirror's camera symbol in the strip and opens the preview popover on a click. A press
 * leads to click(), which sets m_showPopover and hands it to the anchor through updatePopover().
 */
#pragma once

#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::media {

class MirrorCameraSession;

// The mirror's strip item: the camera symbol; a left or right click opens the preview.
class MirrorMenuBarView : public QWidget {
    Q_OBJECT
public:
    MirrorMenuBarView(MirrorCameraSession& camera, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                      QWidget* parent = nullptr);

    bool showPopover() const { return m_showPopover; }
    void click();
    strip::StripPopover* popover() const;
    strip::SymbolButton* symbol() const { return m_symbol; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updatePopover();
    void refresh();

    // The camera and the store are kept by reference and passed on whenever popover content is
    // built, so both must outlive this view.
    MirrorCameraSession& m_camera;
    settings::WidgetSettingsStore& m_store;
    // When true, the symbol keeps its base size whatever the menu bar scale is.
    bool m_preview;
    bool m_showPopover = false;
    strip::SymbolButton* m_symbol;
    strip::PopoverAnchor* m_anchor;
};

} // namespace tessarine::widgets::media
