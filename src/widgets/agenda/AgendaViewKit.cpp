/*
 * Builds the small widgets the agenda views and settings pages share, and keeps them in step with
 * what they show. Secondary text gets an event filter that derives its colour again from the
 * surrounding palette; setting rows are tied both ways to a store, with the control's signals
 * blocked while a stored value is loaded so that showing it does not write it back. Setting rows
 * keep references to the store and the declared setting, so both must outlive the widget.
 */
#include "widgets/agenda/AgendaViewKit.h"

#include "platform/words/TextUnits.h"
#include "strip/SymbolButton.h"
#include "settings/FormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QPainter>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::agenda {

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    // Qt refuses a pixel size of zero or less, so the rounded size is held to at least 1: 12.5
    // gives 13, while 0.3 rounds to 0 and becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Labels draw with WindowText, buttons with ButtonText and input fields with Text, so setting
    // all three lets one helper serve any of them.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

namespace {

// Keeps a widget's text in the secondary colour of the palette around it. Content is built before it
// is put in its popover, which may have the other look, and the look can switch while it shows: a
// colour taken once from the widget's first palette would be dark text on a dark popover.
class SecondaryTextFollower : public QObject {
public:
    // Made a child of the widget it watches, so it is deleted with it and needs no other owner.
    explicit SecondaryTextFollower(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        apply();
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        // Setting the palette in `apply()` sends a PaletteChange back through this filter; the
        // flag keeps that from calling `apply()` again without end. ParentChange covers the move
        // into a popover.
        if (!m_applying && (type == QEvent::PaletteChange || type == QEvent::ParentChange || type == QEvent::Polish))
            apply();
        return false;
    }

private:
    void apply()
    {
        // The widget's own palette already holds the colour set last time, so the new one is
        // derived from the parent's instead. Without a parent, the application's palette for this
        // kind of widget stands in.
        const QWidget* around = m_widget->parentWidget();
        const QPalette palette = around ? around->palette() : QApplication::palette(m_widget);
        m_applying = true;
        setTextColor(m_widget, secondaryColor(palette));
        m_applying = false;
    }

    QWidget* m_widget;
    bool m_applying = false;
};

} // namespace

void setSecondaryTextColor(QWidget* widget)
{
    new SecondaryTextFollower(widget);
}

RowButton::RowButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize RowButton::sizeHint() const
{
    // QPushButton's own hint measures its text and icon, not a layout placed inside it, so a
    // button with laid-out content takes its size from the layout.
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

QSize RowButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}

void RowButton::paintEvent(QPaintEvent*)
{
    // Plain style: nothing but a faint highlight while pressed; the content draws itself.
    if (isDown()) {
        QPainter painter(this);
        QColor shade = palette().color(QPalette::WindowText);
        shade.setAlphaF(0.08f);
        painter.fillRect(rect(), shade);
    }
}

QPushButton* makeSymbolButton(const QString& symbol, double pixelSize, QWidget* parent)
{
    auto* button = new RowButton(parent);
    // The button has no text, so this name is what assistive tools can read out.
    button->setAccessibleName(strip::symbolAccessibleName(symbol));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new SymbolView(symbol, pixelSize, button));
    return button;
}

void clearLayout(QLayout* layout)
{
    // Taking item 0 until none is left empties the layout without index bookkeeping. Spacers have
    // no widget, and deleting null does nothing. Widgets are deleted at once, so this must not run
    // from a signal handler of one of them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

AddRow makeAddRow(const QString& placeholder, double symbolSize, QWidget* parent)
{
    AddRow add;
    add.row = new QWidget(parent);
    auto* layout = new QHBoxLayout(add.row);
    layout->setContentsMargins(0, 0, 0, 0);
    add.field = new QLineEdit(add.row);
    add.field->setPlaceholderText(placeholder);
    // The placeholder is the only label the row shows; it goes once the user types.
    settings::nameAfterPlaceholder(add.field);
    layout->addWidget(add.field, 1);
    add.button = makeSymbolButton(QStringLiteral("plus.circle.fill"), symbolSize, add.row);
    // Covers a symbol that has no accessible name of its own.
    if (add.button->accessibleName().isEmpty())
        add.button->setAccessibleName(QStringLiteral("Add"));
    layout->addWidget(add.button);
    // Captures the two pointers rather than `add`, which is a local returned by value.
    const auto update = [field = add.field, button = add.button] {
        button->setEnabled(!platform::trimmedSpacesAndTabs(field->text()).isEmpty());
    };
    // A field that starts empty emits no textChanged, so the first state is set by hand.
    update();
    QObject::connect(add.field, &QLineEdit::textChanged, add.button, update);
    return add;
}

QGroupBox* makeSection(const QString& title, QWidget* parent)
{
    auto* section = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(section);
    layout->setSpacing(8);
    return section;
}

QWidget* makeStepperRow(const QString& title, QSpinBox** spinBox, QLabel** valueLabel, int min, int max,
                        QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(title, row);
    // Keeps a title that contains markup characters from being drawn as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    auto* value = new QLabel(row);
    value->setObjectName(QStringLiteral("stepperValue"));
    setSecondaryTextColor(value);
    layout->addWidget(value);
    auto* spin = new QSpinBox(row);
    spin->setRange(min, max);
    spin->setSingleStep(1);
    spin->setObjectName(QStringLiteral("stepper"));
    spin->setAccessibleName(title);
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(spin);
    *spinBox = spin;
    *valueLabel = value;
    return row;
}

QCheckBox* makeSettingToggle(const QString& label, settings::WidgetSettingsStore& store,
                             const settings::DeclaredSetting<bool>& setting, QWidget* parent)
{
    auto* box = new QCheckBox(label, parent);
    auto refresh = [box, &store, &setting] {
        const QSignalBlocker blocker(box);
        box->setChecked(setting.get(store));
    };
    refresh();
    setting.onChange(store, box, refresh);
    QObject::connect(box, &QCheckBox::toggled, box, [&store, &setting](bool checked) { setting.set(store, checked); });
    return box;
}

QWidget* makeSettingStepper(const QString& title, settings::WidgetSettingsStore& store,
                            const settings::DeclaredSetting<qint64>& setting, int min, int max, QWidget* parent)
{
    QSpinBox* spin = nullptr;
    QLabel* value = nullptr;
    QWidget* row = makeStepperRow(title, &spin, &value, min, max, parent);
    // With a range of 1 to 10, a stored 25 leaves "25" visible in the label beside a box showing
    // 10; a stored 7 reads the same in both, so the label is hidden. Clamping happens in 64 bits
    // before the cast to int, so a huge stored value ends at the limit instead of wrapping.
    auto refresh = [spin, value, &store, &setting] {
        const qint64 stored = setting.get(store);
        value->setText(QString::number(stored));
        const QSignalBlocker blocker(spin);
        spin->setValue(int(std::clamp<qint64>(stored, spin->minimum(), spin->maximum())));
        // The box shows the number; the words beside it stay only for a stored value it cannot hold.
        value->setHidden(value->text() == spin->text());
    };
    refresh();
    setting.onChange(store, row, refresh);
    QObject::connect(spin, &QSpinBox::valueChanged, row, [&store, &setting](int v) { setting.set(store, v); });
    return row;
}

} // namespace tessarine::widgets::agenda

#include "moc_AgendaViewKit.cpp"
