#pragma once

#include "settings/SettingDeclaration.h"
#include "strip/ElidedLabel.h"
#include "strip/SymbolView.h"

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

#include <functional>

class QGroupBox;
class QLayout;
class QLineEdit;

// Small pieces the agenda widgets' views share.
namespace tessarine::widgets::agenda {

// The system font at a pixel size (the sizes the views use are the original's points).
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);
using strip::secondaryColor;
void setTextColor(QWidget* widget, const QColor& color);
// The secondary text colour of the palette around the widget, kept when that palette changes.
void setSecondaryTextColor(QWidget* widget);

using strip::SymbolView;

// A flat button whose whole rectangle takes clicks and whose content is laid out by the caller.
class RowButton : public QPushButton {
    Q_OBJECT
public:
    explicit RowButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

using strip::ElidedLabel;

// A flat button showing only a symbol.
QPushButton* makeSymbolButton(const QString& symbol, double pixelSize, QWidget* parent);
// Removes every item of a layout and deletes its widgets.
void clearLayout(QLayout* layout);

// A one-line field and a "plus.circle.fill" button that is off while the field holds only spaces
// and tabs. The caller connects submission.
struct AddRow {
    QWidget* row = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};
AddRow makeAddRow(const QString& placeholder, double symbolSize, QWidget* parent);

// A titled section of a settings page (the title is the section's header).
QGroupBox* makeSection(const QString& title, QWidget* parent);
// A check box showing a bool setting and writing it back; it follows the setting's changes.
QCheckBox* makeSettingToggle(const QString& label, settings::WidgetSettingsStore& store,
                             const settings::DeclaredSetting<bool>& setting, QWidget* parent);
// "title", flexible space, the value in the secondary colour, and a spin box over [min, max] showing
// its number and named after the title. The caller binds the stepper.
QWidget* makeStepperRow(const QString& title, QSpinBox** spinBox, QLabel** valueLabel, int min, int max,
                        QWidget* parent);
// The stepper row bound to an integer setting: the stepper starts at the stored value held to
// [min, max], and every step writes the setting.
QWidget* makeSettingStepper(const QString& title, settings::WidgetSettingsStore& store,
                            const settings::DeclaredSetting<qint64>& setting, int min, int max, QWidget* parent);

} // namespace tessarine::widgets::agenda
