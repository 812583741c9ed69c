// The git widget's views, offscreen, over real repositories: the strip item per setting and scale,
// the preview's own snapshot, the three popovers and the full view. PNGs of each go to
// <build>/screenshots for a person to look at.

#include "widgets/git/GitManagerFixture.h"
#include "support/Screenshots.h"

#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripItemChrome.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitCommitPopoverContent.h"
#include "widgets/git/GitMenuBarSnapshotView.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitPickerList.h"
#include "widgets/git/GitRepoBranchPopoverContent.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStagePopoverContent.h"
#include "widgets/git/GitStripRow.h"
#include "widgets/git/GitStripStyle.h"
#include "widgets/git/GitToolApp.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"
#include "widgets/git/GitWidgetView.h"
#include "widgets/git/RepoBranchLabel.h"
#include "widgets/git/StripGlyph.h"
#include "widgets/git/StripPill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tessarine::widgets::git;
using tessarine::testing::GitRepo;
using tessarine::testing::LogCapture;

namespace {

// Adds the "git-" prefix, so a test passes only the short name: "strip-item" is saved as
// "git-strip-item". The first test's picture calls screenshotPath directly and therefore spells
// the prefix out itself.
QString saveGitViewScreenshot(QWidget& widget, const QString& name)
{
    return tessarine::testing::saveScreenshot(widget, QStringLiteral("git-") + name);
}

// A strip-coloured backing for a strip item, as the strip would give it.
QWidget* onStrip(QWidget* item)
{
    // The backing has no parent, so the caller owns it, and adding the item to its layout makes
    // the item its child. Deleting the backing deletes the item too: pass an item made with new,
    // or take the item out again before the backing goes.
    auto* strip = new QWidget;
    QPalette palette = strip->palette();
    // A palette passes from a widget to its children, so the item inherits this near-black text on
    // light grey and draws its colours as it would on a light strip.
    palette.setColor(QPalette::Window, QColor(236, 236, 238));
    palette.setColor(QPalette::WindowText, QColor(28, 28, 30));
    strip->setPalette(palette);
    strip->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(item);
    return strip;
}

// Lets queued layout, show and paint events run. One event can post another, hence several rounds.
// It does not wait for time to pass, so a result from git or from a worker thread needs waitUntil
// or a signal spy instead.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Flattens a menu into one list that a single comparison can check for content, order and
// grouping. Separators become "-", since their own text would not show where they stand.
QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// GoogleTest builds a new fixture object for each test, so both repositories start fresh every
// time. The work repository has no commit until a test makes one, and nothing is selected or
// watched until a test calls select or watch.
class GitViews : public GitManagerTest {
protected:
    // A repository 3 commits ahead of and 1 behind its bare remote, on "main".
    void makeAheadBehind()
    {
        // Both histories start from the pushed commit "zero". The other clone then pushes one
        // commit, which makes this side 1 behind, and the three "mine" commits made here without a
        // push make it 3 ahead. A failed ASSERT in this helper ends only the helper, and the
        // calling test goes on.
        work.writeFile(QStringLiteral("f"), "0\n");
        work.commitAll(QStringLiteral("zero"));
        ASSERT_TRUE(work.addRemoteAndPush(remote));
        ASSERT_TRUE(pushFromAnotherClone(remote, QStringLiteral("o")));
        for (int i = 1; i <= 3; ++i) {
            work.writeFile(QStringLiteral("f"), QByteArray::number(i));
            work.commitAll(QStringLiteral("mine %1").arg(i));
        }
        // The counts compare the branch with the local record of the remote branch. Without this
        // fetch that record would still stand at "zero", and the repository would read 3 ahead and
        // 0 behind. A pull would not do, because it would merge the other commit and end the
        // "behind".
        ASSERT_TRUE(work.git({QStringLiteral("fetch"), QStringLiteral("--quiet")}).ok());
    }

    // The remote is bare because git by default refuses a push into the branch that a normal
    // repository has checked out.
    GitRepo remote{true};
    GitRepo work;
};

// ---- The strip item -----------------------------------------------------------------------------

TEST_F(GitViews, WithoutARepositoryTheItemIsTheRepositoryButtonAlone)
{
    // No select call comes before this, so the manager starts without a repository and the button
    // falls back to its "Select repo" name with an empty branch.
    GitManager& git = makeManager();
    GitMenuBarView view(git, *store, false);
    view.show();
    settle();
    EXPECT_TRUE(view.row()->repoButton()->isVisible());
    EXPECT_EQ(view.row()->repoButton()->name(), QStringLiteral("Select repo"));
    // One line at the strip's text size, not a small caption over a branch that is not there; its
    // width holds the whole name between the four-point paddings: a fraction of a pixel short would
    // cut "Select repo" to "Select re…".
    EXPECT_EQ(view.row()->repoButton()->branch(), QString());
    EXPECT_EQ(view.row()->repoButton()->accessibleName(), QStringLiteral("Select repo"));
    EXPECT_GE(view.row()->repoButton()->width() - 8,
              QFontMetricsF(stripFont(kStripBranchPoints)).horizontalAdvance(QStringLiteral("Select repo")));
    {
        // Drawn, its ink is one line: a band of rows taller than the small caption's, with no gap
        // splitting it in two.
        QWidget* button = view.row()->repoButton();
        // DrawChildren without DrawWindowBackground keeps the button's own background out of the
        // picture. The white fill stays as the ground, so a dark pixel can only be something the
        // button drew.
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        image.save(tessarine::testing::screenshotPath(QStringLiteral("git-select-repo")));
        // Holds the index of each pixel row with at least one pixel darker than grey 160. The
        // break moves on to the next row after the first such pixel, so a row is entered once and
        // the list stays in rising order, which the checks below rely on.
        QList<int> inked;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 160) {
                    inked.append(y);
                    break;
                }
            }
        }
        ASSERT_FALSE(inked.isEmpty()) << "nothing drawn; see screenshots/git-select-repo.png";
        // One unbroken band has as many rows as it spans: rows 8 to 19 span 12 and count 12. Two
        // lines, say rows 4 to 10 and 15 to 22, would span 19 but count only 15.
        EXPECT_EQ(inked.last() - inked.first() + 1, inked.size()) << "two lines; see screenshots/git-select-repo.png";
        EXPECT_GE(inked.size(), int(QFontMetricsF(stripFont(kStripNamePoints)).capHeight()) + 2)
            << "drawn at the caption's size; see screenshots/git-select-repo.png";
    }
    // A range-for over a braced list needs one common element type, so parts of derived classes
    // are cast to QWidget*. An entry added here with another pointer type needs the same cast or
    // the loop does not compile.
    for (QWidget* part :
         {static_cast<QWidget*>(view.row()->appCell()), view.row()->changedCount(),
          static_cast<QWidget*>(view.row()->stageButton()), static_cast<QWidget*>(view.row()->commitButton()),
          view.row()->remoteGap(), static_cast<QWidget*>(view.row()->fetchButton())})
        EXPECT_FALSE(part->isVisible()) << part->objectName().toStdString();

    // The context menu offers only what the stage and push-and-pull settings allow.
    std::unique_ptr<QMenu> menu(view.makeContextMenu(nullptr));
    // The menu was made without a parent, so the unique_ptr owns it. With no repository selected
    // the entries "Open repo" and "Commit..." are absent; the stage button test below shows the
    // longer menu.
    EXPECT_EQ(actionTexts(menu.get()), (QStringList{"Stage All", "Push", "Pull"}));
    gitSettings::stage.set(*store, false);
    gitSettings::pushPull.set(*store, false);
    // A second menu is built after both settings are off, because the check is about what a newly
    // built menu offers. The reset also deletes the first one.
    menu.reset(view.makeContextMenu(nullptr));
    EXPECT_TRUE(menu->isEmpty());

    // Clicking it opens the picker.
    QTest::mouseClick(view.row()->repoButton(), Qt::LeftButton);
    EXPECT_TRUE(view.showRepoBranchPopover());
    ASSERT_TRUE(view.repoBranchAnchor()->popover());
    EXPECT_TRUE(qobject_cast<GitRepoBranchPopoverContent*>(view.repoBranchAnchor()->popover()->content()));
    view.setShowRepoBranchPopover(false);
}

// In the light look on a mid-grey desktop, "Select repo" reads as text, not grey on grey: at least
// 3:1 (dimmed as it was, 2.3:1; the strip's full-strength text itself reaches about 4.3:1 there).
TEST_F(GitViews, SelectRepoReadsOnAGreyDesktopInTheLightLook)
{
    // Nothing is selected here either, so the label under test is "Select repo", drawn with the
    // light look's text colour that is set on the view before it is shown.
    GitManager& git = makeManager();
    GitMenuBarView view(git, *store, false);
    QPalette light = view.palette();
    light.setColor(QPalette::WindowText, QColor(28, 28, 30));
    view.setPalette(light);
    view.show();
    settle();
    const QColor desktop(128, 128, 128);
    QWidget* button = view.row()->repoButton();
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    // The desktop grey is painted first and the button drawn over it without a background, so
    // half-transparent text blends with the grey just as it would on screen. Filling with any
    // other colour would measure the wrong contrast.
    image.fill(desktop);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The name is the upper line; its darkest pixels are the glyphs' stems.
    double best = 1;
    // Smoothed glyph edges are mixtures of text and ground and have a low contrast, so the best
    // pixel stands for the text colour, not the average. By the usual luminance formula, text of
    // 28, 28, 30 on grey 128 gives (0.216 + 0.05) / (0.012 + 0.05), about 4.3, which is the
    // ceiling for this search.
    for (int y = 0; y < image.height() / 2; ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, tessarine::strip::contrastRatio(image.pixelColor(x, y), desktop));
    }
    EXPECT_GE(best, 3.0);
}

// Orange state text ("Not found", an operation left half done) reads as text on the light strip: at
// least 4.5:1 (the brighter orange it had came to 3.6:1).
TEST_F(GitViews, WarningTextReadsOnTheLightStrip)
{
    // The selected folder does not exist, which puts the branch line into its warning state. The
    // refresh has to finish before the view is read, since the state comes from the manager's
    // status run.
    select(home.path() + QStringLiteral("/gone"));
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    GitMenuBarView view(git, *store, false);
    QPalette light = view.palette();
    light.setColor(QPalette::WindowText, QColor(28, 28, 30));
    view.setPalette(light);
    view.show();
    settle();
    RepoBranchLabel* label = view.row()->repoButton();
    ASSERT_TRUE(label->isBranchWarning());
    const QColor strip(236, 236, 238);
    // The colour is checked twice: here as the value the label would use, and below in the drawn
    // pixels. The second check catches a correct colour that is dimmed or blended while painting.
    EXPECT_GE(tessarine::strip::contrastRatio(warningColor(label), strip), 4.5);
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(strip);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The branch is the lower line; its darkest pixels are the glyphs' stems.
    double best = 1;
    // Only the lower half is searched. The name in the upper half is drawn in the darker ordinary
    // text colour and would pass the limit even if the orange did not.
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, tessarine::strip::contrastRatio(image.pixelColor(x, y), strip));
    }
    EXPECT_GE(best, 4.5);
}

// The settings are switched off one after another and stay off, so each block starts from the
// state the previous one left. A check moved elsewhere in this test may meet a different set of
// visible parts.
TEST_F(GitViews, TheItemFollowsEverySettingAndTheScale)
{
    makeAheadBehind();
    work.writeFile(QStringLiteral("changed"), "x");
    // This is the folder that contains the work repository, since path() of a QFileInfo drops the
    // last part. Watching it later makes the repository a listed one.
    const QString watched = QFileInfo(work.path()).path();
    select(work.path());
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    ASSERT_EQ(git.ahead(), 3);
    ASSERT_EQ(git.behind(), 1);

    // Made with new because the backing strip takes ownership and deletes it when the unique_ptr
    // goes.
    auto* view = new GitMenuBarView(git, *store, false);
    std::unique_ptr<QWidget> strip(onStrip(view));
    strip->show();
    settle();
    EXPECT_EQ(view->repoName(), QFileInfo(work.path()).fileName()) << "a path outside the listed repositories";
    EXPECT_EQ(view->row()->repoButton()->branch(), QStringLiteral("main"));
    EXPECT_TRUE(view->row()->pushButton()->isVisible());
    EXPECT_EQ(view->row()->pushButton()->text(), QStringLiteral("\u21913"));
    EXPECT_EQ(view->row()->pullButton()->text(), QStringLiteral("\u21931"));
    EXPECT_FALSE(view->row()->aheadBehindText()->isVisible());
    EXPECT_TRUE(view->row()->stageCommitGap()->isVisible());
    EXPECT_EQ(view->row()->stageButton()->size(), QSize(23, 26));
    EXPECT_EQ(view->height(), 26);
    saveGitViewScreenshot(*strip, QStringLiteral("strip-item"));

    // Watching the folder lists the repository: its listed name shows.
    watch({watched});
    EXPECT_EQ(view->repoName(), QFileInfo(work.path()).fileName());

    // With the push and pull buttons switched off, the counts they carried move into one plain
    // text, "3" after the up arrow and "1" after the down arrow.
    gitSettings::pushPull.set(*store, false);
    settle();
    EXPECT_TRUE(view->row()->aheadBehindText()->isVisible());
    EXPECT_EQ(view->row()->aheadBehindText()->text(), QStringLiteral("\u21913 \u21931"));
    EXPECT_FALSE(view->row()->pushButton()->isVisible());

    gitSettings::showAheadBehind.set(*store, false);
    // isVisibleTo asks whether the part would show if the view does. It answers from the part's
    // own hidden state, so it can be read straight after a setting changes, without running events
    // first.
    EXPECT_FALSE(view->row()->aheadBehindText()->isVisibleTo(view));
    EXPECT_FALSE(view->row()->pushButton()->isVisibleTo(view));

    // Stage on and commit off: the stage button runs straight into the 4-point gap.
    gitSettings::commit.set(*store, false);
    // The gap between the two buttons belongs to the pair: it was visible above with both on and
    // goes as soon as one of them is off. The gap before the remote buttons is a separate one and
    // stays.
    EXPECT_FALSE(view->row()->stageCommitGap()->isVisibleTo(view));
    EXPECT_FALSE(view->row()->commitButton()->isVisibleTo(view));
    EXPECT_TRUE(view->row()->remoteGap()->isVisibleTo(view));
    EXPECT_TRUE(view->row()->fetchButton()->isVisibleTo(view));

    gitSettings::showChangedCount.set(*store, false);
    EXPECT_FALSE(view->row()->changedCount()->isVisibleTo(view));

    // Every size doubles at scale 2.
    store->setTessarineMenuBarScale(2.0);
    settle();
    // The figures are those of scale 1 times two: 23 by 26 becomes 46 by 52, the 4-point gap
    // becomes 8 and the height of 26 becomes 52. The new layout needs the settle above before it
    // can be measured.
    EXPECT_EQ(view->row()->stageButton()->size(), QSize(46, 52));
    EXPECT_EQ(view->row()->remoteGap()->width(), 8);
    EXPECT_EQ(view->height(), 52);
    saveGitViewScreenshot(*strip, QStringLiteral("strip-item-scale2"));

    // In the configure preview the factor stays 1.
    GitMenuBarView preview(git, *store, true);
    // The store still holds scale 2.0 here. The third constructor argument is what makes this view
    // a preview, and it alone keeps the sizes at 23 by 26.
    preview.show();
    settle();
    EXPECT_EQ(preview.row()->stageButton()->size(), QSize(23, 26));
    EXPECT_EQ(preview.height(), 26);
}

// Both clicks are judged by "git diff --cached --name-only", which prints the files that differ
// between the last commit and the index. It therefore shows what was really staged, whatever the
// view displays.
TEST_F(GitViews, StageButtonStagesOnAPrimaryClickAndOpensTheListOnASecondary)
{
    // With a first commit in place, new.txt is the only change in the repository, so the later
    // comparison can demand exactly one line.
    work.writeFile(QStringLiteral("base"), "b");
    work.commitAll(QStringLiteral("base"));
    work.writeFile(QStringLiteral("new.txt"), "n");
    select(work.path());
    GitManager& git = makeManager();
    GitMenuBarView view(git, *store, false);
    view.show();
    settle();

    // The right click comes first, while nothing is staged. An empty index afterwards proves that
    // opening the list stages nothing.
    QTest::mouseClick(view.row()->stageButton(), Qt::RightButton);
    EXPECT_TRUE(view.showStagePopover());
    ASSERT_TRUE(view.stageAnchor()->popover());
    EXPECT_EQ(
        work.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}).standardOutput,
        "");
    view.setShowStagePopover(false);
    EXPECT_FALSE(view.stageAnchor()->popover());

    // The refresh the view started when shown must not pass for the one after staging.
    ASSERT_TRUE(statusRunsLanded());
    // The spy is created before the click so that it cannot miss the signal. The status run that
    // follows the staging marks the point at which the index can be read.
    QSignalSpy refreshed(&git, &GitManager::statusRunFinished);
    QTest::mouseClick(view.row()->stageButton(), Qt::LeftButton);
    ASSERT_TRUE(refreshed.wait(tessarine::testing::kEventBoundMs));
    EXPECT_FALSE(view.showStagePopover());
    EXPECT_EQ(
        work.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}).standardOutput,
        "new.txt\n");

    // The row's menu with a repository.
    std::unique_ptr<QMenu> menu(view.makeContextMenu(nullptr));
    EXPECT_EQ(actionTexts(menu.get()), (QStringList{"Open repo", "-", "Commit...", "Stage All", "Push", "Pull"}));
}

// The repository is 3 ahead and 1 behind, yet the log lines show zeros. No status run has been
// waited for, and the presses log the counts the manager holds at that moment, not figures worked
// out afresh.
TEST_F(GitViews, PushAndPullPressesLogTheCountsAsTheyWere)
{
    makeAheadBehind();
    select(work.path());
    GitManager& git = makeManager(std::nullopt);
    // The capture has to exist before the presses, as it can only hold what is logged while it
    // lives.
    LogCapture log("tessarine.git");
    GitMenuBarView view(git, *store, false);
    view.onPushPressed();
    view.onPullPressed();
    EXPECT_TRUE(log.contains(QStringLiteral("push button pressed: ahead=0 behind=0 changedCount=0")));
    EXPECT_TRUE(log.contains(QStringLiteral("pull button pressed: ahead=0 behind=0 changedCount=0")));
}

// ---- The Git app cell ---------------------------------------------------------------------------

TEST_F(GitViews, TheGitAppCellShowsOnlyAnAppInUseAndBouncesOnAClick)
{
    const QString app = writeDesktopEntry(QStringLiteral("Git Client"), QStringLiteral("vcs-branch"));

    GitToolMenuBarAppIconCell cell(*store, false);
    int launches = 0;
    // With the usesTool setting off, the cell stays an empty place of 26 by 26. It lets mouse
    // events through, so a click there reaches the widget beneath it.
    cell.setApp(app, QStringLiteral("Git Client"), [&] { ++launches; });
    EXPECT_FALSE(cell.hasIcon()) << "the app is not in use";
    EXPECT_TRUE(cell.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(cell.size(), QSize(26, 26));

    gitSettings::usesTool.set(*store, true);
    cell.setApp(app, QStringLiteral("Git Client"), [&] { ++launches; });
    ASSERT_TRUE(cell.hasIcon());
    EXPECT_EQ(cell.toolTip(), QStringLiteral("Open Git Client"));
    // A missing app name gives the general "Open app" instead of an "Open" with nothing after it.
    cell.setApp(app, std::nullopt, [&] { ++launches; });
    EXPECT_EQ(cell.toolTip(), QStringLiteral("Open app"));
    // An entry's name that looks like markup: the tool tip frames it, a screen reader hears its words.
    cell.setApp(app, QStringLiteral("<b>Forge</b> & Co"), [&] { ++launches; });
    EXPECT_EQ(cell.accessibleName(), QStringLiteral("Open <b>Forge</b> & Co"));

    cell.show();
    cell.click();
    // setApp has been called four times by now and the cell clicked once. A count of 1 shows that
    // handing over the launch callback does not run it, and that a click runs it exactly once.
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(cell.isBouncing());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !cell.isBouncing(); }));
    // The name is asked for again at each check. An early call may come back before the worker has
    // read the entry, so a single call here would depend on timing.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return gitToolAppDisplayName(app) == QStringLiteral("Git Client");
    })) << "the entry's name, read on a worker";

    // The entry and the picture it names are read on a worker: the generic icon stands in until then.
    QImage red(64, 64, QImage::Format_RGB32);
    // One solid colour lets a single pixel tell whether this picture is shown, however the cell
    // scales it.
    red.fill(Qt::red);
    const QString picture = home.file(QStringLiteral("client.png"));
    ASSERT_TRUE(red.save(picture));
    const QString named = writeDesktopEntry(QStringLiteral("Git Client"), picture);
    // Takes a new picture of the cell at each call, so it can be used inside a wait. The centre is
    // computed from the grabbed image's own size, which also holds where one point is more than
    // one pixel.
    const auto centre = [&cell] {
        const QImage shown = cell.grab().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    cell.setApp(named, QStringLiteral("Git Client"), [&] { ++launches; });
    // This is read before the event loop turns again, when a worker's result cannot have been
    // shown yet. Red here would mean that the entry and picture were read during setApp, holding
    // up the GUI thread.
    EXPECT_NE(centre(), QColor(Qt::red)) << "nothing of the entry was read on the caller's thread";
    // The picture cache must be idle and the pixel red, and the limit is 30 seconds because the
    // entry is read first and the picture it names after it.
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return !tessarine::strip::PictureCache::shared().isBusy() && centre() == QColor(Qt::red); }, 30000));
    saveGitViewScreenshot(cell, QStringLiteral("app-cell-entry-picture"));
}

// ---- The preview's snapshot ---------------------------------------------------------------------

TEST_F(GitViews, ThePreviewTakesItsOwnSnapshotAndReusesTheLastOneWithoutGit)
{
    // The last snapshot is kept for the whole process, not per view. Without this reset a snapshot
    // from an earlier test could answer in place of the run this test counts.
    GitMenuBarSnapshotView::resetSnapshotCache();
    makeAheadBehind();
    work.writeFile(QStringLiteral("a"), "1");
    work.writeFile(QStringLiteral("b"), "2");
    select(work.path());

    int located = 0;
    // Stands in for the search for git and counts how often it is asked. A snapshot run has to ask
    // for git first, so the count shows whether a view started a run or used the cached result.
    auto git = [&located]() -> std::optional<QString> {
        ++located;
        return QStringLiteral("/usr/bin/git");
    };
    {
        GitMenuBarSnapshotView first(*store, nullptr, git);
        // Until the first snapshot lands, the view shows an em dash for the branch and zero for
        // the count of changes.
        EXPECT_EQ(first.snapshotBranch(), QStringLiteral("\u2014"));
        EXPECT_EQ(first.snapshotChangedCount(), 0);
        QSignalSpy finished(&first, &GitMenuBarSnapshotView::snapshotFinished);
        std::unique_ptr<QWidget> strip(onStrip(&first));
        strip->show();
        ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
        EXPECT_EQ(first.snapshotBranch(), QStringLiteral("main"));
        EXPECT_EQ(first.snapshotAhead(), 3);
        EXPECT_EQ(first.snapshotBehind(), 1);
        EXPECT_EQ(first.snapshotChangedCount(), 2);
        EXPECT_EQ(first.row()->repoButton()->name(), QFileInfo(work.path()).fileName());
        saveGitViewScreenshot(*strip, QStringLiteral("preview-item"));
        // The view lives on the stack but became a child of the strip, and the strip, declared
        // later, is destroyed first. Left as its child, the view would be deleted by the strip and
        // then destroyed a second time at the end of this block.
        strip->layout()->removeWidget(&first);
        first.setParent(nullptr);
    }
    EXPECT_EQ(located, 1);

    // A new preview for the same repository shows the last snapshot at once and runs no git.
    GitMenuBarSnapshotView second(*store, nullptr, git);
    // No signal is awaited here, only events are run: the cached values must be there at once. The
    // locator count still standing at 1 confirms that no second run began.
    second.show();
    settle();
    EXPECT_EQ(second.snapshotBranch(), QStringLiteral("main"));
    EXPECT_EQ(second.snapshotAhead(), 3);
    EXPECT_EQ(located, 1);

    // Without the branch setting the line is a secondary dash.
    gitSettings::showBranch.set(*store, false);
    EXPECT_EQ(second.row()->repoButton()->branch(), QStringLiteral("\u2014"));
    EXPECT_TRUE(second.row()->repoButton()->isBranchSecondary());

    // Clearing the selection names it "Repo" and keeps the values.
    gitSettings::setSelectedRepoPath(*store, std::nullopt);
    // Only the name depends on the selection. Clearing it starts nothing that would empty the
    // values, so the 3 commits ahead remain from the last snapshot.
    EXPECT_EQ(second.row()->repoButton()->name(), QStringLiteral("Repo"));
    EXPECT_EQ(second.snapshotAhead(), 3);
}

TEST_F(GitViews, APreviewWithoutGitKeepsItsValuesAndDoesNotRetryTheSameKey)
{
    GitMenuBarSnapshotView::resetSnapshotCache();
    select(work.path());
    int located = 0;
    GitMenuBarSnapshotView view(*store, nullptr, [&]() -> std::optional<QString> {
        // Returning no path plays a machine without git. The view still has to emit
        // snapshotFinished, or the wait below would run out.
        ++located;
        return std::nullopt;
    });
    QSignalSpy finished(&view, &GitMenuBarSnapshotView::snapshotFinished);
    view.show();
    ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(view.snapshotBranch(), QStringLiteral("\u2014"));
    // The key is recorded even though the run brought nothing. That is why the refreshSnapshot
    // call below, with the same key, does not ask for git a second time. The shared cache stays
    // empty, so a failed run does not become another view's snapshot.
    EXPECT_EQ(view.lastSnapshotKey(), view.snapshotKey());
    view.refreshSnapshot();
    settle();
    EXPECT_EQ(located, 1);
    EXPECT_TRUE(GitMenuBarSnapshotView::cachedSnapshotKey().isEmpty());
}

// ---- The stage popover --------------------------------------------------------------------------

TEST_F(GitViews, TheStageListTicksEveryFileAndLabelsItsButtons)
{
    // The files are set up so that both.txt has content 1 in the commit, 2 in the index and 3 in
    // the work tree, tracked.txt is changed only in the work tree, and "sub/new file.txt" is
    // untracked. This gives two unstaged files, one staged and three rows.
    work.writeFile(QStringLiteral("both.txt"), "1");
    work.writeFile(QStringLiteral("tracked.txt"), "1");
    work.commitAll(QStringLiteral("base"));
    work.writeFile(QStringLiteral("both.txt"), "2");
    work.git({QStringLiteral("add"), QStringLiteral("both.txt")});
    work.writeFile(QStringLiteral("both.txt"), "3"); // changed in the index and the work tree
    work.writeFile(QStringLiteral("tracked.txt"), "2");
    work.writeFile(QStringLiteral("sub/new file.txt"), "n");
    select(work.path());
    GitManager& git = makeManager();

    int dismissed = 0;
    GitStagePopoverContent content([&] { ++dismissed; }, git);
    content.show();
    // git lists the files on a worker; the popover waits without holding the GUI.
    EXPECT_TRUE(content.isLoading());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoading(); }));
    ASSERT_EQ(content.unstagedFiles().size(), 2);
    ASSERT_EQ(content.stagedFiles().size(), 1);
    EXPECT_EQ(content.stagedFiles()[0].displayName, QStringLiteral("both.txt")) << "listed once, under Staged";
    EXPECT_EQ(content.rows().size(), 3);
    for (QCheckBox* row : content.rows())
        EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(content.stageButton()->text(), QStringLiteral("Stage All"));
    EXPECT_EQ(content.unstageButton()->text(), QStringLiteral("Unstage All"));
    // The four fixed figures below fit 80 plus 24 per row, held at 360: 1 row gives 104, 11 rows
    // give 344, and 12 rows would give 368 but stop at 360. By the same rule the three rows here
    // make 152.
    EXPECT_EQ(content.list()->height(), GitStagePopoverContent::listHeight(3));
    EXPECT_EQ(GitStagePopoverContent::listHeight(1), 104);
    EXPECT_EQ(GitStagePopoverContent::listHeight(11), 344);
    EXPECT_EQ(GitStagePopoverContent::listHeight(12), 360);
    EXPECT_EQ(GitStagePopoverContent::listHeight(40), 360);
    saveGitViewScreenshot(content, QStringLiteral("stage-popover"));

    // Unticking one file: "Stage Selected"; ticking it again: "Stage All".
    QCheckBox* first = nullptr;
    // A row is found through its "path" property, which holds the file's path, so the search does
    // not depend on the order of the rows or on how the path is shown.
    for (QCheckBox* row : content.rows()) {
        if (row->property("path").toString() == QStringLiteral("tracked.txt"))
            first = row;
    }
    ASSERT_TRUE(first);
    first->setChecked(false);
    EXPECT_EQ(content.stageButton()->text(), QStringLiteral("Stage Selected"));
    EXPECT_TRUE(content.stageButton()->isEnabled());
    first->setChecked(true);
    EXPECT_EQ(content.stageButton()->text(), QStringLiteral("Stage All"));

    // Only the ticked file is staged, then everything is ticked again.
    first->setChecked(false);
    bool done = false;
    // The callback runs when git is done, not when this call returns. The counts after the wait
    // follow from the ticks: the untracked file joins both.txt under Staged, and the unticked
    // tracked.txt stays behind as the only unstaged file.
    content.stageSelection([&] { done = true; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_EQ(content.unstagedFiles().size(), 1);
    EXPECT_EQ(content.unstagedFiles()[0].displayName, QStringLiteral("tracked.txt"));
    EXPECT_EQ(content.stagedFiles().size(), 2);
    for (QCheckBox* row : content.rows())
        EXPECT_TRUE(row->isChecked());

    // Unticking every unstaged file disables the stage button.
    for (QCheckBox* row : content.rows()) {
        if (row->property("path").toString() == QStringLiteral("tracked.txt"))
            row->setChecked(false);
    }
    EXPECT_EQ(content.stageButton()->text(), QStringLiteral("Stage Selected"));
    EXPECT_FALSE(content.stageButton()->isEnabled());

    // "Unstage All" hands over every listed staged file.
    done = false;
    content.unstageSelection([&] { done = true; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    EXPECT_TRUE(content.stagedFiles().isEmpty());
    // Nothing is lost by unstaging: both.txt and the new file return to the unstaged list beside
    // tracked.txt, which makes 3.
    EXPECT_EQ(content.unstagedFiles().size(), 3);

    QTest::mouseClick(content.cancelButton(), Qt::LeftButton);
    // A count of exactly 1 also shows that the staging and unstaging before it did not close the
    // popover.
    EXPECT_EQ(dismissed, 1);
}

// What git refuses in the stage popover is said there, in git's words, for each of its buttons; the
// next operation that works clears it.
TEST_F(GitViews, AStageOrUnstageGitRefusesSaysWhyInThePopover)
{
    work.writeFile(QStringLiteral("a.txt"), "1");
    work.writeFile(QStringLiteral("b.txt"), "1");
    work.writeFile(QStringLiteral("c.txt"), "1");
    work.commitAll(QStringLiteral("base"));
    work.writeFile(QStringLiteral("a.txt"), "2");
    work.writeFile(QStringLiteral("b.txt"), "2");
    work.writeFile(QStringLiteral("c.txt"), "2");
    ASSERT_TRUE(work.git({QStringLiteral("add"), QStringLiteral("c.txt")}).ok());
    select(work.path());
    GitManager& git = makeManager();
    GitStagePopoverContent content({}, git);
    content.show();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoading(); }));
    ASSERT_EQ(content.unstagedFiles().size(), 2);
    ASSERT_EQ(content.stagedFiles().size(), 1);

    // Finds the row afresh at each call, so it works on whatever listing the popover currently
    // shows.
    auto untick = [&](const QString& path) {
        for (QCheckBox* row : content.rows()) {
            if (row->property("path").toString() == path)
                row->setChecked(false);
        }
    };
    // One refused button press: its label for messages, a function that starts the operation and
    // calls its argument when that has ended, and the words the failure must begin with.
    struct Case {
        const char* button;
        std::function<void(std::function<void()>)> press;
        const char* said;
    };
    const std::vector<Case> cases{
        {"Stage All", [&](auto done) { content.stageSelection(done); }, "Stage failed: "},
        {"Stage Selected",
         [&](auto done) {
             untick(QStringLiteral("b.txt"));
             content.stageSelection(done);
         },
         "Stage failed: "},
        {"Unstage All", [&](auto done) { content.unstageSelection(done); }, "Unstage failed: "},
    };
    // Another git holds the index.
    const QString lock = work.path() + QStringLiteral("/.git/index.lock");
    for (const Case& c : cases) {
        // Git creates index.lock itself before it writes the index and gives up if the file is
        // already there, so an empty file is enough to make both staging and unstaging fail. The
        // temporary QFile closes at once but leaves the file on disk.
        ASSERT_TRUE(QFile(lock).open(QIODevice::WriteOnly));
        bool done = false;
        c.press([&] { done = true; });
        // Both conditions are needed: the operation's callback may come while the list is still
        // being read again, and the texts are compared only once the popover has come to rest.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done && !content.isLoading(); })) << c.button;
        // The reason appears in two places: failureText holds a short line that names the lock
        // file, and the output box holds git's longer advice.
        EXPECT_TRUE(content.failureText().startsWith(QString::fromUtf8(c.said)))
            << c.button << ": " << content.failureText().toStdString();
        EXPECT_TRUE(content.failureText().contains(QStringLiteral("index.lock"))) << c.button;
        EXPECT_TRUE(content.outputBox()->output().contains(QStringLiteral("Another git process seems to be running")))
            << c.button << ": " << content.outputBox()->output().toStdString();
        // The label is a plain character pointer, and comparing two of those with == would compare
        // addresses. Turning one side into a std::string compares the words.
        if (std::string(c.button) == "Stage Selected") {
            content.adjustSize();
            saveGitViewScreenshot(content, QStringLiteral("stage-popover-refused"));
        }
        // The lock goes at the end of each case and is made again by the next one, so after the
        // last case git can write the index and the staging below succeeds.
        QFile::remove(lock);
    }
    EXPECT_EQ(content.stagedFiles().size(), 1) << "nothing moved";

    // Once git takes it, the reason goes.
    bool done = false;
    content.stageSelection([&] { done = true; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done && !content.isLoading(); }));
    EXPECT_TRUE(content.failureText().isEmpty());
    EXPECT_FALSE(content.outputBox()->isVisibleTo(&content));
    // All three files are staged, including b.txt, which the second case had unticked. The listing
    // after that case must therefore have ticked it again.
    EXPECT_EQ(content.stagedFiles().size(), 3);
}

// A linked work tree whose main repository was moved away: git no longer finds its git folder, and
// Stage All says so instead of doing nothing.
TEST_F(GitViews, StageAllInALinkedWorkTreeWhoseRepositoryMovedSaysWhy)
{
    work.writeFile(QStringLiteral("a.txt"), "1");
    work.commitAll(QStringLiteral("base"));
    const QString linked = home.path() + QStringLiteral("/linked");
    // The linked tree needs a branch of its own, here "side", because git refuses to check out a
    // branch that another work tree already has.
    ASSERT_TRUE(work.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                          QStringLiteral("side"), linked})
                    .ok());
    QFile changed(linked + QStringLiteral("/a.txt"));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("2");
    changed.close();
    select(linked);
    GitManager& git = makeManager();
    GitStagePopoverContent content({}, git);
    // The list must be read before the repository moves. Otherwise there would be no file in it
    // for Stage All to hand to git.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoading(); }));
    ASSERT_EQ(content.unstagedFiles().size(), 1);

    const QString moved = work.path() + QStringLiteral("-moved");
    // A linked work tree holds a small .git file with the path of its main repository. Renaming
    // that repository leaves the path pointing nowhere, although the linked folder and its files
    // are untouched.
    ASSERT_TRUE(QDir().rename(work.path(), moved));
    bool done = false;
    content.stageSelection([&] { done = true; });
    // The result and the text are only stored here. An ASSERT at this point could leave the test
    // before the folder is renamed back, and the work repository would then be missing from its
    // own path.
    const bool finished = tessarine::testing::waitUntil([&] { return done && !content.isLoading(); });
    const QString said = content.failureText();
    QDir().rename(moved, work.path());
    ASSERT_TRUE(finished);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Stage failed: not a git repository"))) << said.toStdString();
}

// A status that timed out says so on two lines in the stage popover, each line whole.
TEST_F(GitViews, AStatusThatTimedOutIsReadableInTheStagePopover)
{
    work.writeFile(QStringLiteral("a.txt"), "1");
    work.commitAll(QStringLiteral("base"));
    const QString slow =
        writeStandIn(QStringLiteral("slow-status"), QStringLiteral("#!/bin/sh\n[ \"$1\" = status ] && exec sleep 20\n"
                                                                   "exec /usr/bin/git \"$@\"\n"));
    select(work.path());
    auto o = options(slow);
    // One second against the script's 20 makes the timeout certain while the test stays short. The
    // manager is built by hand here because its options have to be changed before it starts.
    o.queryTimeout = std::chrono::seconds(1);
    manager = std::make_unique<GitManager>(*store, o);
    GitManager& git = *manager;
    ASSERT_TRUE(refreshAndWait());
    GitMenuBarView view(git, *store, false);
    view.show();
    view.setShowStagePopover(true);
    ASSERT_TRUE(view.stageAnchor()->popover());
    auto* content = qobject_cast<GitStagePopoverContent*>(view.stageAnchor()->popover()->content());
    ASSERT_TRUE(content);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content->isLoading(); }));
    settle();
    QLabel* text = content->emptyText();
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Changes unknown: git status took longer than")))
        << text->text().toStdString();
    // For a label that wraps its text, this is the height needed at its present width. More than
    // one line spacing proves that the text wraps, and a label at least that tall cuts nothing
    // off.
    const int needed = text->heightForWidth(text->width());
    EXPECT_GT(needed, QFontMetrics(text->font()).lineSpacing()) << "two lines";
    EXPECT_GE(text->height(), needed) << "every line shown whole";
    saveGitViewScreenshot(*view.stageAnchor()->popover(), QStringLiteral("stage-popover-status-timed-out"));
    view.setShowStagePopover(false);
}

// Why git could not list the changes may take three lines (a long folder in git's words): the popover
// holds every line and its buttons stay whole inside what it shows, also on a small screen
// (ctest runs this again on a 1024 x 600 screen at scale 1.5).
TEST_F(GitViews, TheStagePopoversButtonsStayWholeUnderALongReason)
{
    work.writeFile(QStringLiteral("a.txt"), "1");
    work.commitAll(QStringLiteral("base"));
    // The script answers "status" the way git reports a fatal error: the message goes to the error
    // output and the exit code is 128. The popover drops the leading "fatal: ", as the expected
    // text below shows.
    const QString refusing = writeStandIn(
        QStringLiteral("refusing-status"),
        QStringLiteral("#!/bin/sh\n[ \"$1\" = status ] && { echo \"fatal: detected dubious ownership in repository at "
                       "'/home/someone/Projects/customer-portal-with-a-long-name/checkout'\" >&2; exit 128; }\n"
                       "exec /usr/bin/git \"$@\"\n"));
    select(work.path());
    manager = std::make_unique<GitManager>(*store, options(refusing));
    GitManager& git = *manager;
    ASSERT_TRUE(refreshAndWait());
    GitMenuBarView view(git, *store, false);
    view.show();
    view.setShowStagePopover(true);
    tessarine::strip::StripPopover* popover = view.stageAnchor()->popover();
    ASSERT_TRUE(popover);
    auto* content = qobject_cast<GitStagePopoverContent*>(popover->content());
    ASSERT_TRUE(content);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content->isLoading(); }));
    settle();
    QLabel* text = content->emptyText();
    ASSERT_TRUE(text->text().startsWith(QStringLiteral("Changes unknown: detected dubious ownership")))
        << text->text().toStdString();
    const int lineSpacing = QFontMetrics(text->font()).lineSpacing();
    EXPECT_GE(text->heightForWidth(text->width()), 3 * lineSpacing) << "three lines at least";
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line shown whole";
    // The screen size is part of the name, so runs on screens of different sizes do not overwrite
    // each other's picture.
    const QString name = QStringLiteral("stage-popover-changes-unknown-%1x%2")
                             .arg(popover->screen()->geometry().width())
                             .arg(popover->screen()->geometry().height());
    saveGitViewScreenshot(*popover, name);

    // What the popover shows of its content: all of it, or the scroll area's window onto it.
    const QWidget* window = popover->scroller() ? popover->scroller()->viewport() : static_cast<QWidget*>(content);
    // The rectangle is in screen coordinates and is cut to the popover's own bounds, because a
    // viewport may reach beyond what the popover shows. The button rectangles below are brought to
    // the same coordinates before they are compared.
    const QRect shown = QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                            .intersected(QRect(popover->mapToGlobal(QPoint(0, 0)), popover->size()));
    for (QPushButton* button : {content->cancelButton(), content->stageButton(), content->unstageButton()}) {
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        // Nor cut by the rounded clip the popover puts on its content.
        const QRegion clip = content->mask();
        // Subtracting the clip from the button leaves nothing exactly when the button lies wholly
        // inside it. An empty mask means that none is set, so it counts as no clipping. A mask is
        // in the widget's own coordinates, hence mapTo and not mapToGlobal here.
        EXPECT_TRUE(clip.isEmpty()
                    || (QRegion(QRect(button->mapTo(content, QPoint(0, 0)), button->size())) - clip).isEmpty())
            << button->text().toStdString() << " is cut by the popover's clip of " << clip.boundingRect().height()
            << " px; see " << name.toStdString();
        EXPECT_TRUE(shown.contains(at)) << button->text().toStdString() << " at " << at.y() << "-" << at.bottom()
                                        << ", shown " << shown.y() << "-" << shown.bottom() << "; see "
                                        << name.toStdString();
    }
    view.setShowStagePopover(false);
}

TEST_F(GitViews, AnEmptyStageListOffersOnlyCancel)
{
    select(home.file(QStringLiteral("not-a-repo/")));
    GitManager& git = makeManager();
    GitStagePopoverContent content({}, git);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoading(); }));
    EXPECT_TRUE(content.rows().isEmpty());
    // The content is not shown in this test, so isVisible would be false for every part of it.
    // isVisibleTo still tells the hidden list from the text that takes its place.
    EXPECT_FALSE(content.list()->isVisibleTo(&content));
    EXPECT_TRUE(content.findChild<QLabel*>(QStringLiteral("emptyText"))->isVisibleTo(&content));
    EXPECT_TRUE(content.cancelButton()->isEnabled());
    EXPECT_FALSE(content.stageButton()->isEnabled());
    EXPECT_FALSE(content.unstageButton()->isEnabled());
    // An empty list does not count as "everything ticked": both buttons read "Selected" and are
    // disabled, while Cancel still works.
    EXPECT_EQ(content.stageButton()->text(), QStringLiteral("Stage Selected"));
    EXPECT_EQ(content.unstageButton()->text(), QStringLiteral("Unstage Selected"));
}

// ---- The repository and branch picker -----------------------------------------------------------

// A picker column as it reads: its names in order, the current one marked " *".
QStringList pickerRows(const GitPickerList* list)
{
    QStringList rows;
    const GitPickerModel& model = list->pickerModel();
    // When no row is the current one, checkedRow matches none of the indices and the result simply
    // has no mark.
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.titles().at(row) + (row == model.checkedRow() ? QStringLiteral(" *") : QString()));
    return rows;
}

TEST_F(GitViews, ThePickerListsRepositoriesAndBranchesAndActsOnThem)
{
    const QString watched = home.path() + QStringLiteral("/Code");
    const QStringList repos = makeRepositories(watched, {QStringLiteral("alpha"), QStringLiteral("beta")});
    ASSERT_EQ(repos.size(), 2);
    const QString alpha = repos[0];
    const QString beta = repos[1];
    for (const char* name : {"alpha", "Zeta", "v10", "v2"})
        GitRepo::run(alpha, {QStringLiteral("branch"), QString::fromLatin1(name)});
    watch({watched});
    GitManager& git = makeManager();

    int dismissed = 0;
    {
        // Built before any selection, so the branch column has only its hint to show. The block
        // destroys this content before the next one is made.
        GitRepoBranchPopoverContent none(
            git.listRepos(), [&] { ++dismissed; }, git);
        EXPECT_EQ(none.branchMessage(), QStringLiteral("Select a repo"));
        EXPECT_EQ(none.branchList()->count(), 0);
    }

    select(alpha);
    ASSERT_TRUE(refreshAndWait());
    GitRepoBranchPopoverContent content(
        git.listRepos(), [&] { ++dismissed; }, git);
    content.resize(GitRepoBranchPopoverContent::kWidth, GitRepoBranchPopoverContent::kHeight);
    content.show();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoadingBranches(); }));
    EXPECT_EQ(pickerRows(content.repoList()), (QStringList{"alpha *", "beta"}));
    // The expected order compares character codes, not words or numbers: "Zeta" comes before
    // "alpha" because capitals sort before small letters, and "v10" before "v2" because 1 is less
    // than 2.
    EXPECT_EQ(pickerRows(content.branchList()), (QStringList{"Zeta", "alpha", "main *", "v10", "v2"}));
    saveGitViewScreenshot(content, QStringLiteral("repo-branch-popover"));

    // Picking a repository keeps the picker open and moves the check mark; the new selection's
    // bookmark is stored.
    content.selectRepo(RepoEntry{beta, QStringLiteral("beta")});
    settle();
    EXPECT_EQ(gitSettings::selectedRepoPath.get(*store), beta);
    // The listing that stores it runs on a worker.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        const auto bookmark = gitSettings::selectedRepoBookmark.get(*store);
        if (!bookmark)
            return false;
        const auto resolved = tessarine::platform::Bookmarks::resolve(*bookmark);
        return resolved && resolved->path == beta;
    }));
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(pickerRows(content.repoList()), (QStringList{"alpha", "beta *"}));

    // A stored path that differs only in form marks no row.
    select(beta + QStringLiteral("/"));
    settle();
    EXPECT_EQ(pickerRows(content.repoList()), (QStringList{"alpha", "beta"}));

    // Picking a branch (a click on its row) checks it out and closes the picker once that is done.
    select(alpha);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoadingBranches(); }));
    const int v2 = int(content.branchNames().indexOf(QStringLiteral("v2")));
    ASSERT_GE(v2, 0);
    // Item views receive mouse events on their viewport, and the row's rectangle is used as a
    // position in it. The index in branchNames serves as the row number, which requires both to
    // have the same order.
    QTest::mouseClick(content.branchList()->viewport(), Qt::LeftButton, {}, content.branchList()->rowRect(v2).center());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return dismissed == 1; }));
    // The close callback has already run, so this asks git directly whether the checkout came
    // before it. If the picker closed too early, the old branch could still be current.
    const auto current = GitRepo::run(alpha, {QStringLiteral("branch"), QStringLiteral("--show-current")});
    EXPECT_EQ(current.standardOutput.trimmed(), "v2");

    // A path that is no repository: no branches.
    select(home.file(QStringLiteral("plain/")));
    // The close callback only counts here, so the content is still alive and goes on following the
    // selection after it asked to be closed.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !content.isLoadingBranches(); }));
    EXPECT_EQ(content.branchMessage(), QStringLiteral("No branches found"));
}

// Writes `count` branches into a repository the way git keeps many of them (packed), all at HEAD.
bool addPackedBranches(const QString& repo, int count)
{
    // Writing the refs by hand takes one git call in place of one per branch. The packed file
    // needs a commit id on each line, and all of them get the id of HEAD.
    const auto head = GitRepo::run(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    if (!head.ok())
        return false;
    // The word "sorted" in this header tells git that the lines are in byte order, so it may
    // search them without sorting. The lines written below must keep to that.
    QByteArray packed("# pack-refs with: peeled fully-peeled sorted \n");
    // The number is padded to five digits so that counting up is also byte order: without it
    // "topic-10" would follow "topic-9" here but sort before it. The order holds for up to 100000
    // branches.
    for (int i = 0; i < count; ++i)
        packed += head.standardOutput.trimmed() + " refs/heads/feature/topic-"
                  + QByteArray::number(i).rightJustified(5, '0') + '\n';
    // Opening for writing replaces any packed-refs file already there. A branch that git keeps as
    // a file of its own is not touched, which is how "main" remains beside the added ones.
    QFile file(repo + QStringLiteral("/.git/packed-refs"));
    return file.open(QIODevice::WriteOnly) && file.write(packed) == packed.size();
}

// The longest the GUI thread went without turning its event loop, while it lives.
class StallProbe {
public:
    StallProbe()
    {
        // The timer can only fire while the event loop turns. Each tick restarts the clock and
        // keeps the longest pause so far, so a thread blocked for 400 ms is noticed as a tick
        // about 400 ms after the last one. Even an idle loop reads roughly 10 ms.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }
    // The pause still running is counted as well. Without it, a stall just before the reading
    // would be missed because no tick has come after it yet.
    qint64 longestMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// Thousands of branches: the picker opens, a repository is picked and the picker opens again without
// the program stalling (a widget per branch took seconds each time). benchmarks/git gives the figure.
// A repository cloned into a watched folder after the item first showed is listed when the picker
// opens next, without a pick or a settings change in between.
TEST_F(GitViews, OpeningThePickerListsTheWatchedFoldersAgain)
{
    const QString watched = home.path() + QStringLiteral("/Code");
    ASSERT_EQ(makeRepositories(watched, {QStringLiteral("alpha")}).size(), 1);
    watch({watched});
    GitManager& git = makeManager();
    GitMenuBarView view(git, *store, false);
    view.show();
    // Waits until the first listing has landed with one repository. If beta were made earlier,
    // that listing might already include it and the test would prove nothing about opening the
    // picker.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return git.repos().size() == 1; }));

    // No watch or settings call follows, so the click on the button is the only thing left that
    // can cause a new listing. The open picker then has to take up the result in place.
    ASSERT_EQ(makeRepositories(watched, {QStringLiteral("beta")}).size(), 1);
    QTest::mouseClick(view.row()->repoButton(), Qt::LeftButton);
    ASSERT_TRUE(view.repoBranchAnchor()->popover());
    auto* content = qobject_cast<GitRepoBranchPopoverContent*>(view.repoBranchAnchor()->popover()->content());
    ASSERT_TRUE(content);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return pickerRows(content->repoList()).contains(QStringLiteral("beta"));
    })) << pickerRows(content->repoList()).join(u',').toStdString();
    view.setShowRepoBranchPopover(false);
}

TEST_F(GitViews, APickerOfThousandsOfBranchesOpensWithoutAStall)
{
    const QString watched = home.path() + QStringLiteral("/Code");
    const QStringList repos = makeRepositories(watched, {QStringLiteral("big"), QStringLiteral("small")});
    ASSERT_EQ(repos.size(), 2);
    const QString big = repos[0];
    const QString small = repos[1];
    constexpr int kBranches = 3000;
    // Adds 3000 branches to the "main" that is already there, which is why the counts below are
    // compared with kBranches + 1.
    ASSERT_TRUE(addPackedBranches(big, kBranches));
    watch({watched});
    select(big);
    GitManager& git = makeManager();
    ASSERT_TRUE(refreshAndWait());
    auto* view = new GitMenuBarView(git, *store, false);
    std::unique_ptr<QWidget> strip(onStrip(view));
    strip->show();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->repos().size() == 2; }));

    // Started only after the repositories are built and the view has listed them, so the slow
    // set-up does not count as a stall.
    StallProbe probe;
    // The content belongs to its popover, so a pointer from an earlier opening is of no use after
    // closing. Call this again for each opening and check for null.
    auto openPicker = [&]() -> GitRepoBranchPopoverContent* {
        view->setShowRepoBranchPopover(true);
        tessarine::strip::StripPopover* popover = view->repoBranchAnchor()->popover();
        return popover ? qobject_cast<GitRepoBranchPopoverContent*>(popover->content()) : nullptr;
    };
    // The loading flag alone could be read before a new listing has begun. The expected count, 1
    // for the small repository and 3001 for the big one, tells the new list from the old.
    auto listsBranches = [&](GitRepoBranchPopoverContent* content, int count) {
        return tessarine::testing::waitUntil(
            [&] { return !content->isLoadingBranches() && content->branchList()->count() == count; });
    };
    GitRepoBranchPopoverContent* content = openPicker();
    ASSERT_TRUE(content);
    ASSERT_TRUE(listsBranches(content, kBranches + 1));
    content->branchList()->scrollToBottom();
    QTest::qWait(50);
    saveGitViewScreenshot(*content, QStringLiteral("picker-3000-branches"));

    // Picked and picked back: each listing replaces the last.
    content->selectRepo(RepoEntry{small, QStringLiteral("small")});
    ASSERT_TRUE(listsBranches(content, 1));
    content->selectRepo(RepoEntry{big, QStringLiteral("big")});
    ASSERT_TRUE(listsBranches(content, kBranches + 1));

    // Closed and opened again.
    view->setShowRepoBranchPopover(false);
    QTest::qWait(50);
    content = openPicker();
    ASSERT_TRUE(content);
    // Read directly after opening, before any wait, so the rows can only come from the listing
    // made earlier. The wait that follows lets the new listing finish and checks that the count
    // stays the same.
    EXPECT_EQ(content->branchList()->count(), kBranches + 1) << "the last listing shows at once";
    ASSERT_TRUE(listsBranches(content, kBranches + 1));
    view->setShowRepoBranchPopover(false);

    // The bound covers both openings, the two picks and the scroll together, since the probe keeps
    // the longest single pause and not a sum.
    EXPECT_LT(probe.longestMs(), 1000) << "the GUI thread stalled";
}

// ---- The commit popover -------------------------------------------------------------------------

TEST_F(GitViews, TheCommitPopoverCommitsOnlyFromItsButton)
{
    // The file is staged but nothing has been committed yet, so the repository has no head. That
    // makes the check after the Return key simple: any head at all would be a commit.
    work.writeFile(QStringLiteral("f"), "1");
    work.git({QStringLiteral("add"), QStringLiteral("f")});
    select(work.path());
    GitManager& git = makeManager();
    int closed = 0;
    GitCommitPopoverContent content([&] { ++closed; }, git);
    content.show();
    EXPECT_FALSE(content.commitButton()->isEnabled());
    // A message of blanks alone counts as empty, so the button stays disabled until there is a
    // visible character.
    QTest::keyClicks(content.messageField(), QStringLiteral(" \t "));
    EXPECT_FALSE(content.commitButton()->isEnabled());
    content.messageField()->clear();
    QTest::keyClicks(content.messageField(), QStringLiteral("  First commit "));
    EXPECT_TRUE(content.commitButton()->isEnabled());
    saveGitViewScreenshot(content, QStringLiteral("commit-popover"));

    // Return commits nothing and closes nothing.
    QTest::keyClick(content.messageField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(work.head().isEmpty());

    QTest::mouseClick(content.commitButton(), Qt::LeftButton);
    // The popover asks to be closed once the commit is done, so the log can be read right after
    // this. Its output is trimmed because git ends the line with a newline.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(
        work.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).standardOutput.trimmed(),
        "First commit");

    // Cancel closes without running git.
    GitCommitPopoverContent other([&] { ++closed; }, git);
    // The second content gets its own click while sharing the counter, which goes from 1 to 2.
    QTest::mouseClick(other.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 2);
}

// ---- The full view ------------------------------------------------------------------------------

TEST_F(GitViews, TheFullViewExplainsWhatIsMissingThenOffersTheProject)
{
    // The view is led through its states in order: no watched folder, a watched folder without
    // repositories, a listed repository without a selection, and at last a selected one. Each step
    // builds on the one before.
    GitManager& git = makeManager();
    GitWidgetView view(git, *store);
    view.resize(360, 420);
    view.show();
    settle();
    EXPECT_TRUE(view.unavailableView()->isVisible());
    EXPECT_EQ(view.unavailableTitle()->text(), QStringLiteral("No watched folders"));

    const QString empty = home.path() + QStringLiteral("/Empty");
    QDir().mkpath(empty);
    watch({empty});
    EXPECT_EQ(view.unavailableTitle()->text(), QStringLiteral("No repos found"));

    const QString watched = home.path() + QStringLiteral("/Projects");
    const QString repo = watched + QStringLiteral("/app");
    QDir().mkpath(watched);
    ASSERT_TRUE(GitRepo::run(watched, {QStringLiteral("init"), QStringLiteral("--quiet"),
                                       QStringLiteral("--initial-branch=main"), repo})
                    .ok());
    // An empty commit gives the repository a head with a clean work tree and no remote. The view
    // then has a branch to show, but neither changes nor counts.
    GitRepo::run(repo, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                        QStringLiteral("-m"), QStringLiteral("x")});
    watch({watched});
    // The folders are listed on a worker; the view changes when the listing lands.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !view.unavailableView()->isVisible(); }));
    // The picker holds one entry more than there are repositories, because index 0 is the "Select
    // project" line. Repository rows therefore start at index 1.
    EXPECT_EQ(view.projectPicker()->count(), 2);
    EXPECT_EQ(view.projectPicker()->itemText(0), QStringLiteral("Select project"));
    EXPECT_EQ(view.projectPicker()->itemText(1), QStringLiteral("app"));
    EXPECT_TRUE(view.selectHint()->isVisible());

    QSignalSpy refreshed(&git, &GitManager::statusRunFinished);
    // Setting the index counts as the user's choice: it stores the path and starts a status run.
    // The spy is made just before so that it catches the end of that run.
    view.projectPicker()->setCurrentIndex(1);
    EXPECT_EQ(gitSettings::selectedRepoPath.get(*store), repo);
    ASSERT_TRUE(refreshed.wait(tessarine::testing::kEventBoundMs));
    settle();
    EXPECT_FALSE(view.selectHint()->isVisible());
    EXPECT_TRUE(view.branchRow()->isVisible());
    EXPECT_EQ(view.branchName()->text(), QStringLiteral("main"));
    EXPECT_FALSE(view.remoteRow()->isVisible()) << "ahead 0 and behind 0";
    EXPECT_FALSE(view.changesRow()->isVisible());
    EXPECT_TRUE(view.openRepoButton()->isEnabled());
    saveGitViewScreenshot(view, QStringLiteral("widget-view"));

    QTest::keyClicks(view.commitField(), QStringLiteral("   "));
    EXPECT_FALSE(view.commitButton()->isEnabled());

    gitSettings::stage.set(*store, false);
    gitSettings::commit.set(*store, false);
    gitSettings::pushPull.set(*store, false);
    EXPECT_FALSE(view.stageAllButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.commitField()->isVisibleTo(&view));
    EXPECT_FALSE(view.pushPullRow()->isVisibleTo(&view));

    // "Select project" removes the selection.
    view.projectPicker()->setCurrentIndex(0);
    EXPECT_EQ(gitSettings::selectedRepoPath.get(*store), std::nullopt);
    EXPECT_TRUE(view.selectHint()->isVisible());

    // A stored path no listed repository carries still counts as a selection.
    select(work.path());
    // The work repository lies outside the watched folder, so no entry matches and the picker has
    // no current row. Index 0 would wrongly read as "nothing selected", and the hint stays hidden
    // because a path is stored.
    EXPECT_EQ(view.projectPicker()->currentIndex(), -1);
    EXPECT_FALSE(view.selectHint()->isVisible());

    // "Open repo" opens the folder, never the Git app.
    gitSettings::usesTool.set(*store, true);
    // A Git app is set up and switched on, so the button has two possible targets. The fixture's
    // records then show one opened folder address and no launched app.
    gitSettings::setToolAppPath(*store, home.file(QStringLiteral("tool")));
    QFile(home.file(QStringLiteral("tool"))).open(QIODevice::WriteOnly);
    QTest::mouseClick(view.openRepoButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(work.path())});
    EXPECT_TRUE(launched.isEmpty());
}

// The field must empty only through the commit itself, so the test waits for it to become empty
// and then reads the last commit's subject to make sure that the typed text reached git.
TEST_F(GitViews, TheFullViewsCommitFieldEmptiesAfterACommit)
{
    const QString watched = QFileInfo(work.path()).path();
    watch({watched});
    work.writeFile(QStringLiteral("f"), "1");
    work.git({QStringLiteral("add"), QStringLiteral("f")});
    select(work.path());
    GitManager& git = makeManager();
    GitWidgetView view(git, *store);
    view.show();
    settle();
    QTest::keyClicks(view.commitField(), QStringLiteral("From the view"));
    // The button depends on the typed text, and a click on a disabled button does nothing.
    // Stopping here gives a clearer failure than a wait that runs out below.
    ASSERT_TRUE(view.commitButton()->isEnabled());
    QTest::mouseClick(view.commitButton(), Qt::LeftButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view.commitField()->text().isEmpty(); }));
    EXPECT_EQ(
        work.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).standardOutput.trimmed(),
        "From the view");
}

} // namespace
