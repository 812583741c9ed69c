#pragma once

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

// A typed symbol name: trimmed, and cut to the characters symbol names are made of (a-z, 0-9, ".", "-").
QString cleanedSymbolName(const QString& typed);

// A small popup in which any symbol name can be typed: Cancel (Escape) or Apply (Return).
class CustomSymbolPopover : public QFrame {
    Q_OBJECT
public:
    CustomSymbolPopover(const QString& text, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void applied(const QString& symbol);

private:
    void apply();

    QLineEdit* m_field = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tessarine::widgets::trackers
