#pragma once

#include "strip/ElidedLabel.h"
#include "strip/SymbolView.h"

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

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
// A symbol as a button icon, in the palette's text colour.
QIcon symbolIcon(const QString& symbol, double pixelSize);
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
// A check box showing a bool setting of `store` and writing it back; it follows the setting's change
// signal.
template <typename Store, typename Signal>
QCheckBox* makeSettingToggle(const QString& label, Store& store, bool (Store::*get)() const, void (Store::*set)(bool),
                             Signal changed, QWidget* parent);
// "title", flexible space, the value in the secondary colour, and a stepper over [min, max]. The
// caller binds the stepper.
QWidget* makeStepperRow(const QString& title, QSpinBox** spinBox, QLabel** valueLabel, int min, int max, QWidget* parent);
// The stepper row bound to an integer setting: the stepper starts at the stored value held to
// [min, max], and every step writes the setting.
template <typename Store, typename Signal>
QWidget* makeSettingStepper(const QString& title, Store& store, qint64 (Store::*get)() const,
                            void (Store::*set)(qint64), Signal changed, int min, int max, QWidget* parent);

template <typename Store, typename Signal>
QCheckBox* makeSettingToggle(const QString& label, Store& store, bool (Store::*get)() const, void (Store::*set)(bool),
                             Signal changed, QWidget* parent)
{
    auto* box = new QCheckBox(label, parent);
    auto refresh = [box, &store, get] {
        const QSignalBlocker blocker(box);
        box->setChecked((store.*get)());
    };
    refresh();
    QObject::connect(&store, changed, box, refresh);
    QObject::connect(box, &QCheckBox::toggled, box, [&store, set](bool checked) { (store.*set)(checked); });
    return box;
}

template <typename Store, typename Signal>
QWidget* makeSettingStepper(const QString& title, Store& store, qint64 (Store::*get)() const,
                            void (Store::*set)(qint64), Signal changed, int min, int max, QWidget* parent)
{
    QSpinBox* spin = nullptr;
    QLabel* value = nullptr;
    QWidget* row = makeStepperRow(title, &spin, &value, min, max, parent);
    auto refresh = [spin, value, &store, get] {
        const qint64 stored = (store.*get)();
        value->setText(QString::number(stored));
        const QSignalBlocker blocker(spin);
        spin->setValue(int(std::clamp<qint64>(stored, spin->minimum(), spin->maximum())));
    };
    refresh();
    QObject::connect(&store, changed, row, refresh);
    QObject::connect(spin, &QSpinBox::valueChanged, row, [&store, set](int v) { (store.*set)(v); });
    return row;
}

} // namespace tessarine::widgets::agenda
