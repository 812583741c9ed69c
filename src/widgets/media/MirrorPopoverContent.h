/*
 * Declares the popover's content widget, which shows one page of a stack according to the camera's
 * permission and setup error. shown() works the page out from the session at each call, so no
 * stored page state can go stale.
 */
#pragma once

#include "widgets/media/MirrorPreviewView.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
} // namespace tessarine::strip

namespace tessarine::widgets::media {

class MirrorCameraSession;

// The popover: the live preview, the setup error, or the camera-off message, by the permission.
class MirrorPopoverContent : public QWidget {
    Q_OBJECT
public:
    // The preview takes its fixed size from these two constants, and the error and denied pages
    // their width.
    static constexpr int kPreviewWidth = 320;
    static constexpr int kPreviewHeight = 240;

    MirrorPopoverContent(MirrorCameraSession& camera, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
    ~MirrorPopoverContent() override;

    enum class Shown { preview, error, progress, denied, nothing };
    Shown shown() const;
    MirrorPreviewView* preview() const { return m_preview; }
    QLabel* errorLabel() const { return m_error; }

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
    // True from this widget's startCapture() to its matching stopCapture(); the destructor relies
    // on it to end a capture still running.
    bool m_capturing = false;
};

} // namespace tessarine::widgets::media
