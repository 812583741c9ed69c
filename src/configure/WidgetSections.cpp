#include "configure/WidgetSections.h"

#include "settings/FormControls.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/words/PlatformWords.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::configure {

using settings::FocusGroupManager;
using settings::WidgetSettingsStore;

namespace {

QVBoxLayout* columnLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QString wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

} // namespace

// --- Focus timer ---------------------------------------------------------------------------------------

PomodoroSettingsSection::PomodoroSettingsSection(WidgetSettingsStore& store, FocusGroupManager& focusGroups,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_focusGroups(focusGroups)
{
    auto* layout = columnLayout(this);
    const auto minutes = settings::NumberLimit::MinutesToSeconds;

    auto* timing = settings::makeSection(QStringLiteral("Timing"), this);
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Work duration"), QStringLiteral("min"), &store, "pomodoroWorkMinutes", minutes));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Break duration"), QStringLiteral("min"), &store, "pomodoroBreakMinutes", minutes));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Long break duration"), QStringLiteral("min"), &store, "pomodoroLongBreakMinutes", minutes));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Long break after"), QStringLiteral("work sessions"), &store, "pomodoroLongBreakAfterCycles"));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Daily cycle count"), QStringLiteral("cycles"), &store, "pomodoroDailyCycleCount"));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Add time (when session ends)"), QStringLiteral("min"), &store, "pomodoroAddMinutes", minutes));
    settings::addRow(timing, settings::makeCaption(QStringLiteral("When a session ends, a persistent alert lets you start the next phase or add more time.")));
    layout->addWidget(timing);

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show icon"), &store, "pomodoroShowIcon"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show play button"), &store, "pomodoroShowPlayButton"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show fill bar"), &store, "pomodoroShowFillBar"));
    m_fillBarRows = {
        settings::makeToggle(QStringLiteral("Show completed cycles"), &store, "pomodoroShowCompletedCycles"),
        settings::makeToggle(QStringLiteral("Show remaining cycles"), &store, "pomodoroShowRemainingCycles"),
        settings::makeNumberRow(QStringLiteral("Cycle spacing"), QStringLiteral("pt"), &store, "pomodoroCycleSpacing"),
        settings::makeToggle(QStringLiteral("Hide time"), &store, "pomodoroShowTime", nullptr, /*inverted=*/true),
    };
    m_fillBarRows.last()->setObjectName(QStringLiteral("pomodoroHideTime"));
    for (QWidget* row : m_fillBarRows)
        settings::addRow(display, row);
    layout->addWidget(display);

    auto* tint = settings::makeSection(QStringLiteral("Desktop tint"), this);
    settings::addRow(tint, settings::makeToggle(QStringLiteral("Enable work/break tint"), &store, "pomodoroDesktopTint"));
    m_tintRows = {
        settings::makeColorWellRow(QStringLiteral("Work mode"), &store, "pomodoroWorkTintColor", true),
        settings::makeColorWellRow(QStringLiteral("Break mode"), &store, "pomodoroBreakTintColor", true),
        settings::makeColorWellRow(QStringLiteral("Long break"), &store, "pomodoroLongBreakTintColor", true),
        settings::makeSliderRow(QStringLiteral("Opacity"), &store, "pomodoroTintAlpha", 0.02, 0.5, 0.02, 120,
                      [](double alpha) { return wholeNumber(alpha * 100) + QStringLiteral("%"); }, 36),
    };
    for (QWidget* row : m_tintRows)
        settings::addRow(tint, row);
    layout->addWidget(tint);

    auto* groups = settings::makeSection(QStringLiteral("Focus groups"), this);
    m_focusGroupsSection = groups;
    m_workPicker = makeGroupPicker(QStringLiteral("pomodoroWorkFocusGroupId"), true);
    m_breakPicker = makeGroupPicker(QStringLiteral("pomodoroBreakFocusGroupId"), false);
    for (auto [title, picker] : {std::pair{QStringLiteral("Work focus group"), m_workPicker},
                                 std::pair{QStringLiteral("Break focus group"), m_breakPicker}}) {
        auto* row = new QWidget(groups);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->addWidget(new QLabel(title, row));
        rowLayout->addStretch(1);
        picker->setParent(row);
        rowLayout->addWidget(picker);
        settings::addRow(groups, row);
    }
    settings::addRow(groups, settings::makeToggle(QStringLiteral("Automatic switching"), &store, "pomodoroAutoSwitchFocusGroups"));
    m_autoSwitchRows = {
        settings::makeToggle(QStringLiteral("Switch when starting work"), &store, "pomodoroAutoSwitchToWork"),
        settings::makeToggle(QStringLiteral("Switch when starting break"), &store, "pomodoroAutoSwitchToBreak"),
        settings::makeToggle(QStringLiteral("Switch when starting long break"), &store, "pomodoroAutoSwitchToLongBreak"),
        settings::makeNumberRow(QStringLiteral("Countdown before auto-start"), QStringLiteral("s"), &store,
                      "pomodoroAutoSwitchCountdownSeconds"),
    };
    for (QWidget* row : m_autoSwitchRows)
        settings::addRow(groups, row);
    settings::addRow(groups, settings::makeCaption(QStringLiteral("When Pomodoro switches work/break, it will change the active focus "
                                              "group. The Pomodoro widget always stays visible.")));
    layout->addWidget(groups);
    layout->addStretch(1);

    for (const char* property : {"pomodoroShowFillBar", "pomodoroDesktopTint", "pomodoroAutoSwitchFocusGroups", "useFocusGroups"})
        settings::watchProperty(&store, property, this, [this] { refreshVisibility(); });
    for (const char* property : {"pomodoroWorkFocusGroupId", "pomodoroBreakFocusGroupId"})
        settings::watchProperty(&store, property, this, [this] { refreshGroupPickers(); });
    connect(&focusGroups, &FocusGroupManager::focusGroupsChanged, this, [this] { refreshGroupPickers(); });
    refreshGroupPickers();
    refreshVisibility();
}

QList<std::pair<QString, QString>> PomodoroSettingsSection::focusGroupOptions(const FocusGroupManager& focusGroups)
{
    QList<std::pair<QString, QString>> options{{QStringLiteral("None"), QString()}};
    for (const settings::FocusGroup& group : focusGroups.focusGroups())
        options.append({group.name, group.id});
    return options;
}

QComboBox* PomodoroSettingsSection::makeGroupPicker(const QString& objectName, bool work)
{
    auto* picker = new QComboBox(this);
    picker->setObjectName(objectName);
    connect(picker, &QComboBox::activated, this, [this, picker, work](int index) {
        const QString id = picker->itemData(index).toString();
        const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        if (work)
            m_store.setPomodoroWorkFocusGroupId(value);
        else
            m_store.setPomodoroBreakFocusGroupId(value);
    });
    return picker;
}

void PomodoroSettingsSection::refreshGroupPickers()
{
    const auto options = focusGroupOptions(m_focusGroups);
    for (auto [picker, stored] : {std::pair{m_workPicker, m_store.pomodoroWorkFocusGroupId()},
                                  std::pair{m_breakPicker, m_store.pomodoroBreakFocusGroupId()}}) {
        const QSignalBlocker blocker(picker);
        picker->clear();
        for (const auto& [name, id] : options)
            picker->addItem(name, id);
        // A stored id that names no current group selects nothing.
        picker->setCurrentIndex(picker->findData(stored.value_or(QString())));
    }
}

void PomodoroSettingsSection::refreshVisibility()
{
    for (QWidget* row : m_fillBarRows)
        row->setVisible(m_store.pomodoroShowFillBar());
    for (QWidget* row : m_tintRows)
        row->setVisible(m_store.pomodoroDesktopTint());
    for (QWidget* row : m_autoSwitchRows)
        row->setVisible(m_store.pomodoroAutoSwitchFocusGroups());
    m_focusGroupsSection->setVisible(m_store.useFocusGroups());
}

// --- Countdown timer -----------------------------------------------------------------------------------

TimerSettingsSection::TimerSettingsSection(WidgetSettingsStore& store,
                                           std::function<void(qint64)> applyDefaultDuration, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = columnLayout(this);
    auto* timing = settings::makeSection(QStringLiteral("Timing"), this);
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Default duration"), QStringLiteral("min"), &store,
                                 "timerDefaultMinutes", settings::NumberLimit::MinutesToSeconds));
    layout->addWidget(timing);
    auto* alarm = settings::makeSection(QStringLiteral("Alarm"), this);
    settings::addRow(alarm, settings::makeToggle(QStringLiteral("Play sound when timer ends"), &store, "timerSoundEnabled"));
    settings::addRow(alarm, settings::makeCaption(QStringLiteral("When the timer ends, an alert appears. Sound repeats until you click Stop.")));
    layout->addWidget(alarm);
    layout->addStretch(1);
    if (applyDefaultDuration) {
        settings::watchProperty(&store, "timerDefaultMinutes", this,
                      [&store, applyDefaultDuration] { applyDefaultDuration(store.timerDefaultMinutes()); });
    }
}

// --- Clipboard -----------------------------------------------------------------------------------------

ClipboardSettingsSection::ClipboardSettingsSection(WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = columnLayout(this);
    const auto bare = [](qint64 value) { return QString::number(value); };

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Collapse clipboard"), &store, "clipboardCollapsed"));
    auto* magnify = settings::makeToggle(QStringLiteral("Magnify items on hover"), &store, "clipboardMagnifyOnHover");
    settings::addRow(display, magnify);
    layout->addWidget(display);

    auto* strip = settings::makeSection(QStringLiteral("Strip"), this);
    settings::addRow(strip, settings::makeStepperRow(QStringLiteral("photo"), QStringLiteral("Image thumbnails"), &store,
                                 "clipboardWidgetImageCount", 1, 20, 1, bare));
    settings::addRow(strip, settings::makeStepperRow(QStringLiteral("paintpalette"), QStringLiteral("Color swatches"), &store,
                                 "clipboardWidgetColorCount", 1, 20, 1, bare));
    settings::addRow(strip, settings::makeCaption(QStringLiteral("How many image and color items appear as separate icons in the "
                                             "strip. Other types use one icon per category.")));
    layout->addWidget(strip);

    auto* limits = settings::makeSection(QStringLiteral("History limits"), this);
    settings::addRow(limits, settings::makeCaption(QStringLiteral(
                       "Right-click a clipboard icon to open the popover; each type lists up to this many items.")));
    const struct {
        const char* title;
        const char* symbol;
        const char* property;
    } rows[] = {
        {"Images", "photo", "clipboardCountImages"},
        {"Colors", "paintpalette", "clipboardCountColors"},
        {"Files", "folder", "clipboardCountFiles"},
        {"Links", "link", "clipboardCountLinks"},
        {"Code", "chevron.left.forwardslash.chevron.right", "clipboardCountCode"},
        {"Emails", "envelope", "clipboardCountEmails"},
        {"Addresses", "mappin", "clipboardCountAddresses"},
        {"Tables", "tablecells", "clipboardCountTables"},
        {"Text", "doc.text", "clipboardCountTexts"},
    };
    for (const auto& row : rows) {
        settings::addRow(limits, settings::makeStepperRow(QString::fromLatin1(row.symbol), QString::fromLatin1(row.title), &store,
                                      row.property, 0, 20, 1, bare));
    }
    layout->addWidget(limits);
    layout->addStretch(1);

    auto refresh = [magnify, &store] { magnify->setVisible(!store.clipboardCollapsed()); };
    refresh();
    settings::watchProperty(&store, "clipboardCollapsed", this, refresh);
}

} // namespace tessarine::configure
