// The camera mirror: its session against a fake camera and real Qt Multimedia with no device, and
// its views.
#include "MediaViewFixture.h"

#include "support/WaitUntil.h"
#include "strip/SymbolButton.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorMenuBarView.h"
#include "widgets/media/MirrorPopoverContent.h"
#include "widgets/media/MirrorWidgetView.h"
#include "widgets/media/MirrorSettings.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace tessarine::widgets::media;
using tessarine::testing::waitUntil;

namespace {

// A camera that opens nothing and counts what it is asked to do. Tests set status and failure to
// choose how the next start goes.
class FakeCamera final : public CameraBackend {
public:
    CameraAuthorizationStatus status = CameraAuthorizationStatus::authorized;
    std::optional<QString> failure;
    int starts = 0;
    int stops = 0;
    bool running = false;

    CameraAuthorizationStatus authorizationStatus() override { return status; }
    std::optional<QString> start(QVideoSink*) override
    {
        // Counted before the failure is looked at, so failed attempts are included. An empty
        // result means the camera started.
        ++starts;
        if (failure)
            return failure;
        running = true;
        return std::nullopt;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    bool isRunning() const override { return running; }
};

// The session owns the camera, and the plain pointer is kept only to steer and inspect it. The
// camera must be declared first, because the session's initialiser takes it over; the pointer is
// good for as long as the session lives.
struct Session {
    FakeCamera* camera = new FakeCamera;
    MirrorCameraSession session{std::unique_ptr<CameraBackend>(camera)};
};

TEST(MirrorCameraSession, StartsStopsAndReportsFailures)
{
    Session s;
    s.session.startCapture();
    // startCapture() returns before the camera is started, so the test has to wait for it.
    // Stopping needs no wait.
    ASSERT_TRUE(waitUntil([&] { return s.camera->running; }));
    s.session.stopCapture();
    EXPECT_FALSE(s.session.isRunning());

    s.camera->failure = mirrorCameraErrorText(MirrorCameraError::cannotAddInput);
    s.session.startCapture();
    ASSERT_TRUE(waitUntil([&] { return s.session.setupError().has_value(); }));
    EXPECT_EQ(s.session.setupErrorText(), QStringLiteral("Could not open the camera."));
    // The next start clears the message first and tries again.
    s.camera->failure.reset();
    // Attached after the failure was reported, so it counts only what the second start does: one
    // signal for the cleared message and none for the success.
    QSignalSpy errors(&s.session, &MirrorCameraSession::setupErrorChanged);
    s.session.startCapture();
    EXPECT_FALSE(s.session.setupError().has_value());
    ASSERT_TRUE(waitUntil([&] { return s.camera->running; }));
    EXPECT_EQ(errors.count(), 1);
    s.session.stopCapture();
}

TEST(MirrorCameraSession, AStopCancelsAStartNotYetRun)
{
    Session s;
    s.session.startCapture();
    s.session.stopCapture();
    // The condition is never met, so this just lets events run for 100 ms, long enough for a start
    // still waiting in the queue to show itself.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(s.camera->starts, 0) << "the camera never turned on for a preview that already closed";
    EXPECT_FALSE(s.session.isRunning());
}

TEST(MirrorCameraSession, DeniedNeverTouchesTheCamera)
{
    Session s;
    s.camera->status = CameraAuthorizationStatus::denied;
    s.session.startCapture();
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(s.session.authorizationStatus(), CameraAuthorizationStatus::denied);
    EXPECT_EQ(s.camera->starts, 0);
    // Being denied shows in the authorization status alone and is not also reported as a setup
    // error.
    EXPECT_FALSE(s.session.setupError().has_value());
}

TEST(MirrorCameraSession, RealMultimediaWithoutACameraSaysSo)
{
    MirrorCameraSession session(makeQtCameraBackend());
    // Having no camera is not a refusal, so the start goes ahead and fails with its own message.
    EXPECT_EQ(session.authorizationStatus(), CameraAuthorizationStatus::authorized);
    session.startCapture();
    ASSERT_TRUE(waitUntil([&] { return session.setupError().has_value(); }));
    EXPECT_EQ(session.setupErrorText(), QStringLiteral("No camera was found."));
    EXPECT_FALSE(session.isRunning());
    session.stopCapture();
}

TEST(MirrorCameraSession, DeviceNodesTheUserMayOpenCountAsAuthorised)
{
    tessarine::testing::TempHome home;
    // A directory in the temporary home takes the place of /dev, so the machine's real devices
    // have no say in the result.
    const QString dev = home.path() + QStringLiteral("/dev");
    QDir().mkpath(dev);
    EXPECT_EQ(cameraAuthorizationFromDevices(dev), CameraAuthorizationStatus::authorized) << "no camera at all";
    QFile node(dev + QStringLiteral("/video0"));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_EQ(cameraAuthorizationFromDevices(dev), CameraAuthorizationStatus::authorized);
    // With every permission removed the user can no longer open the node, which is what turns the
    // answer to denied.
    node.setPermissions({});
    if (::geteuid() != 0) { // the superuser may open anything
        EXPECT_EQ(cameraAuthorizationFromDevices(dev), CameraAuthorizationStatus::denied);
    }
}

class MirrorViewsTest : public tessarine::widgets::media::testing::MediaViewTest {
protected:
    // Destroyed before the store and the other members of the base class, but after TearDown has
    // deleted any popover left open.
    Session s;
};

TEST_F(MirrorViewsTest, PopoverShowsPreviewErrorOrCameraOffAndRunsTheCameraOnlyWhileShown)
{
    {
        MirrorPopoverContent content(s.session, store);
        showInWindow(content);
        EXPECT_EQ(content.shown(), MirrorPopoverContent::Shown::preview);
        ASSERT_TRUE(waitUntil([&] { return s.camera->running; }));
        // Hiding the content stops the camera at once, so the next line checks without waiting.
        content.hide();
        EXPECT_FALSE(s.camera->running);
    }
    s.camera->failure = QStringLiteral("No camera was found.");
    {
        MirrorPopoverContent content(s.session, store);
        showInWindow(content);
        ASSERT_TRUE(waitUntil([&] { return content.shown() == MirrorPopoverContent::Shown::error; }));
        EXPECT_EQ(content.errorLabel()->text(), QStringLiteral("No camera was found."));
    }
    // The failure from the previous step is still set, so this also shows that a denied camera is
    // reported as denied and not as an error.
    s.camera->status = CameraAuthorizationStatus::denied;
    MirrorPopoverContent content(s.session, store);
    showInWindow(content);
    EXPECT_EQ(content.shown(), MirrorPopoverContent::Shown::denied);
    saveScreenshot(content, QStringLiteral("mirror-popover-denied"), true);
}

TEST_F(MirrorViewsTest, PreviewIsMirroredUnlessTurnedOff)
{
    MirrorPopoverContent content(s.session, store);
    showInWindow(content);
    // Red on the left and blue on the right. The two points read below lie towards opposite sides,
    // so a swap of the halves changes both.
    content.preview()->setFrame(tessarine::widgets::media::testing::halves(Qt::red, Qt::blue));
    const QImage mirrored = content.preview()->grab().toImage();
    EXPECT_EQ(mirrored.pixelColor(40, 120), QColor(Qt::blue)) << "left and right swapped, like a mirror";
    EXPECT_EQ(mirrored.pixelColor(280, 120), QColor(Qt::red));
    saveScreenshot(content, QStringLiteral("mirror-popover"), true);

    mirrorSettings::mirrorHorizontally.set(store, false);
    // No new frame was set since the setting changed, so the picture already on show must follow
    // it.
    const QImage plain = content.preview()->grab().toImage();
    EXPECT_EQ(plain.pixelColor(40, 120), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(280, 120), QColor(Qt::blue));
}

TEST_F(MirrorViewsTest, StripItemOpensOnEitherClickAndNeverClosesByIt)
{
    MirrorMenuBarView item(s.session, store, false);
    showInWindow(item);
    // A press is enough; the popover is expected without the button being released.
    QTest::mousePress(&item, Qt::RightButton, {}, item.rect().center());
    EXPECT_TRUE(item.showPopover());
    ASSERT_NE(item.popover(), nullptr);
    EXPECT_EQ(item.popover()->contentSize(), QSize(360, 300));
    // Kept to compare identity: closing and opening again would show a popover too, but another
    // object.
    tessarine::strip::StripPopover* first = item.popover();
    item.click();
    EXPECT_EQ(item.popover(), first) << "a second click leaves the open popover alone";

    store.setTessarineMenuBarScale(2);
    // The size follows the scale: 17 pixels at 1 become 34 at 2. The view made below with true as
    // its last argument stays at 17 under the same scale.
    EXPECT_EQ(item.symbol()->pixelSize(), 34);
    MirrorMenuBarView preview(s.session, store, true);
    EXPECT_EQ(preview.symbol()->pixelSize(), 17);
}

TEST_F(MirrorViewsTest, SettingsPageFlipsTheStoredSwitch)
{
    MirrorWidgetView page(store);
    auto* toggle = page.findChild<QCheckBox*>(QStringLiteral("mirrorMirrorHorizontally"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Flip like a mirror"));
    // Nothing has been stored yet, so mirroring is on by default and one click stores false.
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(mirrorSettings::mirrorHorizontally.get(store));
}

} // namespace
