#pragma once

#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoRow.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
} // namespace tessarine::strip

namespace tessarine::widgets::media {

// Remembers when the press behind a button's click was made: a click is handled on the release, and on
// a busy machine the main thread gets to it later still, while the memo starts and ends at the press.
class VoiceMemoPressWatch final : public QObject {
public:
    explicit VoiceMemoPressWatch(QObject* parent) : QObject(parent) {}
    void watch(QWidget* button) { button->installEventFilter(this); }
    // When the press behind the click being handled was made; now when none was seen.
    VoiceMemoPressTime take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<VoiceMemoPressTime> m_pressed;
};

// The popover: the microphone-off panel when there is no microphone, the recording bar and the list.
class VoiceMemoWidgetView : public QWidget {
    Q_OBJECT
public:
    VoiceMemoWidgetView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
    ~VoiceMemoWidgetView() override;

    QList<VoiceMemoRow*> rows() const;
    QWidget* microphonePanel() const { return m_microphonePanel; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* recordButton() const { return m_record; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildList();
    void refreshBar();

    VoiceMemoManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    QWidget* m_microphonePanel;
    QWidget* m_idleBar;
    QWidget* m_recordingBar;
    QPushButton* m_record;
    QPushButton* m_stop;
    QLabel* m_elapsed;
    QLabel* m_error;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QLabel* m_empty;
    VoiceMemoPressWatch* m_presses;
    bool m_holdingMicrophone = false;
};

} // namespace tessarine::widgets::media
