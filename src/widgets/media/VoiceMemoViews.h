#pragma once

#include <QDateTime>
#include <QTimer>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
class MenuBarRightClickOverlay;
class PopoverAnchor;
class StripPopover;
} // namespace tessarine::strip

namespace tessarine::widgets::media {

class VoiceMemoManager;

// "5 sec. ago", "3 min. ago", "2 hr. ago", "1 day ago", "3 wk. ago", "2 mo. ago", "1 yr. ago".
QString voiceMemoRelativeDate(const QDateTime& date, const QDateTime& now);

// One memo: play or stop, its length and age, show in the file manager, delete.
class VoiceMemoRow : public QWidget {
    Q_OBJECT
public:
    VoiceMemoRow(VoiceMemoManager& manager, const QUuid& id, double durationSeconds, const QDateTime& createdAt,
                 QWidget* parent = nullptr);
    QUuid id() const { return m_id; }
    strip::SymbolButton* playButton() const { return m_play; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceMemoManager& m_manager;
    QUuid m_id;
    strip::SymbolButton* m_play;
};

// The popover: the microphone-off panel when there is no microphone, the recording bar and the list.
class VoiceMemoWidgetView : public QWidget {
    Q_OBJECT
public:
    VoiceMemoWidgetView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    QList<VoiceMemoRow*> rows() const;
    QWidget* microphonePanel() const { return m_microphonePanel; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* recordButton() const { return m_record; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;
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
};

// The strip item: the waveform records or stops; a right click anywhere opens the memo list.
class VoiceMemoMenuBarView : public QWidget {
    Q_OBJECT
public:
    VoiceMemoMenuBarView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                         QWidget* parent = nullptr);

    strip::SymbolButton* waveform() const { return m_waveform; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    bool showPopover() const { return m_showPopover; }
    void toggleRightClickPopover();
    strip::StripPopover* popover() const;

private:
    void refresh();
    void updatePopover();

    VoiceMemoManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_showPopover = false;
    strip::SymbolButton* m_waveform;
    QLabel* m_elapsed;
    // Pulses the red waveform while recording.
    QTimer m_pulse;
    bool m_pulseDim = false;
    strip::PopoverAnchor* m_anchor;
    strip::MenuBarRightClickOverlay* m_overlay;
};

} // namespace tessarine::widgets::media
