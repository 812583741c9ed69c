#pragma once

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/SettingsNotifications.h"
#include "settings/WidgetSettingsStore.h"
#include "support/FakeAttention.h"
#include "widgets/trackers/CountdownPanel.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TimerManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessarine::widgets::trackers::testing {

// What became of one countdown panel the engine asked for.
struct PanelLog {
    QString title;
    QStringList texts; // the first line, then every change
    int closes = 0;
    bool alive = true;
    CountdownPanel* panel = nullptr;

    QString text() const { return texts.isEmpty() ? QString() : texts.last(); }
    // The user presses Cancel (or the title bar's close button).
    void cancel() const
    {
        if (alive)
            panel->close();
    }
};

class FakeCountdownPanel final : public CountdownPanel {
public:
    explicit FakeCountdownPanel(std::shared_ptr<PanelLog> log) : m_log(std::move(log)) { m_log->panel = this; }
    ~FakeCountdownPanel() override { m_log->alive = false; }

    QString text() const override { return m_log->text(); }
    void setText(const QString& text) override { m_log->texts.append(text); }
    void close() override
    {
        ++m_log->closes;
        runCloseHandler();
    }

private:
    std::shared_ptr<PanelLog> m_log;
};

// Isolated instances of everything the two timers use: in-memory preferences, the settings store,
// the focus groups ("fg-work", "fg-focus", "fg-dev", "fg-personal", "fg-play"), a fake clock at
// 2026-03-05 10:00 local time, and the attention doubles.
class TrackersTest : public ::testing::Test {
protected:
    // On `ticker` when given, else on a beat of its own.
    std::unique_ptr<PomodoroManager> makePomodoro(SecondTicker* ticker = nullptr)
    {
        return std::make_unique<PomodoroManager>(PomodoroManager::Services{
            *defaults, store, focusGroups, clock, sounds, alerts, activator,
            [this](const QString& title, const QString& text) -> std::unique_ptr<CountdownPanel> {
                auto log = std::make_shared<PanelLog>();
                log->title = title;
                log->texts.append(text);
                panels.push_back(log);
                return std::make_unique<FakeCountdownPanel>(log);
            },
            ticker});
    }

    std::unique_ptr<TimerManager> makeTimer(SecondTicker* ticker = nullptr)
    {
        return std::make_unique<TimerManager>(
            TimerManager::Services{*defaults, store, focusGroups, center, sounds, alerts, activator, ticker});
    }

    // Runs what was queued for the next turns of the event loop (and deferred deletions).
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0))};
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    settings::FocusGroupManager focusGroups{*defaults, center};
    tessarine::testing::FakeSoundPlayer sounds;
    tessarine::testing::FakeAlertPresenter alerts;
    tessarine::testing::FakeAppActivator activator;
    std::vector<std::shared_ptr<PanelLog>> panels;
};

} // namespace tessarine::widgets::trackers::testing
