#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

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

// The live picture: each frame scaled to fill the view (cropped, never letterboxed), flipped left to
// right when mirrored.
class MirrorPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit MirrorPreviewView(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    void setMirrored(bool mirrored);
    bool isMirrored() const { return m_mirrored; }
    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    bool m_mirrored = true;
};

// The popover: the live preview, the setup error, or the camera-off message, by the permission.
class MirrorPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewWidth = 320;
    static constexpr int kPreviewHeight = 240;

    MirrorPopoverContent(MirrorCameraSession& camera, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
    ~MirrorPopoverContent() override;

    enum class Shown { preview, error, progress, denied, nothing };
    Shown shown() const;
    MirrorPreviewView* preview() const { return m_preview; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* privacyButton() const { return m_privacyButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    MirrorCameraSession& m_camera;
    settings::WidgetSettingsStore& m_store;
    QStackedLayout* m_stack;
    MirrorPreviewView* m_preview;
    QLabel* m_error;
    QWidget* m_progress;
    QWidget* m_denied;
    QWidget* m_nothing;
    QPushButton* m_privacyButton;
    bool m_capturing = false;
};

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

    MirrorCameraSession& m_camera;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_showPopover = false;
    strip::SymbolButton* m_symbol;
    strip::PopoverAnchor* m_anchor;
};

// The mirror's settings page.
class MirrorWidgetView : public QWidget {
    Q_OBJECT
public:
    MirrorWidgetView(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::media
