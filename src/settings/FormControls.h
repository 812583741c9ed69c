#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QSlider;
class QSpinBox;
class QWidget;

// Small controls the settings pages are built from, the configure window's own and the widgets'. Each
// "bound" control shows one Q_PROPERTY of a model, follows the property's NOTIFY signal and writes
// through the property's setter, so a page owns no value of its own. Interactive controls carry the
// property name as their object name, and the row's label as their accessible name.
namespace tessarine::settings {

// Runs `onChange` whenever the model announces a change of `property`, for as long as `context` lives.
void watchProperty(QObject* model, const char* property, QObject* context, std::function<void()> onChange);

// A screen reader names a control after the words its row shows beside it: the label's text becomes
// the control's name and `unit` its description, and the label is tied to it as its buddy unless the
// label already names another control of the row (on Linux the toolkit reads a drop-down list by its
// current choice, and finds its label only through that tie). An "&" in the words stays as shown.
// Called again after the label's words change, it names the control anew.
void nameAfterLabel(QWidget* control, QLabel* label, const QString& unit = QString());

// Lets a drop-down list that no label names be heard by the name its page gave it. The toolkit reads
// a drop-down list on Linux by its current choice and finds what it is for only through a label tied to
// it; one without such a label (a row of pickers under no words) would be heard by its choice alone.
// Installed once, after the application object exists.
void installControlAccessibility();

// A field whose only words are its placeholder text (gone once the user types) is named after them,
// less a trailing ellipsis. A name the field already has is kept.
void nameAfterPlaceholder(QWidget* field);

// A row a page builds around a control of its own: the label, flexible space, then the control, which
// is named after the label as the factory rows below name theirs.
QWidget* makeLabelledRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

// A titled group of rows (its title is the section header); rows go into its QVBoxLayout.
QGroupBox* makeSection(const QString& title, QWidget* parent = nullptr);
void addRow(QGroupBox* section, QWidget* row);

// For credential fields: the user's typing reaches `commit` once, when editing ends (Return, or the
// focus leaving the field, as it does when the window closes or another page is chosen), never per
// keystroke, since each commit writes the keyring. Nothing is committed once `model` is gone. While
// an edit is not committed, `isEditing(field)` is true, so a page does not overwrite it with the
// stored value.
void commitWhenEditingEnds(QLineEdit* field, QObject* model, std::function<void(const QString&)> commit);
bool isEditing(const QLineEdit* field);
// Caption font, secondary colour, wrapped.
QLabel* makeCaption(const QString& text, QWidget* parent = nullptr);
QLabel* makeSecondaryText(const QString& text, QWidget* parent = nullptr);

QCheckBox* makeToggle(const QString& label, QObject* model, const char* property, QWidget* parent = nullptr,
                      bool inverted = false);

enum class NumberLimit {
    None,
    // The value is a number of minutes that a consumer multiplies by 60: refuse what would overflow.
    MinutesToSeconds,
};

// Parses a whole number in the current locale (group separators allowed). None for text that is not
// one, and with MinutesToSeconds for a value whose seconds do not fit in 64 bits.
std::optional<qint64> parseWholeNumber(const QString& text, NumberLimit limit);

// Label, flexible space, a 50-point whole-number field and the unit. Text that does not parse (or is
// refused) writes nothing and the field shows the stored value again.
QWidget* makeNumberRow(const QString& label, const QString& unit, QObject* model, const char* property,
                       NumberLimit limit = NumberLimit::None, QWidget* parent = nullptr);

// Label, flexible space, a slider of the given width over [min, max] in `step`s, and the value text.
QWidget* makeSliderRow(const QString& label, QObject* model, const char* property, double min, double max, double step,
                       int sliderWidth, std::function<QString(double)> valueText, int valueWidth,
                       QWidget* parent = nullptr);

// Symbol, title, flexible space, then a spin box showing the number, with the unit `valueText` puts
// after it ("10 sec"); `valueText` shows beside the box only for a stored value outside [min, max].
QWidget* makeStepperRow(const QString& symbol, const QString& title, QObject* model, const char* property, int min,
                        int max, int step, std::function<QString(qint64)> valueText, QWidget* parent = nullptr);

// A swatch button that opens the colour dialog; with alpha the dialog edits opacity too.
class ColorWell : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorPicked)
public:
    ColorWell(const QString& label, bool supportsAlpha, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Shows a colour without announcing it.
    void showColor(const QColor& color);
    // Sets the colour as if the user picked it.
    void setColor(const QColor& color);

signals:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick();

    QColor m_color;
    bool m_supportsAlpha;
};

QWidget* makeColorWellRow(const QString& label, QObject* model, const char* property, bool supportsAlpha,
                          QWidget* parent = nullptr);

// A menu picker of labelled integers. A current value among none of the options selects nothing.
QWidget* makeIntegerPicker(const QString& label, const std::vector<std::pair<QString, qint64>>& options,
                           std::function<qint64()> read, std::function<void(qint64)> write, const QString& objectName,
                           QWidget* parent = nullptr);

// The row that contains the control, for hiding and disabling a whole row.
QWidget* rowOf(QWidget* control);

// Gives `widget` the style sheet, unless it has it already; true when it changed. A style sheet set
// again, even the same one, polishes the widget and its children afresh, relays out its row and repaints
// it: views refreshed on every change of page or group must not pay that for nothing.
bool restyle(QWidget* widget, const QString& sheet);

} // namespace tessarine::settings
