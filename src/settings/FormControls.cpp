/*
 * Builds the rows of the settings pages and ties most controls to a model's property by its name.
 * A bound row shows the property once, has watchProperty show it again whenever the NOTIFY signal
 * fires, and writes the user's input back with setProperty. Because such a write comes back as a
 * notification, showing a value must not count as input: the show functions block signals or use
 * calls that raise none. Property names are kept as bare pointers, so they must outlive the
 * controls, as string literals do. The rows also give controls their names for screen readers.
 */
#include "settings/FormControls.h"

#include "settings/SettingDeclaration.h"

#include "settings/WidgetIconView.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <QLocale>
#include <QMetaProperty>
#include <QPainter>
#include <QSlider>
#include <QEvent>
#include <QPalette>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::settings {

namespace {

// Forwards a NOTIFY signal (reached only through QMetaMethod) to a function.
class PropertyWatcher : public QObject {
    Q_OBJECT
public:
    // The parent is the context passed to watchProperty: when it is destroyed the watcher and its
    // connection go too, so onChange does not run on widgets that no longer exist.
    PropertyWatcher(std::function<void()> onChange, QObject* parent) : QObject(parent), m_onChange(std::move(onChange))
    {
    }

public slots:
    // watchProperty finds this slot by the text "fire()", so renaming it or giving it a parameter
    // breaks the lookup without a compile error.
    void fire() { m_onChange(); }

private:
    std::function<void()> m_onChange;
};

QColor secondaryColor(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

// A row's symbol in the secondary text colour, drawn again when the palette turns light or dark.
class RowSymbol : public QLabel {
public:
    RowSymbol(QString symbol, QWidget* parent) : QLabel(parent), m_symbol(std::move(symbol)) { draw(); }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            draw();
    }

private:
    // The colour is worked out from the palette at the time of drawing, so the symbol would keep
    // its old colour if changeEvent did not draw it again.
    void draw() { showSymbol(this, m_symbol, 14, secondaryColor(this)); }

    QString m_symbol;
};

// The placeholder role is the palette's own secondary grey, so it follows light and dark changes.
void makeSecondary(QLabel* label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    return layout;
}

// A control bound to a declared setting is named after the setting, not after the model's "value".
QString boundControlName(const QObject* model, const char* property)
{
    if (qobject_cast<const SettingModel*>(model))
        return model->objectName();
    return QString::fromLatin1(property);
}

// A drop-down list as the toolkit shows it to screen readers on Linux (its current choice as its name,
// the list of choices as its child, the label through the labelled-by tie), except that one with a
// name of its own and no label tied to it says that name.
class DropDownAccessible : public QAccessibleWidget {
public:
    explicit DropDownAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The list is child 0, and the line edit is child 1 while the box is editable. child() and
    // indexOfChild() must keep to the same numbering.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point is in screen coordinates, so the line edit's rectangle is mapped to the screen
        // before the test. The list is not found by position.
        const QLineEdit* edit = box()->isEditable() ? box()->lineEdit() : nullptr;
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        QString words;
        switch (kind) {
        case QAccessible::Name:
            // With the accessible name "Theme", no label and the choice "Dark", the name reads
            // "Theme" and the value "Dark". With a label tied to the box both read "Dark", and the
            // label reaches the reader through the relation.
            if (!box()->accessibleName().isEmpty() && relations(QAccessible::Label).isEmpty())
                return box()->accessibleName();
            [[fallthrough]];
        case QAccessible::Value:
            words = box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
            break;
        default:
            break;
        }
        // Other kinds of text, and a box with no current text, are left to the base class.
        return words.isEmpty() ? QAccessibleWidget::text(kind) : words;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        state.editable = box()->isEditable();
        return state;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        // Both actions do the same: open the list when it is closed, close it when it is open.
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* controlAccessibleFactory(const QString& className, QObject* object)
{
    // Asked once per class up the chain: a drop-down list of a class of its own is answered at
    // QComboBox.
    if (className == QLatin1String("QComboBox"))
        if (auto* box = qobject_cast<QComboBox*>(object))
            return new DropDownAccessible(box);
    // A null answer lets Qt go on to the other factories and then to the parent class.
    return nullptr;
}

} // namespace

void installControlAccessibility()
{
    // Factories installed later are asked first: this one must come after the toolkit's own.
    Q_ASSERT(qApp);
    // The static makes repeated calls harmless: the factory is installed by the first one.
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Can be called again after the label's text changes. "Save & quit" gives that name and the label
// text "Save && quit"; a second call undoes the doubling first, so the name stays the same and the
// "&"s do not multiply.
void nameAfterLabel(QWidget* control, QLabel* label, const QString& unit)
{
    const bool tied = label->buddy() == control;
    QString words = label->text();
    // Words already shown through the tie carry doubled "&"s; new ones set since do not.
    if (tied)
        words.replace(QStringLiteral("&&"), QStringLiteral("&"));
    control->setAccessibleName(words);
    // A label already tied to another control keeps its tie and its text; this control then gets
    // the name alone.
    if (tied || !label->buddy()) {
        // A label with a buddy takes a single "&" for a shortcut mark and hides it; doubled, it shows.
        if (words.contains(u'&'))
            label->setText(QString(words).replace(u'&', QStringLiteral("&&")));
        label->setBuddy(control);
    }
    // An empty unit leaves an existing description in place.
    if (!unit.isEmpty())
        control->setAccessibleDescription(unit);
}

void nameAfterPlaceholder(QWidget* field)
{
    if (!field->accessibleName().isEmpty())
        return;
    // Read by property name, so it works for different kinds of field; a widget without the
    // property gives an empty text.
    QString words = field->property("placeholderText").toString().trimmed();
    if (words.endsWith(u'\u2026'))
        words.chop(1);
    else if (words.endsWith(QLatin1String("...")))
        words.chop(3);
    // Trimmed a second time because "Search ..." leaves a space behind once the dots are gone.
    field->setAccessibleName(words.trimmed());
}

QWidget* makeLabelledRow(const QString& label, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = rowLayout(row);
    auto* title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addStretch(1);
    // The row takes over the control, so it is deleted with the row and rowOf() can find the row
    // from it.
    control->setParent(row);
    layout->addWidget(control);
    nameAfterLabel(control, title);
    return row;
}

void watchProperty(QObject* model, const char* property, QObject* context, std::function<void()> onChange)
{
    const QMetaObject* meta = model->metaObject();
    const int index = meta->indexOfProperty(property);
    Q_ASSERT_X(index >= 0, "watchProperty", property);
    if (index < 0)
        return;
    const QMetaMethod notify = meta->property(index).notifySignal();
    // A property without a NOTIFY signal is simply not watched; the control then keeps what it
    // showed first.
    if (!notify.isValid())
        return;
    auto* watcher = new PropertyWatcher(std::move(onChange), context);
    // Connected through QMetaMethod because the signal is known only at run time. Its arguments,
    // if it has some, are dropped, as fire() takes none; onChange reads the property itself.
    QObject::connect(model, notify, watcher,
                     watcher->metaObject()->method(watcher->metaObject()->indexOfSlot("fire()")));
}

QGroupBox* makeSection(const QString& title, QWidget* parent)
{
    auto* section = new QGroupBox(title, parent);
    section->setObjectName(QStringLiteral("section:") + title);
    auto* layout = new QVBoxLayout(section);
    layout->setSpacing(4);
    return section;
}

void addRow(QGroupBox* section, QWidget* row)
{
    // Relies on the layout that makeSection gives the section.
    section->layout()->addWidget(row);
}

QLabel* makeCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    // Scales the label's own font, 10 pt becoming 8.5 pt, so captions follow the size of the
    // application's font.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    makeSecondary(label);
    return label;
}

QLabel* makeSecondaryText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    makeSecondary(label);
    return label;
}

QCheckBox* makeToggle(const QString& label, QObject* model, const char* property, QWidget* parent, bool inverted)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(boundControlName(model, property));
    auto refresh = [box, model, property, inverted] {
        // Comparing with "!=" flips the value when inverted is set and leaves it alone otherwise:
        // a stored true shows as unchecked when inverted. The same comparison in the toggled
        // handler turns it back.
        const bool value = model->property(property).toBool() != inverted;
        if (box->isChecked() != value) {
            // Without the blocker, setChecked would raise toggled and write to the model a value
            // that came from it.
            const QSignalBlocker blocker(box);
            box->setChecked(value);
        }
    };
    refresh();
    watchProperty(model, property, box, refresh);
    QObject::connect(box, &QCheckBox::toggled, model,
                     [model, property, inverted](bool checked) { model->setProperty(property, checked != inverted); });
    return box;
}

std::optional<qint64> parseWholeNumber(const QString& text, NumberLimit limit)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The user's locale goes first, so its own digits and grouping decide how the text is read;
    // the C locale is a second try when that fails.
    qint64 value = QLocale().toLongLong(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toLongLong(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    if (limit == NumberLimit::MinutesToSeconds) {
        // The largest number of minutes whose seconds still fit in 64 bits: 153722867280912930 *
        // 60 is 9223372036854775800, and one minute more would overflow. The result itself stays
        // in minutes; this is a check, not a conversion.
        constexpr qint64 kMaxMinutes = std::numeric_limits<qint64>::max() / 60;
        constexpr qint64 kMinMinutes = std::numeric_limits<qint64>::min() / 60;
        if (value > kMaxMinutes || value < kMinMinutes)
            return std::nullopt;
    }
    return value;
}

void commitWhenEditingEnds(QLineEdit* field, QObject* model, std::function<void(const QString&)> commit)
{
    // Shared by the two handlers below: the typed text waits here until editing ends. Empty means
    // that the user has typed nothing since the last commit.
    auto pending = std::make_shared<std::optional<QString>>();
    auto flush = [pending, field, commit = std::move(commit)] {
        // Cleared before the commit, so that code the commit sets off already sees isEditing() as
        // false.
        field->setProperty("tessarineEditing", false);
        // editingFinished also comes when nothing was typed, and can come twice for one edit, on
        // Return and again when the focus leaves. Such a call finds nothing pending and commits
        // nothing.
        if (!*pending)
            return;
        const QString text = **pending;
        // Emptied before the commit: if the commit moves the focus and ends editing again, the
        // same text is not committed twice.
        pending->reset();
        commit(text);
    };
    // textEdited reports the user's typing but not setText, so a value put in by the program does
    // not become a pending edit.
    QObject::connect(field, &QLineEdit::textEdited, field, [pending, field](const QString& text) {
        *pending = text;
        field->setProperty("tessarineEditing", true);
    });
    // Closing the window or moving to another page takes the focus away first, which ends the edit.
    QObject::connect(field, &QLineEdit::editingFinished, model, flush);
}

bool isEditing(const QLineEdit* field)
{
    // A field that has not been edited lacks the property, which reads as false.
    return field->property("tessarineEditing").toBool();
}

QWidget* makeNumberRow(const QString& label, const QString& unit, QObject* model, const char* property,
                       NumberLimit limit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = rowLayout(row);
    auto* title = new QLabel(label, row);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* field = new QLineEdit(row);
    field->setObjectName(boundControlName(model, property));
    nameAfterLabel(field, title, unit);
    field->setFixedWidth(50);
    field->setAlignment(Qt::AlignRight);
    // Room for any whole number the setting holds as the user's locale writes it, and no more: text
    // dropped or pasted here stays until editing ends, and a page of it in each field of a page of
    // numbers was laid out again at every redraw.
    field->setMaxLength(int(QLocale().toString(std::numeric_limits<qint64>::min()).size()));
    layout->addWidget(field);
    layout->addWidget(makeSecondaryText(unit, row));

    auto show = [field, model, property] {
        // setText does not raise editingFinished, so no blocker is needed to keep this from
        // writing back.
        field->setText(QLocale().toString(model->property(property).toLongLong()));
    };
    show();
    watchProperty(model, property, field, show);
    QObject::connect(field, &QLineEdit::editingFinished, model, [field, model, property, limit, show] {
        if (const auto value = parseWholeNumber(field->text(), limit)) {
            // Passed as a qint64 so that a setting whose property is a plain QVariant keeps its
            // integer type; the slider row looks at that type.
            model->setProperty(property, QVariant::fromValue<qint64>(*value));
            show(); // an equal value announces nothing, but the text may read "007"
        } else {
            // Text that is no number, or is beyond the limit, gives way to the stored value.
            show();
        }
    });
    return row;
}

QWidget* makeSliderRow(const QString& label, QObject* model, const char* property, double min, double max, double step,
                       int sliderWidth, std::function<QString(double)> valueText, int valueWidth, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = rowLayout(row);
    auto* title = new QLabel(label, row);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(boundControlName(model, property));
    nameAfterLabel(slider, title);
    // A QSlider holds whole numbers, so its position counts steps from min: 0.5 to 2 in steps of
    // 0.25 gives positions 0 to 6, and position 3 means 1.25. Rounding matters, as 0.3 / 0.1 comes
    // out just under 3 and a plain cast would make it 2.
    const int steps = static_cast<int>(std::lround((max - min) / step));
    slider->setRange(0, steps);
    slider->setFixedWidth(sliderWidth);
    layout->addWidget(slider);
    auto* value = makeSecondaryText(QString(), row);
    value->setObjectName(boundControlName(model, property) + QStringLiteral(".value"));
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);

    auto show = [=] {
        const double current = model->property(property).toDouble();
        // A stored value outside the range puts the handle at the nearer end while the text beside
        // it shows the real one: with a range of 0 to 1 in steps of 0.1, a stored 1.5 gives
        // position 10 and the words for 1.5.
        const int position = static_cast<int>(std::lround((std::clamp(current, min, max) - min) / step));
        if (slider->value() != position) {
            // Without the blocker, valueChanged would replace the stored value with the clamped or
            // rounded one just by showing it.
            const QSignalBlocker blocker(slider);
            slider->setValue(position);
        }
        value->setText(valueText(current));
    };
    show();
    watchProperty(model, property, row, show);
    QObject::connect(slider, &QSlider::valueChanged, model, [=](int position) {
        const double next = min + position * step;
        const QMetaProperty meta = model->metaObject()->property(model->metaObject()->indexOfProperty(property));
        // A declared setting's "value" is a QVariant: its current content tells an integer setting.
        const bool integral = meta.metaType().id() == QMetaType::LongLong
                              || (meta.metaType().id() == QMetaType::QVariant
                                  && model->property(property).metaType().id() == QMetaType::LongLong);
        // Rounded and not cut, since min + position * step can fall slightly below the whole
        // number it stands for.
        if (integral)
            model->setProperty(property, QVariant::fromValue<qint64>(std::llround(next)));
        else
            model->setProperty(property, next);
    });
    return row;
}

QWidget* makeStepperRow(const QString& symbol, const QString& title, QObject* model, const char* property, int min,
                        int max, int step, std::function<QString(qint64)> valueText, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = rowLayout(row);
    if (!symbol.isEmpty()) {
        auto* icon = new RowSymbol(symbol, row);
        icon->setObjectName(QStringLiteral("rowSymbol"));
        icon->setFixedWidth(24);
        layout->addWidget(icon);
    }
    auto* name = new QLabel(title, row);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    layout->addStretch(1);
    auto* value = makeSecondaryText(QString(), row);
    value->setObjectName(boundControlName(model, property) + QStringLiteral(".value"));
    layout->addWidget(value);
    auto* stepper = new QSpinBox(row);
    stepper->setObjectName(boundControlName(model, property));
    nameAfterLabel(stepper, name);
    stepper->setRange(min, max);
    stepper->setSingleStep(step);
    stepper->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stepper->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(stepper);

    auto show = [=] {
        const qint64 current = model->property(property).toLongLong();
        // Keeps the clamped number from being written over a stored value outside the range.
        const QSignalBlocker blocker(stepper);
        // Has to come before the words are compared, because cleanText() is the number the box now
        // holds, without its suffix.
        stepper->setValue(static_cast<int>(std::clamp<qint64>(current, min, max)));
        const QString words = valueText(current);
        value->setText(words);
        // The box shows the number itself, and a unit the words give after it ("10 sec"); the words
        // beside it stay only when they say more (a stored value outside the box's range).
        if (current >= min && current <= max && words.startsWith(stepper->cleanText()))
            stepper->setSuffix(words.mid(stepper->cleanText().size()));
        // For a value of 10 and the words "10 sec" the box gets the suffix " sec" and reads the
        // same, so the words are hidden. With a maximum of 60 and a stored 500 the box stops at 60
        // and "500 sec" stays beside it. Words that do not start with the number, such as "Off"
        // for 0, stay visible too.
        value->setHidden(words == stepper->text());
    };
    show();
    watchProperty(model, property, row, show);
    // A spin box follows the keyboard by default, so the model is written as valid numbers are
    // typed and not just when editing ends.
    QObject::connect(stepper, &QSpinBox::valueChanged, model,
                     [model, property](int next) { model->setProperty(property, QVariant::fromValue<qint64>(next)); });
    return row;
}

ColorWell::ColorWell(const QString& label, bool supportsAlpha, QWidget* parent)
    : QPushButton(parent), m_supportsAlpha(supportsAlpha)
{
    // Also serves as the title of the colour dialog in pick().
    setAccessibleName(label);
    setFixedSize(44, 24);
    connect(this, &QPushButton::clicked, this, &ColorWell::pick);
}

// Changes the swatch without a signal, for values coming from the model. User choices go through
// setColor, whose signal writes to the model; a refresh through setColor would write back what it
// had just read.
void ColorWell::showColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorWell::setColor(const QColor& color)
{
    showColor(color);
    emit colorPicked(color);
}

void ColorWell::pick()
{
    QColorDialog::ColorDialogOptions options;
    if (m_supportsAlpha)
        options |= QColorDialog::ShowAlphaChannel;
    const QColor picked = QColorDialog::getColor(m_color, this, accessibleName(), options);
    // A cancelled dialog returns an invalid colour, and the current one then stays.
    if (picked.isValid())
        setColor(picked);
}

void ColorWell::paintEvent(QPaintEvent* event)
{
    // The button paints itself first; the swatch goes on top and leaves a 5 pixel border of it
    // visible, 34 by 14 in a well of 44 by 24.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF swatch = QRectF(rect()).adjusted(5, 5, -5, -5);
    // A checkerboard under the swatch shows how transparent the colour is.
    painter.fillRect(swatch, QBrush(Qt::white));
    painter.fillRect(swatch, QBrush(QColor(200, 200, 200), Qt::Dense4Pattern));
    // An opaque colour hides the pattern beneath completely; a translucent one lets it through.
    painter.fillRect(swatch, m_color);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawRect(swatch);
}

QWidget* makeColorWellRow(const QString& label, QObject* model, const char* property, bool supportsAlpha,
                          QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = rowLayout(row);
    auto* title = new QLabel(label, row);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* well = new ColorWell(label, supportsAlpha, row);
    well->setObjectName(boundControlName(model, property));
    nameAfterLabel(well, title);
    layout->addWidget(well);
    auto show = [well, model, property] { well->showColor(model->property(property).value<QColor>()); };
    show();
    watchProperty(model, property, well, show);
    QObject::connect(well, &ColorWell::colorPicked, model,
                     [model, property](const QColor& color) { model->setProperty(property, color); });
    return row;
}

QWidget* makeIntegerPicker(const QString& label, const std::vector<std::pair<QString, qint64>>& options,
                           std::function<qint64()> read, std::function<void(qint64)> write, const QString& objectName,
                           QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = rowLayout(row);
    auto* title = new QLabel(label, row);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* picker = new QComboBox(row);
    picker->setObjectName(objectName);
    nameAfterLabel(picker, title);
    for (const auto& [title, value] : options)
        picker->addItem(title, QVariant::fromValue<qint64>(value));
    layout->addWidget(picker);
    // Read once, when the row is built: a later change made elsewhere is not shown. A value
    // missing from the options gives index -1, so nothing is selected and the stored value stays
    // until the user chooses.
    picker->setCurrentIndex(picker->findData(QVariant::fromValue<qint64>(read())));
    // activated comes from the user's choice and not from setCurrentIndex, so filling the picker
    // writes nothing. It also comes when the current option is chosen again.
    QObject::connect(picker, &QComboBox::activated, picker, [picker, write](int index) {
        if (index >= 0)
            write(picker->itemData(index).toLongLong());
    });
    return row;
}

QWidget* rowOf(QWidget* control)
{
    // Holds for controls that sit directly in their row, as the makers above place them; for one
    // nested deeper this would be the inner container.
    return control->parentWidget();
}

bool restyle(QWidget* widget, const QString& sheet)
{
    // Setting a sheet makes Qt style the widget and its children afresh, even when the text is
    // equal, so an unchanged sheet is skipped. The result tells the caller whether a new one was
    // set.
    if (widget->styleSheet() == sheet)
        return false;
    widget->setStyleSheet(sheet);
    return true;
}

} // namespace tessarine::settings

#include "FormControls.moc"

#include "moc_FormControls.cpp"
