// The git strip item on a real X server with a window manager: the repository button opens the
// repository and branch picker, and a second click on it closes the picker without opening it again;
// the commit popover opens ready to be typed in.

#include "widgets/git/GitManagerFixture.h"

#include "platform/x11/DockWindow.h"
#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"
#include "widgets/git/GitCommitPopoverContent.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitStripRow.h"
#include "widgets/git/RepoBranchLabel.h"
#include "widgets/git/StripGlyph.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tessarine::widgets::git;
using tessarine::testing::X11Session;

namespace {

class GitStripX11 : public GitManagerTest {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    }

    bool click(QWidget* widget)
    {
        const QPoint target = widget->mapToGlobal(widget->rect().center());
        return session->xdotool({"mousemove", QString::number(target.x()), QString::number(target.y())})
               && session->xdotool({"click", "1"});
    }

    // The strip item in `window`, placed where a strip item sits: along the top, `left` of the middle,
    // in a window that never takes the keyboard, as the strip's own.
    GitMenuBarView* showAsStripItem(QWidget& window, GitManager& git, int left)
    {
        tessarine::platform::makeDockWindow(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(8, 2, 8, 2);
        auto* view = new GitMenuBarView(git, *store, false);
        layout->addWidget(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, tessarine::testing::kEventBoundMs))
            return nullptr;
        const QPoint place(QGuiApplication::primaryScreen()->geometry().center().x() - left, 0);
        window.move(place);
        if (!X11Session::waitUntil([&] { return window.pos() == place; }))
            return nullptr;
        return view;
    }

    X11Session* session = nullptr;
};

TEST_F(GitStripX11, TheRepositoryButtonOpensThePickerAndASecondClickClosesIt)
{
    GitManager& git = makeManager();
    QWidget window;
    GitMenuBarView* const view = showAsStripItem(window, git, 60);
    ASSERT_TRUE(view);
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return view->row()->repoButton()->mapToGlobal(QPoint(0, 0)).y() >= window.y() && window.isVisible(); }));

    ASSERT_TRUE(click(view->row()->repoButton()));
    ASSERT_TRUE(X11Session::waitUntil([&] {
        auto* popover = view->repoBranchAnchor()->popover();
        return popover && popover->isVisible();
    }));
    EXPECT_TRUE(view->showRepoBranchPopover());
    tessarine::strip::StripPopover* popover = view->repoBranchAnchor()->popover();
    EXPECT_GE(popover->geometry().top(), view->row()->repoButton()->mapToGlobal(QPoint(0, 0)).y()) << "below the item";

    ASSERT_TRUE(click(view->row()->repoButton()));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !view->repoBranchAnchor()->popover(); }));
    // Nothing to wait for here: the check is that no popover comes back within a while.
    X11Session::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(view->repoBranchAnchor()->popover()) << "the closing click does not open it again";
    EXPECT_FALSE(view->showRepoBranchPopover());

    // And the next click opens it again.
    ASSERT_TRUE(click(view->row()->repoButton()));
    EXPECT_TRUE(X11Session::waitUntil([&] { return view->repoBranchAnchor()->popover() != nullptr; }));
    view->setShowRepoBranchPopover(false);
}

// What is typed right after the commit button is pressed goes into the message, with no click into
// the field first.
TEST_F(GitStripX11, TheCommitPopoverOpensWithTheKeysInItsMessageField)
{
    ::tessarine::testing::GitRepo repo;
    repo.writeFile(QStringLiteral("f.txt"), "1\n");
    repo.commitAll(QStringLiteral("one"));
    select(repo.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    QWidget window;
    GitMenuBarView* const view = showAsStripItem(window, git, 120);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->row()->commitButton()->isVisible());

    ASSERT_TRUE(click(view->row()->commitButton()));
    ASSERT_TRUE(X11Session::waitUntil([&] {
        auto* popover = view->commitAnchor()->popover();
        return popover && popover->isVisible();
    }));
    // Looked up at each check: a popover that closes meanwhile takes its content with it.
    const auto messageField = [&]() -> QLineEdit* {
        tessarine::strip::StripPopover* popover = view->commitAnchor()->popover();
        auto* content = popover ? qobject_cast<GitCommitPopoverContent*>(popover->content()) : nullptr;
        return content ? content->messageField() : nullptr;
    };
    EXPECT_TRUE(X11Session::waitUntil([&] { return messageField() && messageField()->hasFocus(); }));
    ASSERT_TRUE(session->xdotool({"type", "--delay", "20", "Fix it"}));
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return messageField() && messageField()->text() == QStringLiteral("Fix it");
    })) << (messageField() ? messageField()->text().toStdString() : "the popover closed");
    view->setShowCommitPopover(false);
    git.setCommitDraft(QString());
}

} // namespace
