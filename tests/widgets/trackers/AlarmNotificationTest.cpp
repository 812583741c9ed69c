// The two timers' alerts through a real notification server, dunst, on the test's own display and
// session bus: answered there, with the server killed mid-alarm, with two alerts up at once, and under
// do-not-disturb (dunst paused: it takes notifications and shows none).

#include "TrackersFixture.h"
#include "widgets/trackers/PomodoroMenuBarView.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/TrackersSettings.h"

#include "platform/alerts/AlertPresenter.h"
#include "support/OutsidePrograms.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest/QTest>

namespace tessarine::widgets::trackers::testing {
namespace {

const QString kIconFile = QStringLiteral(TESSARINE_APP_ICON);

class AlarmNotificationTest : public TrackersTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty())
            GTEST_SKIP() << "dunst is not installed (scripts/packages.txt)";
        ASSERT_TRUE(bus.isConnected());
        startDunst();
    }

    void TearDown() override { tessarine::testing::endProgram(m_dunst); }

    void startDunst()
    {
        m_dunst.setProcessChannelMode(QProcess::MergedChannels);
        // Its packaged configuration: the temporary HOME has none of its own.
        m_dunst.start(QStringLiteral("dunst"), QStringList{});
        ASSERT_TRUE(m_dunst.waitForStarted(tessarine::testing::kEventBoundMs));
        ASSERT_TRUE(tessarine::testing::waitUntil([this] { return serverRuns(); })) << m_dunst.readAll().toStdString();
    }

    bool serverRuns() const
    {
        return bus.interface()->isServiceRegistered(platform::NotificationAlertPresenter::kService).value();
    }

    // What `dunstctl` prints, trimmed.
    static QString dunstctl(const QStringList& arguments)
    {
        const auto outcome = tessarine::testing::runProcess(QStringLiteral("dunstctl"), arguments, QString(),
                                                            tessarine::testing::kEventBound);
        return QString::fromUtf8(outcome.standardOutput).trimmed();
    }
    static int count(const QString& which) { return dunstctl({QStringLiteral("count"), which}).toInt(); }
    static bool countBecomes(const QString& which, int expected)
    {
        return tessarine::testing::waitUntil([&] { return count(which) == expected; });
    }

    // The icon dunst found for each notification in its history, by summary.
    static QHash<QString, QString> historyIcons()
    {
        QHash<QString, QString> icons;
        const QJsonObject history = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}).toUtf8()).object();
        for (const QJsonValue& group : history.value(QLatin1String("data")).toArray()) {
            for (const QJsonValue& entry : group.toArray()) {
                const QJsonObject fields = entry.toObject();
                icons.insert(
                    fields.value(QLatin1String("summary")).toObject().value(QLatin1String("data")).toString(),
                    fields.value(QLatin1String("icon_path")).toObject().value(QLatin1String("data")).toString());
            }
        }
        return icons;
    }

    std::unique_ptr<TimerManager> timerOnServer()
    {
        return std::make_unique<TimerManager>(
            TimerManager::Services{*defaults, store, focusGroups, center, sounds, presenter, activator});
    }

    tessarine::testing::TempHome home;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Stands for the window the alert falls back to, so the test sees what reaches it.
    tessarine::testing::FakeAlertPresenter window;
    // Only the installed icon's name, as a desktop entry would give it, which dunst cannot look up; the
    // file is what it shows.
    platform::NotificationAlertPresenter presenter{bus,
                                                   window,
                                                   QStringLiteral("vantorel.Tessarine"),
                                                   {QStringLiteral("vantorel.Tessarine"), kIconFile}};
    QProcess m_dunst;
};

TEST_F(AlarmNotificationTest, TheAlarmIsANotificationWithTheProgramsIconAndItsActionStopsIt)
{
    auto timer = timerOnServer();
    timer->handleTimerCompletion();
    ASSERT_TRUE(countBecomes(QStringLiteral("displayed"), 1));
    EXPECT_TRUE(sounds.isPlaying(TimerManager::kAlarmSound));
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !timer->isAlarmActive(); }));
    EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
    EXPECT_TRUE(countBecomes(QStringLiteral("displayed"), 0)) << "answered, the notification goes";
    EXPECT_EQ(historyIcons().value(QStringLiteral("Timer Complete")), kIconFile);
    EXPECT_TRUE(window.shown.isEmpty());
}

// dunst dies while the alarm rings: the alarm's question moves to the window, and Reset stops it all.
TEST_F(AlarmNotificationTest, AServerThatDiesMidAlarmHandsItToTheWindowAndResetStillStopsIt)
{
    auto timer = timerOnServer();
    timer->handleTimerCompletion();
    ASSERT_TRUE(countBecomes(QStringLiteral("displayed"), 1));
    m_dunst.kill();
    ASSERT_TRUE(m_dunst.waitForFinished(tessarine::testing::kEventBoundMs));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return window.waiting() == 1; }));
    EXPECT_EQ(window.shown.first().messageText, QStringLiteral("Timer Complete"));
    EXPECT_TRUE(timer->isAlarmActive());
    EXPECT_TRUE(timer->isAlarmRepeating());

    timer->reset();
    EXPECT_FALSE(timer->isAlarmActive());
    EXPECT_FALSE(timer->isAlarmRepeating());
    EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
    EXPECT_EQ(window.waiting(), 0) << "the window goes with the alarm";

    // dunst back: the next alarm is a notification again.
    startDunst();
    timer->handleTimerCompletion();
    ASSERT_TRUE(countBecomes(QStringLiteral("displayed"), 1));
    EXPECT_EQ(window.shown.size(), 1);
    timer->stopAlarm();
    EXPECT_TRUE(countBecomes(QStringLiteral("displayed"), 0));
}

// The focus timer's question and the countdown's alarm up at once: Stop on the alarm silences it at
// once, the question still waiting; then the question is answered on its own.
TEST_F(AlarmNotificationTest, TwoAlertsAtOnceAreAnsweredEachOnItsOwn)
{
    trackerSettings::pomodoroWorkMinutes.set(store, 1);
    PomodoroManager pomodoro(
        PomodoroManager::Services{*defaults, store, focusGroups, clock, sounds, presenter, activator, {}});
    pomodoro.start();
    while (pomodoro.timeRemaining() > 0)
        pomodoro.tick();
    pomodoro.tick();
    ASSERT_TRUE(countBecomes(QStringLiteral("displayed"), 1));
    auto timer = timerOnServer();
    timer->handleTimerCompletion();
    ASSERT_TRUE(countBecomes(QStringLiteral("displayed"), 2));

    // dunst puts the critical alarm first.
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !timer->isAlarmActive(); }));
    EXPECT_TRUE(pomodoro.isPhaseEndAlertShown());
    EXPECT_FALSE(pomodoro.isRunning());
    ASSERT_TRUE(countBecomes(QStringLiteral("displayed"), 1));

    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return pomodoro.isRunning(); }));
    EXPECT_EQ(pomodoro.phase(), PomodoroManager::Phase::shortBreak) << "a click on it is its first button";
    EXPECT_TRUE(window.shown.isEmpty());
}

// Under do-not-disturb the notification is taken and never shown: the alarm stops from the strip item,
// and the notification is withdrawn, so it does not pop up once do-not-disturb ends.
TEST_F(AlarmNotificationTest, UnderDoNotDisturbTheStripItemStopsTheAlarmAndNothingPopsUpLater)
{
    dunstctl({QStringLiteral("set-paused"), QStringLiteral("true")});
    ASSERT_EQ(dunstctl({QStringLiteral("is-paused")}), QStringLiteral("true"));
    auto timer = timerOnServer();
    TimerMenuBarView item(*timer, store, false);
    item.show();
    timer->handleTimerCompletion();
    ASSERT_TRUE(countBecomes(QStringLiteral("waiting"), 1));
    EXPECT_EQ(count(QStringLiteral("displayed")), 0);
    QTest::qWait(200);
    EXPECT_TRUE(window.shown.isEmpty()) << "the server took it: no window";

    QTest::mouseClick(&item, Qt::LeftButton, {}, item.rect().center());
    EXPECT_FALSE(timer->isAlarmActive());
    EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
    EXPECT_TRUE(countBecomes(QStringLiteral("waiting"), 0));
    dunstctl({QStringLiteral("set-paused"), QStringLiteral("false")});
    QTest::qWait(300);
    EXPECT_EQ(count(QStringLiteral("displayed")), 0);
}

// Under do-not-disturb the focus timer sits at 0:00, its question held out of sight. Its item says a
// question waits, and a click on it (or on its play button) asks it in a window; the answer there
// takes the held notification away too.
TEST_F(AlarmNotificationTest, UnderDoNotDisturbAClickOnTheFocusTimerShowsItsWaitingQuestion)
{
    dunstctl({QStringLiteral("set-paused"), QStringLiteral("true")});
    ASSERT_EQ(dunstctl({QStringLiteral("is-paused")}), QStringLiteral("true"));
    trackerSettings::pomodoroWorkMinutes.set(store, 1);
    for (const bool playButton : {false, true}) {
        SCOPED_TRACE(playButton ? "the play button" : "the item");
        trackerSettings::pomodoroShowPlayButton.set(store, playButton);
        PomodoroManager pomodoro(
            PomodoroManager::Services{*defaults, store, focusGroups, clock, sounds, presenter, activator, {}});
        PomodoroMenuBarView item(pomodoro, store, false);
        item.show();
        EXPECT_TRUE(item.toolTip().isEmpty());
        pomodoro.start();
        while (pomodoro.timeRemaining() > 0)
            pomodoro.tick();
        pomodoro.tick();
        ASSERT_TRUE(countBecomes(QStringLiteral("waiting"), 1));
        QTest::qWait(200);
        EXPECT_EQ(window.waiting(), 0) << "the server took it: no window yet";
        EXPECT_EQ(item.toolTip(), PomodoroMenuBarView::kQuestionWaitsToolTip);

        auto* play = item.findChild<QToolButton*>(QStringLiteral("pomodoroPlayButton"));
        ASSERT_NE(play, nullptr);
        if (playButton)
            QTest::mouseClick(play, Qt::LeftButton);
        else
            QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(2, item.height() / 2));
        ASSERT_EQ(window.waiting(), 1);
        EXPECT_EQ(window.shown.last().messageText, QStringLiteral("Work session complete"));
        EXPECT_FALSE(pomodoro.isRunning());

        window.answer(1); // "Skip Break"
        EXPECT_TRUE(pomodoro.isRunning());
        EXPECT_EQ(pomodoro.phase(), PomodoroManager::Phase::work);
        EXPECT_TRUE(item.toolTip().isEmpty());
        EXPECT_TRUE(countBecomes(QStringLiteral("waiting"), 0)) << "the held notification is taken away";
    }
    dunstctl({QStringLiteral("set-paused"), QStringLiteral("false")});
    QTest::qWait(300);
    EXPECT_EQ(count(QStringLiteral("displayed")), 0);
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
