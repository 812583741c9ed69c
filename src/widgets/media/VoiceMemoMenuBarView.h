#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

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

// The strip item: the waveform records or stops; a right click anywhere opens the memo list.
class VoiceMemoMenuBarView : public QWidget {
    Q_OBJECT
public:
    VoiceMemoMenuBarView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                         QWidget* parent = nullptr);
    ~VoiceMemoMenuBarView() override;

    strip::SymbolButton* waveform() const { return m_waveform; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    // The warning shown beside the waveform while the last recording could not start or be saved.
    QLabel* warning() const { return m_warning; }
    bool showPopover() const { return m_showPopover; }
    void toggleRightClickPopover();
    strip::StripPopover* popover() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void updatePopover();

    VoiceMemoManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_showPopover = false;
    strip::SymbolButton* m_waveform;
    QWidget* m_slot;
    QLabel* m_elapsed;
    QLabel* m_warning;
    bool m_holdingMicrophone = false;
    // Pulses the red waveform while recording.
    QTimer m_pulse;
    bool m_pulseDim = false;
    strip::PopoverAnchor* m_anchor;
    strip::MenuBarRightClickOverlay* m_overlay;
};

} // namespace tessarine::widgets::media
