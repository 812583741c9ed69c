#include "platform/alerts/AlertPresenter.h"
#include "platform/x11/AppActivator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;

namespace {

class CountingActivator final : public platform::AppActivator {
public:
    void activate() override {}
    void activateWindow(QWidget* window) override { activated.append(window); }
    QList<QWidget*> activated;
};

// Runs `act` on the alert once it is shown and waiting for an answer.
void whenShown(std::function<void(QMessageBox*)> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible())
            act(box);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Runs `act` on an alert other than `other` once it is shown.
void whenAnotherShown(QWidget* other, std::function<void(QMessageBox*)> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [other, act, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != other && box->isVisible())
            act(box);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

QStringList titles(const QList<QAbstractButton*>& buttons)
{
    QStringList result;
    for (const QAbstractButton* button : buttons)
        result.append(button->text());
    return result;
}

TEST(MessageBoxAlertPresenter, ShowsTheButtonsInOrderWithTheFirstAsDefaultAndReturnsThePressedOne)
{
    CountingActivator activator;
    platform::MessageBoxAlertPresenter presenter(&activator);
    QStringList seenTitles;
    QString seenText, seenInformative, defaultTitle;
    bool warningIcon = true;
    QMessageBox* shown = nullptr;
    whenShown([&](QMessageBox* box) {
        shown = box;
        seenText = box->text();
        seenInformative = box->informativeText();
        defaultTitle = box->defaultButton() ? box->defaultButton()->text() : QString();
        warningIcon = box->icon() == QMessageBox::Warning;
        // The order the user sees: left to right in the dialog.
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        seenTitles = titles(buttons);
        buttons.at(1)->click();
    });
    const int pressed = presenter.runModal({QStringLiteral("Work session complete"), QStringLiteral("Time for a short break."),
                                            platform::AlertStyle::informational,
                                            {QStringLiteral("Start Break"), QStringLiteral("Skip break")}});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(seenText, QStringLiteral("Work session complete"));
    EXPECT_EQ(seenInformative, QStringLiteral("Time for a short break."));
    EXPECT_EQ(seenTitles, (QStringList{QStringLiteral("Start Break"), QStringLiteral("Skip break")}));
    EXPECT_EQ(defaultTitle, QStringLiteral("Start Break"));
    EXPECT_FALSE(warningIcon);
    EXPECT_EQ(activator.activated, QList<QWidget*>{shown});
}

TEST(MessageBoxAlertPresenter, AChoiceCannotBeEscapedButASingleStopCan)
{
    platform::MessageBoxAlertPresenter presenter;
    bool stillShownAfterEscape = false;
    whenShown([&](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        stillShownAfterEscape = box->isVisible();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(presenter.runModal({QStringLiteral("Break over"), QStringLiteral("Time to focus!"), platform::AlertStyle::informational,
                                  {QStringLiteral("Start Work"), QStringLiteral("Add 5 min")}}),
              0);
    EXPECT_TRUE(stillShownAfterEscape);

    bool warning = false;
    whenShown([&](QMessageBox* box) {
        warning = box->icon() == QMessageBox::Warning;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(presenter.runModal({QStringLiteral("Timer Complete"), QString(), platform::AlertStyle::warning,
                                  {QStringLiteral("Stop")}}),
              0);
    EXPECT_TRUE(warning);
}

TEST(MessageBoxAlertPresenter, TimersKeepFiringWhileTheAlertWaits)
{
    platform::MessageBoxAlertPresenter presenter;
    int firings = 0;
    QTimer repeating;
    repeating.setInterval(5);
    QObject::connect(&repeating, &QTimer::timeout, [&] { ++firings; });
    repeating.start();
    whenShown([&](QMessageBox* box) {
        QTimer::singleShot(100, box, [box] { box->buttons().constFirst()->click(); });
    });
    presenter.runModal({QStringLiteral("Timer Complete"), QString(), platform::AlertStyle::warning, {QStringLiteral("Stop")}});
    EXPECT_GE(firings, 5);
}

TEST(MessageBoxAlertPresenter, ASecondAlertWhileOneWaitsOpensBesideItNotOnTop)
{
    platform::MessageBoxAlertPresenter presenter;
    QPoint outerPosition;
    QPoint innerPosition;
    int innerAnswer = -1;
    whenShown([&](QMessageBox* outer) {
        whenAnotherShown(outer, [&, outer](QMessageBox* inner) {
            // Both are placed by now: the later one moves on the turn after it is shown.
            QTimer::singleShot(50, inner, [&, outer, inner] {
                outerPosition = outer->pos();
                innerPosition = inner->pos();
                inner->buttons().constFirst()->click();
            });
        });
        // The countdown ends while the focus timer's alert waits.
        QTimer::singleShot(0, outer, [&] {
            innerAnswer = presenter.runModal(
                {QStringLiteral("Timer Complete"), QString(), platform::AlertStyle::warning, {QStringLiteral("Stop")}});
            QTimer::singleShot(0, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->buttons().constFirst()->click();
            });
        });
    });
    presenter.runModal({QStringLiteral("Break over"), QString(), platform::AlertStyle::informational,
                        {QStringLiteral("Start Work"), QStringLiteral("Add 5 min")}});
    EXPECT_EQ(innerAnswer, 0);
    EXPECT_NE(outerPosition, innerPosition);
    EXPECT_GE((innerPosition - outerPosition).manhattanLength(), 36);
}

} // namespace
