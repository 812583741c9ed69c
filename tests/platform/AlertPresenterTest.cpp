#include "platform/alerts/AlertPresenter.h"
#include "platform/x11/AppActivator.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarine;

namespace {

class CountingActivator final : public platform::AppActivator {
public:
    void activate() override {}
    void activateWindow(QWidget* window) override { activated.append(window); }
    QList<QWidget*> activated;
};

// The alert windows on screen, oldest first.
QList<QMessageBox*> alertWindows()
{
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->objectName() == QLatin1String("tessarineAlert") && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// The alert window with the message `text` once it shows (any alert window when `text` is empty).
QMessageBox* waitForAlertWindow(const QString& text = QString())
{
    QMessageBox* found = nullptr;
    const bool shown = tessarine::testing::waitUntil([&] {
        for (QMessageBox* box : alertWindows()) {
            if (text.isEmpty() || box->text() == text)
                found = box;
        }
        return found != nullptr;
    });
    return shown ? found : nullptr;
}

QStringList titles(const QList<QAbstractButton*>& buttons)
{
    QStringList result;
    for (const QAbstractButton* button : buttons)
        result.append(button->text());
    return result;
}

const platform::Alert kChoice{QStringLiteral("Work session complete"),
                              QStringLiteral("Time for a short break."),
                              platform::AlertStyle::informational,
                              {QStringLiteral("Start Break"), QStringLiteral("Skip break")}};
const platform::Alert kStop{QStringLiteral("Timer Complete"),
                            QString(),
                            platform::AlertStyle::warning,
                            {QStringLiteral("Stop")}};

TEST(MessageBoxAlertPresenter, ShowsTheButtonsInOrderWithTheFirstAsDefaultAndAnswersThePressedOne)
{
    CountingActivator activator;
    platform::MessageBoxAlertPresenter presenter(&activator);
    std::optional<int> answer;
    auto shown = presenter.show(kChoice, [&](int button) { answer = button; });
    EXPECT_FALSE(answer) << "the answer comes from the event loop, never from inside show()";
    QMessageBox* box = waitForAlertWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Work session complete"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Time for a short break."));
    EXPECT_EQ(box->defaultButton() ? box->defaultButton()->text() : QString(), QStringLiteral("Start Break"));
    EXPECT_NE(box->icon(), QMessageBox::Warning);
    // The order the user sees: left to right in the dialog.
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    EXPECT_EQ(titles(buttons), (QStringList{QStringLiteral("Start Break"), QStringLiteral("Skip break")}));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !activator.activated.isEmpty(); }));
    EXPECT_EQ(activator.activated, QList<QWidget*>{box});
    buttons.at(1)->click();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(tessarine::testing::waitUntil([] { return alertWindows().isEmpty(); }));
}

TEST(MessageBoxAlertPresenter, AChoiceCannotBeEscapedButASingleStopCan)
{
    platform::MessageBoxAlertPresenter presenter;
    std::optional<int> answer;
    auto choice = presenter.show({QStringLiteral("Break over"),
                                  QStringLiteral("Time to focus!"),
                                  platform::AlertStyle::informational,
                                  {QStringLiteral("Start Work"), QStringLiteral("Add 5 min")}},
                                 [&](int button) { answer = button; });
    QMessageBox* box = waitForAlertWindow();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(answer);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(answer, 0);

    answer.reset();
    auto stop = presenter.show(kStop, [&](int button) { answer = button; });
    box = waitForAlertWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(answer, 0);
}

// The countdown's alarm and the focus timer's question at once: neither waits for the other, and the
// program's other windows stay usable, so either can also be settled from its widget.
TEST(MessageBoxAlertPresenter, TwoAlertsWaitSideBySideAndEachIsAnsweredOnItsOwn)
{
    platform::MessageBoxAlertPresenter presenter;
    std::optional<int> first;
    std::optional<int> second;
    auto focus = presenter.show(kChoice, [&](int button) { first = button; });
    QMessageBox* outer = waitForAlertWindow(kChoice.messageText);
    ASSERT_NE(outer, nullptr);
    auto alarm = presenter.show(kStop, [&](int button) { second = button; });
    QMessageBox* inner = waitForAlertWindow(kStop.messageText);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no alert blocks the strip";
    // The later one moves on the turn after it is shown.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return (inner->pos() - outer->pos()).manhattanLength() >= 36; }))
        << "the second opens beside the first";

    inner->buttons().constFirst()->click();
    EXPECT_EQ(second, 0) << "Stop answers at once, the other alert still waiting";
    EXPECT_FALSE(first);
    EXPECT_TRUE(outer->isVisible());
    outer->buttons().at(1)->click();
    EXPECT_EQ(first, 1);
}

// A window is placed and brought forward on the turn after it shows. Only a window still asking is
// brought forward, and the presenter need not be there any more: a caller's presenter may go before
// the alerts it showed (the program's lives as long as the program).
TEST(MessageBoxAlertPresenter, OnlyAWindowStillAskingIsBroughtForwardWhateverBecameOfItsPresenter)
{
    CountingActivator activator;
    std::unique_ptr<platform::ShownAlert> asking;
    {
        platform::MessageBoxAlertPresenter presenter(&activator);
        auto takenAway = presenter.show(kStop, [](int) {});
        takenAway.reset();
        asking = presenter.show(kChoice, [](int) {});
    }
    QMessageBox* box = waitForAlertWindow(kChoice.messageText);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !activator.activated.isEmpty(); }));
    EXPECT_EQ(activator.activated, QList<QWidget*>{box});
    asking.reset();
    EXPECT_TRUE(tessarine::testing::waitUntil([] { return alertWindows().isEmpty(); }));
}

TEST(MessageBoxAlertPresenter, TakingTheAlertAwayClosesItsWindowUnanswered)
{
    platform::MessageBoxAlertPresenter presenter;
    bool answered = false;
    auto shown = presenter.show(kStop, [&](int) { answered = true; });
    QPointer<QMessageBox> box = waitForAlertWindow();
    ASSERT_TRUE(box);
    shown.reset();
    EXPECT_FALSE(box && box->isVisible());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return box.isNull(); })) << "the window is let go";
    EXPECT_FALSE(answered);

    // Taken away from inside its own answer: nothing is answered twice, nothing is used after it goes.
    int answers = 0;
    std::unique_ptr<platform::ShownAlert> self;
    self = presenter.show(kStop, [&](int) {
        ++answers;
        self.reset();
    });
    box = waitForAlertWindow();
    ASSERT_TRUE(box);
    box->buttons().constFirst()->click();
    QTest::qWait(0);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(self);
}

} // namespace
