#pragma once

#include "strip/KeyedWidgets.h"
#include "strip/SymbolButton.h"
#include "widgets/desk/QuickSettingsStore.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QCheckBox;
class QFileDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class SymbolButton;
}

namespace tessarine::widgets::desk {

class QuickControlActions;

// The strip item: one symbol button per enabled control, in the fixed order. A click runs the control;
// the symbols show the states read when the row came on screen and re-read after each click.
class QuickSettingsMenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRereadDelayMs = 300;

    QuickSettingsMenuBarView(QuickSettingsStore& store, QuickControlActions& actions,
                             settings::WidgetSettingsStore& widgetSettingsStore, bool configureMenuBarPreview,
                             QWidget* parent = nullptr);

    // The symbol a control draws for its state (none: no state, or it cannot be told).
    static QString iconName(QuickSettingType type, std::optional<bool> isOn);
    std::optional<bool> buttonState(QuickSettingType type) const;
    // Asks for the states again; the symbols follow when the answers come.
    void refreshStates();
    void handleToggle(QuickSettingType type);

    // The buttons shown, by control; the placeholder symbol when no control is enabled.
    strip::SymbolButton* button(QuickSettingType type) const;
    QList<strip::SymbolButton*> buttons() const;
    strip::SymbolButton* placeholder() const { return m_placeholder; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void redrawSymbols();
    void applyStates();
    double pointSize() const;

    QuickSettingsStore& m_store;
    QuickControlActions& m_actions;
    settings::WidgetSettingsStore& m_widgetSettings;
    bool m_inPreview;
    QHBoxLayout* m_row = nullptr;
    strip::KeyedWidgets<strip::SymbolButton> m_buttons;
    QList<QuickSettingType> m_shownTypes;
    strip::SymbolButton* m_placeholder = nullptr;

    bool m_isDarkMode = false;
    bool m_isPreventSleep = false;
    std::optional<bool> m_isMicMuted;
    bool m_isDesktopClutterHidden = false;
    bool m_awaitingStates = false;
};

} // namespace tessarine::widgets::desk
