/*
 * Lays out the timer's settings: a row for the default length and a toggle for the alarm sound.
 * Both controls are bound to models over the store, so the page has no save step and keeps no
 * values of its own. The caller supplies what should happen when the default length changes.
 */
#include "widgets/trackers/TimerSettingsPage.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

TimerSettingsPage::TimerSettingsPage(settings::WidgetSettingsStore& store, std::function<void()> applyDefaultDuration,
                                     QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* timing = settings::makeSection(QStringLiteral("Timing"), this);
    // The limit is named for the conversion from minutes to seconds that the countdown makes with
    // this value.
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Default duration"), QStringLiteral("min"),
                                                     trackerSettings::timerDefaultMinutes.model(store), "value",
                                                     settings::NumberLimit::MinutesToSeconds));
    layout->addWidget(timing);
    auto* alarm = settings::makeSection(QStringLiteral("Alarm"), this);
    settings::addRow(alarm, settings::makeToggle(QStringLiteral("Play sound when timer ends"),
                                                 trackerSettings::timerSoundEnabled.model(store), "value"));
    settings::addRow(alarm, settings::makeCaption(QStringLiteral(
                                "When the timer ends, an alert appears. Sound repeats until you click Stop.")));
    layout->addWidget(alarm);
    layout->addStretch(1);
    // An empty callback is not registered at all. The move is fine because this is the last use of
    // the parameter.
    if (applyDefaultDuration)
        trackerSettings::timerDefaultMinutes.onChange(store, this, std::move(applyDefaultDuration));
}

} // namespace tessarine::widgets::trackers

#include "moc_TimerSettingsPage.cpp"
