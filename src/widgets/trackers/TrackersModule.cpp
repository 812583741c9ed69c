/*
 * Finds or makes the one module of a settings store and hands out the engines it holds. The module
 * is a child of the store, found again by its object name and deleted with it. Each accessor fills
 * its raw pointer once, unless a use method has already set it, and returns the same engine from
 * then on. The focus timer and the countdown share the ticker made in the constructor. Nothing
 * here is locked, so the accessors belong on one thread.
 */
#include "widgets/trackers/TrackersModule.h"

#include "platform/alerts/AlertPresenter.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/PhaseCountdownPanel.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/SecondTicker.h"
#include "widgets/trackers/TimerManager.h"

namespace tessarine::widgets::trackers {

namespace {

const QString kTrackersModuleName = QStringLiteral("tessarine.trackers.module");

} // namespace

TrackersModule::TrackersModule(const settings::WidgetServices& services)
    : QObject(&services.store), m_services(services), m_ticker(std::make_unique<SecondTicker>())
{
    // forServices searches by this name; without it each call would add another module to the
    // store.
    setObjectName(kTrackersModuleName);
}

// The engines, declared after the beat they run on, go before it.
TrackersModule::~TrackersModule() = default;

// A module that already exists keeps the services it was made with; from the argument only the
// store then counts.
TrackersModule& TrackersModule::forServices(const settings::WidgetServices& services)
{
    if (auto* module = services.store.findChild<TrackersModule*>(kTrackersModuleName, Qt::FindDirectChildrenOnly))
        return *module;
    // Not a leak: the constructor makes the store the parent, and the store deletes its children.
    return *new TrackersModule(services);
}

TrackersModule& TrackersModule::program()
{
    return forServices(settings::WidgetServices::program());
}

// The raw pointer decides and the unique_ptr only owns. An engine given through usePomodoro is
// therefore returned without one being made, and it must be given before the first call here,
// since references already handed out would stay on the earlier engine.
PomodoroManager& TrackersModule::pomodoro()
{
    if (!m_pomodoro) {
        m_ownPomodoro = std::make_unique<PomodoroManager>(PomodoroManager::Services{
            m_services.defaults,
            m_services.store,
            m_services.focusGroups,
            m_services.clock,
            platform::SoundPlayer::shared(),
            platform::AlertPresenter::shared(),
            platform::AppActivator::shared(),
            [](const QString& title, const QString& text) -> std::unique_ptr<CountdownPanel> {
                return PhaseCountdownPanel::open(title, text, &platform::AppActivator::shared());
            },
            m_ticker.get(),
        });
        m_pomodoro = m_ownPomodoro.get();
    }
    return *m_pomodoro;
}

// Made in the same way on the same ticker, but with the notifications service and without a clock
// or a panel maker.
TimerManager& TrackersModule::timer()
{
    if (!m_timer) {
        m_ownTimer = std::make_unique<TimerManager>(TimerManager::Services{
            m_services.defaults,
            m_services.store,
            m_services.focusGroups,
            m_services.notifications,
            platform::SoundPlayer::shared(),
            platform::AlertPresenter::shared(),
            platform::AppActivator::shared(),
            m_ticker.get(),
        });
        m_timer = m_ownTimer.get();
    }
    return *m_timer;
}

// Runs without the ticker, so asking for the habits leaves the one-second beat alone.
HabitManager& TrackersModule::habits()
{
    if (!m_habits) {
        m_ownHabits = std::make_unique<HabitManager>(m_services.defaults, m_services.store, m_services.clock);
        m_habits = m_ownHabits.get();
    }
    return *m_habits;
}

MoodManager& TrackersModule::mood()
{
    if (!m_mood) {
        m_ownMood = std::make_unique<MoodManager>(m_services.defaults, m_services.clock);
        m_mood = m_ownMood.get();
    }
    return *m_mood;
}

} // namespace tessarine::widgets::trackers

#include "moc_TrackersModule.cpp"
