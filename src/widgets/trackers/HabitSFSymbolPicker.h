#pragma once

#include "widgets/trackers/CustomSymbolPopover.h"

#include "widgets/trackers/HabitManager.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

// The symbols a habit can take from the menu, in order.
const QStringList& habitSymbolPresets();

// The menu item standing for "type a name"; never stored.
inline const QString kCustomSymbolOption = QStringLiteral("__custom__");

// The menu's items for the current symbol: the presets, the current one when it is none of them, and
// the custom item.
QStringList habitSymbolOptions(const QString& icon);

// An icon-only menu of symbols with a last item that opens the custom-name popup.
class HabitSFSymbolPicker : public QComboBox {
    Q_OBJECT
public:
    explicit HabitSFSymbolPicker(const QString& icon, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    // Shows a symbol chosen elsewhere, without announcing it.
    void showIcon(const QString& icon);
    CustomSymbolPopover* customPopover() const { return m_popover; }

signals:
    void iconChosen(const QString& icon);

private:
    void rebuild();
    void choose(int index);
    void openCustomPopover();

    QString m_icon;
    QString m_customIconName;
    bool m_rebuilding = false;
    QPointer<CustomSymbolPopover> m_popover;
};

} // namespace tessarine::widgets::trackers
