/*
 * Builds the focus timer's configure page as four sections whose rows are bound to settings, and
 * keeps the page in step with the store. The constructor makes the rows, remembers in lists those
 * that depend on a switch, and then subscribes to the switches, the stored group ids and the list
 * of groups. After that, a change runs one of two refreshes: one shows or hides the dependent
 * rows, the other refills the two group pickers. Both read the store and the group manager afresh
 * instead of taking a value from the signal, so their order does not matter.
 */
#include "widgets/trackers/PomodoroSettingsPage.h"

#include "settings/FocusGroupManager.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::trackers {

using settings::FocusGroupManager;
using settings::WidgetSettingsStore;

// The store and the group manager are kept by reference and read again on every refresh, so both
// must outlive the page.
PomodoroSettingsPage::PomodoroSettingsPage(WidgetSettingsStore& store, FocusGroupManager& focusGroups, QWidget* parent)
    : QWidget(parent), m_store(store), m_focusGroups(focusGroups)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Goes to the rows whose value is a length in minutes. The rows that hold counts leave this
    // argument at its default.
    const auto minutes = settings::NumberLimit::MinutesToSeconds;

    auto* timing = settings::makeSection(QStringLiteral("Timing"), this);
    settings::addRow(timing,
                     settings::makeNumberRow(QStringLiteral("Work duration"), QStringLiteral("min"),
                                             trackerSettings::pomodoroWorkMinutes.model(store), "value", minutes));
    settings::addRow(timing,
                     settings::makeNumberRow(QStringLiteral("Break duration"), QStringLiteral("min"),
                                             trackerSettings::pomodoroBreakMinutes.model(store), "value", minutes));
    settings::addRow(timing,
                     settings::makeNumberRow(QStringLiteral("Long break duration"), QStringLiteral("min"),
                                             trackerSettings::pomodoroLongBreakMinutes.model(store), "value", minutes));
    settings::addRow(timing,
                     settings::makeNumberRow(QStringLiteral("Long break after"), QStringLiteral("work sessions"),
                                             trackerSettings::pomodoroLongBreakAfterCycles.model(store), "value"));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Daily cycle count"), QStringLiteral("cycles"),
                                                     trackerSettings::pomodoroDailyCycleCount.model(store), "value"));
    settings::addRow(timing,
                     settings::makeNumberRow(QStringLiteral("Add time (when session ends)"), QStringLiteral("min"),
                                             trackerSettings::pomodoroAddMinutes.model(store), "value", minutes));
    settings::addRow(timing,
                     settings::makeCaption(QStringLiteral(
                         "When a session ends, a persistent alert lets you start the next phase or add more time.")));
    layout->addWidget(timing);

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show icon"),
                                                   trackerSettings::pomodoroShowIcon.model(store), "value"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show play button"),
                                                   trackerSettings::pomodoroShowPlayButton.model(store), "value"));
    // This switch stays out of m_fillBarRows on purpose: if it were hidden together with the rows
    // it governs, the user could not turn the bar on again. The tint and automatic-switching
    // switches are left out of their lists for the same reason.
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show fill bar"),
                                                   trackerSettings::pomodoroShowFillBar.model(store), "value"));
    // Rows that matter only while the fill bar is shown. "Hide time" belongs here because the
    // timer's full view shows the time whenever the bar is off. It is inverted: ticking it stores
    // false in pomodoroShowTime.
    m_fillBarRows = {
        settings::makeToggle(QStringLiteral("Show completed cycles"),
                             trackerSettings::pomodoroShowCompletedCycles.model(store), "value"),
        settings::makeToggle(QStringLiteral("Show remaining cycles"),
                             trackerSettings::pomodoroShowRemainingCycles.model(store), "value"),
        settings::makeNumberRow(QStringLiteral("Cycle spacing"), QStringLiteral("pt"),
                                trackerSettings::pomodoroCycleSpacing.model(store), "value"),
        settings::makeToggle(QStringLiteral("Hide time"), trackerSettings::pomodoroShowTime.model(store), "value",
                             nullptr, /*inverted=*/true),
    };
    // Names the "Hide time" row by its place, so that row has to stay last in the list above.
    m_fillBarRows.last()->setObjectName(QStringLiteral("pomodoroHideTime"));
    for (QWidget* row : m_fillBarRows)
        settings::addRow(display, row);
    layout->addWidget(display);

    auto* tint = settings::makeSection(QStringLiteral("Desktop tint"), this);
    settings::addRow(tint,
                     settings::makeToggle(QStringLiteral("Enable work/break tint"), &store, "pomodoroDesktopTint"));
    // The tint controls reach the store by property name, so these strings must match its
    // properties exactly; a misspelt name still compiles.
    m_tintRows = {
        settings::makeColorWellRow(QStringLiteral("Work mode"), &store, "pomodoroWorkTintColor", true),
        settings::makeColorWellRow(QStringLiteral("Break mode"), &store, "pomodoroBreakTintColor", true),
        settings::makeColorWellRow(QStringLiteral("Long break"), &store, "pomodoroLongBreakTintColor", true),
        settings::makeSliderRow(
            QStringLiteral("Opacity"), &store, "pomodoroTintAlpha", 0.02, 0.5, 0.02, 120,
            [](double alpha) {
                // Cuts the fraction off instead of rounding: 0.125 gives 12.5 and shows as "12%",
                // and the upper end 0.5 shows as "50%".
                return QString::number(static_cast<qint64>(std::trunc(alpha * 100))) + QStringLiteral("%");
            },
            36),
    };
    for (QWidget* row : m_tintRows)
        settings::addRow(tint, row);
    layout->addWidget(tint);

    auto* groups = settings::makeSection(QStringLiteral("Focus groups"), this);
    m_focusGroupsSection = groups;
    // Both pickers are still empty here; refreshGroupPickers fills them at the end of the
    // constructor.
    m_workPicker = makeGroupPicker(QStringLiteral("pomodoroWorkFocusGroupId"), true);
    m_breakPicker = makeGroupPicker(QStringLiteral("pomodoroBreakFocusGroupId"), false);
    for (auto [title, picker] : {std::pair{QStringLiteral("Work focus group"), m_workPicker},
                                 std::pair{QStringLiteral("Break focus group"), m_breakPicker}})
        settings::addRow(groups, settings::makeLabelledRow(title, picker, groups));
    settings::addRow(groups,
                     settings::makeToggle(QStringLiteral("Automatic switching"),
                                          trackerSettings::pomodoroAutoSwitchFocusGroups.model(store), "value"));
    m_autoSwitchRows = {
        settings::makeToggle(QStringLiteral("Switch when starting work"),
                             trackerSettings::pomodoroAutoSwitchToWork.model(store), "value"),
        settings::makeToggle(QStringLiteral("Switch when starting break"),
                             trackerSettings::pomodoroAutoSwitchToBreak.model(store), "value"),
        settings::makeToggle(QStringLiteral("Switch when starting long break"),
                             trackerSettings::pomodoroAutoSwitchToLongBreak.model(store), "value"),
        settings::makeNumberRow(QStringLiteral("Countdown before auto-start"), QStringLiteral("s"),
                                trackerSettings::pomodoroAutoSwitchCountdownSeconds.model(store), "value"),
    };
    for (QWidget* row : m_autoSwitchRows)
        settings::addRow(groups, row);
    settings::addRow(groups, settings::makeCaption(
                                 QStringLiteral("When Pomodoro switches work/break, it will change the active focus "
                                                "group. The Pomodoro widget always stays visible.")));
    layout->addWidget(groups);
    layout->addStretch(1);

    // useFocusGroups has no control on this page, so watching it is what makes the last section
    // appear or vanish when it is changed elsewhere.
    for (const char* property : {"pomodoroDesktopTint", "useFocusGroups"})
        settings::watchProperty(&store, property, this, [this] { refreshVisibility(); });
    for (const auto* setting : {&trackerSettings::pomodoroShowFillBar, &trackerSettings::pomodoroAutoSwitchFocusGroups})
        setting->onChange(store, this, [this] { refreshVisibility(); });
    // Brings the pickers in line when a stored id is changed by something other than the picker
    // itself.
    for (const auto* setting :
         {&trackerSettings::pomodoroWorkFocusGroupId, &trackerSettings::pomodoroBreakFocusGroupId})
        setting->onChange(store, this, [this] { refreshGroupPickers(); });
    // Groups may be added, renamed or removed while the page is open, and the pickers hold copies
    // of the names and ids.
    connect(&focusGroups, &FocusGroupManager::focusGroupsChanged, this, [this] { refreshGroupPickers(); });
    // Sets the first state. Both calls go through the pickers, the row lists and the section
    // pointer, so they must come after all of these are made.
    refreshGroupPickers();
    refreshVisibility();
}

// "None" comes first whatever the groups are, so two groups give three options and no groups still
// give one. Each pair is name then id, the order in which refreshGroupPickers hands them to
// addItem.
QList<std::pair<QString, QString>> PomodoroSettingsPage::focusGroupOptions(const FocusGroupManager& focusGroups)
{
    QList<std::pair<QString, QString>> options{{QStringLiteral("None"), QString()}};
    for (const settings::FocusGroup& group : focusGroups.focusGroups())
        options.append({group.name, group.id});
    return options;
}

// The flag decides which of the two settings a choice is written to; the object name only
// identifies the widget and has no part in that.
QComboBox* PomodoroSettingsPage::makeGroupPicker(const QString& objectName, bool work)
{
    auto* picker = new QComboBox(this);
    picker->setObjectName(objectName);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // refilling the list cannot write a setting. The lambda captures the picker and the flag by
    // value because it runs long after this method has returned.
    connect(picker, &QComboBox::activated, this, [this, picker, work](int index) {
        const QString id = picker->itemData(index).toString();
        // The empty id of "None" is stored as no value at all. refreshGroupPickers turns a missing
        // value back into an empty id, which finds "None" again.
        const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        (work ? trackerSettings::pomodoroWorkFocusGroupId : trackerSettings::pomodoroBreakFocusGroupId)
            .set(m_store, value);
    });
    return picker;
}

// Rebuilds both lists from scratch, so renamed and removed groups need no separate handling, and
// then selects by stored id. Selecting by id and not by position keeps the choice right when the
// order of the groups changes.
void PomodoroSettingsPage::refreshGroupPickers()
{
    const auto options = focusGroupOptions(m_focusGroups);
    for (auto [picker, stored] : {std::pair{m_workPicker, trackerSettings::pomodoroWorkFocusGroupId.get(m_store)},
                                  std::pair{m_breakPicker, trackerSettings::pomodoroBreakFocusGroupId.get(m_store)}}) {
        // Clearing and refilling moves the current index several times; the blocker keeps these
        // passing states from reaching listeners. It is released at the end of each turn of the
        // loop, after the final index is set.
        const QSignalBlocker blocker(picker);
        picker->clear();
        for (const auto& [name, id] : options)
            picker->addItem(name, id);
        // A stored id that names no current group selects nothing.
        picker->setCurrentIndex(picker->findData(stored.value_or(QString())));
    }
}

// Hiding a row leaves its setting untouched, so the earlier values are back when the switch is
// turned on again.
void PomodoroSettingsPage::refreshVisibility()
{
    for (QWidget* row : m_fillBarRows)
        row->setVisible(trackerSettings::pomodoroShowFillBar.get(m_store));
    for (QWidget* row : m_tintRows)
        row->setVisible(m_store.pomodoroDesktopTint());
    for (QWidget* row : m_autoSwitchRows)
        row->setVisible(trackerSettings::pomodoroAutoSwitchFocusGroups.get(m_store));
    // Hides the section as a whole, so the automatic-switching rows inside it stay out of sight
    // even when the loop above has just made them visible.
    m_focusGroupsSection->setVisible(m_store.useFocusGroups());
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroSettingsPage.cpp"
