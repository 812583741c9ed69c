/*
 * Builds form controls that mirror one key of UserDefaults. Each control has a refresh closure
 * that reads the stored value and sets the control; it runs again when valueChanged names that
 * key, while a user's action writes the key. Programmatic updates must not count as user actions,
 * or showing a value would write it back. The closures hold the defaults by reference, so that
 * object must outlive the controls.
 */
#include "widgets/market/PreferenceControls.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/FormControls.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/StocksModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::market {

namespace {

QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    return layout;
}

} // namespace

QWidget* makeSubheadlineNote(const QString& text, QWidget* parent)
{
    QLabel* label = settings::makeCaption(text, parent);
    label->setFont(textStyleFont(TextStyle::subheadline));
    return label;
}

QCheckBox* makePreferenceToggle(const QString& label, platform::UserDefaults& defaults, const QString& key,
                                bool fallback, QWidget* parent, bool inverted)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(key);
    auto refresh = [box, &defaults, key, fallback, inverted] {
        // Comparing with `inverted` flips the flag only when it is set: a stored true with
        // inverted true gives true != true, so the box is off. The toggled handler applies the
        // same comparison, so switching that box on stores true != true, which is false.
        const bool on = loadDisplayFlag(defaults, key, fallback) != inverted;
        if (box->isChecked() != on) {
            // Without the blocker, setChecked would emit toggled and store a value that was only
            // being displayed, such as the fallback of an unset key.
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        }
    };
    refresh();
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, box, [refresh, key](const QString& changed) {
        if (changed == key)
            refresh();
    });
    QObject::connect(box, &QCheckBox::toggled, box,
                     [&defaults, key, inverted](bool checked) { defaults.setBool(key, checked != inverted); });
    return box;
}

QComboBox* makePreferenceIntegerPicker(const QString& label, const QList<std::pair<QString, qint64>>& options,
                                       platform::UserDefaults& defaults, const QString& key,
                                       std::function<qint64()> read, QWidget* parent)
{
    QWidget* row = settings::makeIntegerPicker(
        label, {options.cbegin(), options.cend()}, read,
        [&defaults, key](qint64 value) { defaults.setInteger(key, value); }, key, parent);
    // The picker is found by its object name, which must equal the key, and is used without a null
    // check. The caller gets the combo box, not the row that contains it.
    auto* picker = row->findChild<QComboBox*>(key);
    auto refresh = [picker, read] {
        // findData gives -1 when no option has the value, and setting index -1 clears the
        // selection. Since this runs only on changes of `key`, `read` should depend on that key
        // alone.
        const int index = picker->findData(QVariant::fromValue<qint64>(read()));
        if (picker->currentIndex() != index) {
            const QSignalBlocker blocker(picker);
            picker->setCurrentIndex(index);
        }
    };
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, picker, [refresh, key](const QString& changed) {
        if (changed == key)
            refresh();
    });
    return picker;
}

QWidget* makePreferenceSegments(const QString& label, const QList<std::pair<QString, QString>>& options,
                                platform::UserDefaults& defaults, const QString& key, const QString& fallback,
                                QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(key);
    auto* layout = rowLayout(row);
    auto* title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* group = new QButtonGroup(row);
    // An exclusive group would refuse to uncheck its last checked button, but a stored text
    // outside the options must leave them all unchecked. Keeping at most one checked is left to
    // refresh.
    group->setExclusive(false);
    for (int i = 0; i < options.size(); ++i) {
        auto* button = new QPushButton(options[i].first, row);
        button->setObjectName(QStringLiteral("segment:") + options[i].second);
        button->setCheckable(true);
        // The id is the option's index; refresh and the click handler both rely on that to get
        // from button to option.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    auto refresh = [group, options, &defaults, key, fallback] {
        const QString stored = defaults.string(key, fallback);
        for (int i = 0; i < options.size(); ++i)
            group->button(i)->setChecked(options[i].second == stored);
    };
    refresh();
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, row, [refresh, key](const QString& changed) {
        if (changed == key)
            refresh();
    });
    // idClicked comes from clicks and not from setChecked, so refresh needs no signal blocker
    // here.
    QObject::connect(group, &QButtonGroup::idClicked, row, [&defaults, key, options, refresh](int id) {
        defaults.setString(key, options[id].second);
        // A click on the selected segment has already unchecked it, and storing the same text
        // again may announce no change, so the checked states are restored directly.
        refresh();
    });
    return row;
}

} // namespace tessarine::widgets::market
