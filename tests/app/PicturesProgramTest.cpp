// The whole program, started as a user starts it, showing pictures of outside origin at their worst:
// a camera's 24-megapixel photo chosen as a quick-actions application's icon, a desktop entry whose
// Icon= is a 5000 x 5000 PNG, a mood whose picture is a large file cut off half way, a camera's photo
// at its finest (about 28 MB) attached to the feedback form, each shown where the program shows it (the
// quick-actions item at every switch to the program, the Actions settings page's tiles, the mood
// popover at every opening, the form's thumbnail), and 300 files dragged from a GTK window onto the drop
// zone. Beside them, a push to a remote whose hook prints 50 MB. Throughout, the main thread keeps
// answering (a probe on the single-instance socket, every 50 ms): a freeze of the kind these caused
// fails the row. The configure window and the git item are steered over the accessibility bus
// (tests/app/outside_input_walk.py), as a screen reader steers them.
//
// Each row prints one "hostile-input:" line with its figures; benchmarks/app/hostile-inputs.sh runs
// this program too and shows them beside the other hostile inputs.

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/MadePictures.h"
#include "support/ProgramProbe.h"
#include "support/ProgramUnderTest.h"
#include "support/Screenshots.h"
#include "support/StepScript.h"
#include "support/TestFiles.h"
#include "support/UnlockedKeyring.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"
#include "widgets/git/GitOutput.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>

#include <csignal>
#include <unistd.h>

using tessarine::testing::ProgramProbe;
using tessarine::testing::StepScript;
using tessarine::testing::stripItemSpans;
using tessarine::testing::UnlockedKeyring;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kQuitTimeoutMs = 15000;
// Each step of a walk over the accessibility bus answers within this; a walk that stopped is a fault.
constexpr int kStepTimeoutMs = 120000;

const QStringList kStripIds = {QStringLiteral("quickactions"), QStringLiteral("mood"), QStringLiteral("dropzone")};
const QString kEditorId = QStringLiteral("photo-editor");

// A throw-away home with the quick actions and the mood on the strip.
struct Stage {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    QProcessEnvironment environment;
    QVariantMap preferences;
    QStringList stripIds = kStripIds;

    QString path(const QString& relative) const { return home + u'/' + relative; }
    QString preferencesPath() const { return path(QStringLiteral(".config/vantorel.Tessarine/preferences.json")); }
    QString runtimeDir() const { return root.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/vantorel.Tessarine/tessarine.socket"); }
    QString editorEntry() const { return path(QStringLiteral(".local/share/applications/") + kEditorId + ".desktop"); }
    QString viewerEntry() const { return path(QStringLiteral(".local/share/applications/icon-viewer.desktop")); }
};

// What a row's user does, once the strip shows and the probe watches.
struct Acting {
    X11Session& session;
    Stage& stage;
    // The strip items' centres.
    QList<QPoint> items;
    qint64 pid;
    ProgramProbe& probe;
};

// What a row puts in place before the program starts.
struct PictureRow {
    const char* name;
    std::function<void(Stage&)> prepare;
    // What the user does once the strip shows, the probe watching.
    std::function<void(Acting&)> act;
    // What the row checks of what the program kept, once it has ended.
    std::function<void(const Stage&)> afterQuit = {};
};

// A 5000 x 5000 PNG with a painted pattern, as an application ships a large master icon: about 100 MB
// as pixels.
QString hugeIconPng()
{
    const QString path = QStringLiteral(TESSARINE_BUILD_DIR "/made-pictures/icon-5000x5000.png");
    if (QFileInfo(path).isFile())
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QImage icon(5000, 5000, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x)
            line[x] = qRgba(x * 255 / 5000, y * 255 / 5000, ((x ^ y) & 0xff), 255);
    }
    const QString part = path + QStringLiteral(".%1.part.png").arg(::getpid());
    if (!icon.save(part, "PNG")) {
        QFile::remove(part);
        return {};
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
    return QFileInfo(path).isFile() ? path : QString();
}

void prepareStage(Stage& stage, const QProcessEnvironment& base)
{
    ASSERT_TRUE(stage.root.isValid());
    for (const char* folder : {".config", ".local/share/applications", ".cache", "Pictures", "Downloads"})
        QDir().mkpath(stage.path(QString::fromLatin1(folder)));
    QDir().mkpath(stage.runtimeDir());
    QFile::setPermissions(stage.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    stage.preferences = {{QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work")}};
    // The program the user switches to: a window whose class its entry names.
    writeTestFile(stage.editorEntry(), "[Desktop Entry]\nType=Application\nName=Photo Editor\nExec=xmessage -name "
                                           + kEditorId.toUtf8() + " editor\nStartupWMClass=" + kEditorId.toUtf8()
                                           + "\nIcon=application-x-executable\n");
    stage.environment = base;
    stage.environment.insert(QStringLiteral("HOME"), stage.home);
    stage.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), stage.path(QStringLiteral(".config")));
    stage.environment.insert(QStringLiteral("XDG_DATA_HOME"), stage.path(QStringLiteral(".local/share")));
    stage.environment.insert(QStringLiteral("XDG_CACHE_HOME"), stage.path(QStringLiteral(".cache")));
    stage.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), stage.runtimeDir());
    // An address where nothing listens: with none at all, libdbus would start a bus of its own for the
    // display, which outlives the test with what it started (a keyring, a notification server).
    stage.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=/nonexistent/no-session-bus"));
}

// The preferences as the row left them, the strip showing the row's items.
void savePreferences(Stage& stage)
{
    QJsonArray ids;
    for (const QString& id : std::as_const(stage.stripIds))
        ids.append(id);
    const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                        {QStringLiteral("name"), QStringLiteral("Work")},
                                        {QStringLiteral("widgetIds"), ids}}};
    stage.preferences.insert(QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).save(stage.preferences));
}

// A row steered over the accessibility bus gives the program the test's session bus, with its
// accessibility on, as a screen reader's user has it.
void joinTheAccessibilityBus(Stage& stage)
{
    const QString bus = X11Session::current()->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_FALSE(bus.startsWith(QStringLiteral("unix:path=/nonexistent")))
        << "needs a session bus (run under tests/support/run-dbus)";
    ASSERT_TRUE(UnlockedKeyring::running()) << "no secret service";
    stage.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    stage.environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    stage.environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
}

[[maybe_unused]] const auto* const unlockedKeyring = ::testing::AddGlobalTestEnvironment(new UnlockedKeyring);

QString walkScript()
{
    return QStringLiteral(TESSARINE_SOURCE_DIR "/../tests/app/outside_input_walk.py");
}

// An application configured in the quick actions with one action, and `customIcon` as its own icon.
QJsonObject quickActionsApp(const Stage& stage, const QString& entry, const QString& name, const QString& wmClass,
                            const std::optional<QString>& customIcon)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QJsonObject app{
        {QStringLiteral("id"), id},
        {QStringLiteral("appPath"), entry},
        {QStringLiteral("name"), name},
        {QStringLiteral("bundleIdentifier"), wmClass},
        {QStringLiteral("shortcuts"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                {QStringLiteral("title"), QStringLiteral("Export")},
                                {QStringLiteral("icon"), QStringLiteral("square.and.arrow.up")},
                                {QStringLiteral("type"), QStringLiteral("keyboardShortcut")},
                                {QStringLiteral("keyCode"), 14},
                                {QStringLiteral("command"), true}}}},
    };
    if (customIcon) {
        // Where the program keeps the pictures the user picks.
        const QString kept = stage.path(QStringLiteral(".local/share/Tessarine/QuickActionIcons/") + id + ".jpg");
        QDir().mkpath(QFileInfo(kept).path());
        EXPECT_TRUE(QFile::copy(*customIcon, kept));
        app.insert(QStringLiteral("customIconPath"), kept);
    }
    return app;
}

void setQuickActionsApps(Stage& stage, const QJsonArray& apps)
{
    stage.preferences.insert(QStringLiteral("tessarine_quickactions_apps"),
                             QJsonDocument(apps).toJson(QJsonDocument::Compact));
}

// The editor configured in the quick actions, `customIcon` as its own icon.
void configureEditor(Stage& stage, const std::optional<QString>& customIcon)
{
    setQuickActionsApps(
        stage, {quickActionsApp(stage, stage.editorEntry(), QStringLiteral("Photo Editor"), kEditorId, customIcon)});
}

// Six switches between the editor and another program, a second apart, as a user going back and forth.
void switchToTheEditorSixTimes(Acting& at)
{
    X11Session& session = at.session;
    Stage& stage = at.stage;
    QProcess editor;
    QProcess other;
    editor.setProcessEnvironment(stage.environment);
    other.setProcessEnvironment(stage.environment);
    editor.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), kEditorId, QStringLiteral("-geometry"),
                                              QStringLiteral("+400+300"), QStringLiteral("Photo Editor")});
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-geometry"), QStringLiteral("+700+300"), QStringLiteral("Another program")});
    ASSERT_TRUE(editor.waitForStarted(tessarine::testing::kEventBoundMs) && other.waitForStarted(10000));
    ASSERT_TRUE(X11Session::waitUntil(
        [&] {
            return session.xdotool({QStringLiteral("search"), QStringLiteral("--classname"), kEditorId});
        },
        tessarine::testing::kEventBoundMs));
    for (int i = 0; i < 6; ++i) {
        session.xdotool(
            {QStringLiteral("search"), QStringLiteral("--classname"), kEditorId, QStringLiteral("windowactivate")});
        X11Session::waitUntil([] { return false; }, 1000);
        session.xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^xmessage$"),
                         QStringLiteral("windowactivate")});
        X11Session::waitUntil([] { return false; }, 500);
    }
    // Back to the editor, its actions on the strip, for the screenshot.
    session.xdotool(
        {QStringLiteral("search"), QStringLiteral("--classname"), kEditorId, QStringLiteral("windowactivate")});
    X11Session::waitUntil([] { return false; }, 1500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        tessarine::testing::screenshotPath(QStringLiteral("pictures/QuickActionsAfterSwitches")));
    editor.kill();
    other.kill();
    editor.waitForFinished(5000);
    other.waitForFinished(5000);
}

// The moods with one whose picture is a large PNG cut off half way.
void giveAMoodADamagedPicture(Stage& stage)
{
    QFile whole(tessarine::testing::pageScreenshot());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString damaged = stage.path(QStringLiteral(".local/share/Tessarine/MoodIcons/calm.png"));
    writeTestFile(damaged, whole.read(whole.size() / 2));
    QJsonArray moods;
    for (const auto& [name, icon] :
         {std::pair{"Great", "face.smiling"}, std::pair{"Calm", "leaf"}, std::pair{"Tired", "moon.zzz"}}) {
        QJsonObject mood{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                         {QStringLiteral("name"), QString::fromLatin1(name)},
                         {QStringLiteral("icon"), QString::fromLatin1(icon)}};
        if (QByteArrayView(name) == "Calm")
            mood.insert(QStringLiteral("customIconPath"), damaged);
        moods.append(mood);
    }
    stage.preferences.insert(QStringLiteral("tessarine_mood_moods"),
                             QJsonDocument(moods).toJson(QJsonDocument::Compact));
}

// The mood popover opened and closed three times.
void openTheMoodPopoverThreeTimes(Acting& at)
{
    X11Session& session = at.session;
    const QPoint mood = at.items.at(1);
    for (int i = 0; i < 3; ++i) {
        session.xdotool({QStringLiteral("mousemove"), QString::number(mood.x()), QString::number(mood.y()),
                         QStringLiteral("click"), QStringLiteral("1")});
        X11Session::waitUntil([] { return false; }, 1500);
        if (i == 2)
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                tessarine::testing::screenshotPath(QStringLiteral("pictures/MoodPopoverDamagedPicture")));
        session.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        X11Session::waitUntil([] { return false; }, 700);
    }
}

// Three hundred files in Downloads, listed for the GTK drag source.
void downloadThreeHundredFiles(Stage& stage)
{
    QString listing;
    for (int i = 0; i < 300; ++i) {
        const QString path = stage.path(QStringLiteral("Downloads/scan %1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        writeTestFile(path, QByteArray(4096, char('a' + i % 26)));
        listing += path + u'\n';
    }
    writeTestFile(stage.root.path() + QStringLiteral("/files.txt"), listing.toUtf8());
}

// Drags the GTK window's files onto the drop zone, in the small steps a hand makes, and waits for the
// drop to be taken.
void dragTheFilesOntoTheDropZone(Acting& at)
{
    X11Session& session = at.session;
    Stage& stage = at.stage;
    const QList<QPoint>& items = at.items;
    QProcess source;
    source.setProcessEnvironment(stage.environment);
    source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray said;
    QObject::connect(&source, &QProcess::readyReadStandardOutput, [&] { said += source.readAllStandardOutput(); });
    source.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TESSARINE_SOURCE_DIR "/../tests/app/GtkFileDragSource.py"),
                  stage.root.path() + QStringLiteral("/files.txt")});
    const auto line = [&](const QByteArray& word) {
        for (const QByteArray& l : said.split('\n')) {
            if (l.startsWith(word))
                return l;
        }
        return QByteArray();
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return !line("ready").isEmpty(); }, 30000));
    const QList<QByteArray> ready = line("ready").split(' ');
    const QPoint from(ready.value(1).toInt(), ready.value(2).toInt());
    const QPoint to = items.at(2);
    const auto pause = [](int ms) { X11Session::waitUntil([] { return false; }, ms); };
    const auto move = [&](const QPoint& p) {
        session.xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    };
    move(from);
    pause(200);
    session.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= 8; ++i) {
        pause(100);
        move(from + (to - from) * i / 8);
    }
    pause(300);
    move(to + QPoint(2, 0));
    pause(300);
    session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(X11Session::waitUntil([&] { return !line("sent").isEmpty(); }, tessarine::testing::kEventBoundMs))
        << "the drop never asked the GTK window for its files";
    pause(2000);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        tessarine::testing::screenshotPath(QStringLiteral("pictures/DropZoneDrop")));
    source.closeWriteChannel();
    if (!source.waitForFinished(tessarine::testing::kEventBoundMs)) {
        source.kill();
        source.waitForFinished(5000);
    }
}

// The shelf keeps the last fifty dropped, the last one first.
void theLastFiftyAreOnTheShelf(const Stage& stage)
{
    const QVariantMap stored = tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).load();
    const QJsonArray files =
        QJsonDocument::fromJson(stored.value(QStringLiteral("tessarine_dropzone_files")).toByteArray()).array();
    ASSERT_EQ(files.size(), 50);
    EXPECT_TRUE(
        files.first().toObject().value(QStringLiteral("path")).toString().endsWith(QStringLiteral("scan 299.pdf")));
    EXPECT_TRUE(
        files.last().toObject().value(QStringLiteral("path")).toString().endsWith(QStringLiteral("scan 250.pdf")));
}

// The sky of the made photo is red at its top: where the photo is drawn, a good part of the place is
// that red. The stand-in drawn until the photo is decoded (an application's own icon, nothing) is not.
bool showsTheRedSky(const QRect& place)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
    if (shot.isNull())
        return false;
    qsizetype red = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 140 && c.red() > c.green() + 60 && c.red() > c.blue() + 40;
        }
    }
    return red * 20 >= qsizetype(shot.width()) * shot.height();
}

// Takes the program, over the accessibility bus, where `step` says (see outside_input_walk.py), the
// probe measuring from the step's start, and waits for the photo to show where the walk found it.
void walkToThePicture(Acting& at, const QStringList& step, const QString& screenshot)
{
    StepScript walk(QStringList{walkScript(), QString::number(at.pid),
                                tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM))}
                        + step,
                    at.stage.environment);
    const std::optional<QByteArray> ready = walk.nextLine(kStepTimeoutMs);
    ASSERT_TRUE(ready && *ready == "ready") << (ready ? ready->data() : "the walk said nothing") << "\n"
                                            << walk.errors().data();
    at.probe.reset();
    walk.write("go");
    const std::optional<QByteArray> found = walk.nextLine(kStepTimeoutMs);
    ASSERT_TRUE(found && found->startsWith("picture ")) << (found ? found->data() : "the walk said nothing") << "\n"
                                                        << walk.errors().data();
    const QList<QByteArray> box = found->mid(8).split(' ');
    ASSERT_EQ(box.size(), 4) << found->data();
    const QRect place(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    const bool shown = X11Session::waitUntil([&] { return showsTheRedSky(place); });
    QGuiApplication::primaryScreen()->grabWindow(0).save(tessarine::testing::screenshotPath(screenshot));
    EXPECT_TRUE(shown) << "the photo never showed at " << place.x() << "," << place.y() << " " << place.width() << "x"
                       << place.height();
}

// Two applications on the Actions page: the editor with a camera's photo as its own icon, and a viewer
// whose desktop entry's Icon= is a 5000 x 5000 PNG.
void giveTheActionsPageHugePictures(Stage& stage)
{
    joinTheAccessibilityBus(stage);
    const QString photo = tessarine::testing::cameraPhoto();
    const QString icon = hugeIconPng();
    ASSERT_FALSE(photo.isEmpty());
    ASSERT_FALSE(icon.isEmpty());
    writeTestFile(stage.viewerEntry(), "[Desktop Entry]\nType=Application\nName=Icon Viewer\nExec=xmessage viewer\n"
                                       "StartupWMClass=icon-viewer\nIcon="
                                           + QFile::encodeName(icon) + "\n");
    setQuickActionsApps(stage,
                        {quickActionsApp(stage, stage.editorEntry(), QStringLiteral("Photo Editor"), kEditorId, photo),
                         quickActionsApp(stage, stage.viewerEntry(), QStringLiteral("Icon Viewer"),
                                         QStringLiteral("icon-viewer"), std::nullopt)});
}

void openTheActionsPage(Acting& at)
{
    walkToThePicture(at, {QStringLiteral("page"), QStringLiteral("Actions"), QStringLiteral("Photo Editor")},
                     QStringLiteral("pictures/ActionsPageCameraPhotoTile"));
}

// Two applications on the Actions page whose entries name a drawing by theme name in hicolor, where
// every program installs its own: one of 10.9 MB, past what an icon may be, and one of 1.1 MB in the
// red of the made photo's sky, decoded on a worker.
void giveTheActionsPageHeavyThemeIcons(Stage& stage)
{
    joinTheAccessibilityBus(stage);
    const QString icons = stage.path(QStringLiteral(".local/share/icons/hicolor/scalable/apps/"));
    QDir().mkpath(icons);
    ASSERT_FALSE(tessarine::testing::heavySvg(icons + QStringLiteral("heavy-drawing.svg"), 10900 * 1024).isEmpty());
    ASSERT_FALSE(tessarine::testing::heavySvg(icons + QStringLiteral("detailed-drawing.svg"), 1100 * 1024,
                                              QStringLiteral("#d02020"))
                     .isEmpty());
    QJsonArray apps;
    for (const auto& [id, name] :
         {std::pair{"heavy-drawing", "Heavy Drawing"}, std::pair{"detailed-drawing", "Detailed Drawing"}}) {
        const QString entry = stage.path(QStringLiteral(".local/share/applications/%1.desktop").arg(id));
        writeTestFile(entry, "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=xmessage "
                                 + QByteArray(id) + "\nStartupWMClass=" + QByteArray(id) + "\nIcon=" + QByteArray(id)
                                 + "\n");
        apps.append(quickActionsApp(stage, entry, QString::fromLatin1(name), QString::fromLatin1(id), std::nullopt));
    }
    setQuickActionsApps(stage, apps);
}

void openTheActionsPageAtTheDrawing(Acting& at)
{
    walkToThePicture(at, {QStringLiteral("page"), QStringLiteral("Actions"), QStringLiteral("Detailed Drawing")},
                     QStringLiteral("pictures/ActionsPageThemeDrawingTile"));
}

// The feedback form is offered only with a service to send to; nothing is sent here.
void offerTheFeedbackForm(Stage& stage)
{
    joinTheAccessibilityBus(stage);
    stage.environment.insert(QStringLiteral("TESSARINE_FEEDBACK_URL"), QStringLiteral("http://127.0.0.1:9"));
    const QString photo = tessarine::testing::cameraPhoto(95);
    ASSERT_FALSE(photo.isEmpty());
    ASSERT_TRUE(QFile::copy(photo, stage.path(QStringLiteral("Pictures/IMG_4032.jpg"))));
}

void attachTheFinestPhotoToTheFeedbackForm(Acting& at)
{
    walkToThePicture(at, {QStringLiteral("attach"), at.stage.path(QStringLiteral("Pictures/IMG_4032.jpg"))},
                     QStringLiteral("pictures/FeedbackFormAttachedPhoto"));
}

const std::vector<PictureRow>& pictureRows()
{
    static const std::vector<PictureRow> rows = {
        {"quick-actions icon from a 24-megapixel photo, six switches to the program",
         [](Stage& s) {
             const QString photo = tessarine::testing::cameraPhoto();
             ASSERT_FALSE(photo.isEmpty());
             configureEditor(s, photo);
         },
         switchToTheEditorSixTimes},
        {"desktop entry whose Icon= is a 5000 x 5000 PNG, six switches to the program",
         [](Stage& s) {
             const QString icon = hugeIconPng();
             ASSERT_FALSE(icon.isEmpty());
             writeTestFile(s.editorEntry(), "[Desktop Entry]\nType=Application\nName=Photo Editor\nExec=xmessage -name "
                                                + kEditorId.toUtf8() + " editor\nStartupWMClass=" + kEditorId.toUtf8()
                                                + "\nIcon=" + QFile::encodeName(icon) + "\n");
             configureEditor(s, std::nullopt);
         },
         switchToTheEditorSixTimes},
        {"mood whose picture is damaged, popover opened three times", giveAMoodADamagedPicture,
         openTheMoodPopoverThreeTimes},
        {"300 files dragged from a GTK window onto the drop zone", downloadThreeHundredFiles,
         dragTheFilesOntoTheDropZone, theLastFiftyAreOnTheShelf},
        {"Actions page with a 24-megapixel photo and a 5000 x 5000 Icon= as tiles, opened",
         giveTheActionsPageHugePictures, openTheActionsPage},
        {"24-megapixel photo at a camera's finest (28 MB) attached to the feedback form", offerTheFeedbackForm,
         attachTheFinestPhotoToTheFeedbackForm},
        {"Actions page with apps whose 10.9 and 1.1 MB SVG icons come by theme name", giveTheActionsPageHeavyThemeIcons,
         openTheActionsPageAtTheDrawing},
    };
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<PictureRow>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

void PrintTo(const PictureRow& row, std::ostream* out)
{
    *out << row.name;
}

// The program on a stage, started as a user starts it, watched by a probe from its first answer; ended
// by SIGTERM as the session ends it.
class StartedProgram {
public:
    StartedProgram(X11Session& session, Stage& stage)
    {
        m_program.setProcessEnvironment(stage.environment);
        m_program.setWorkingDirectory(stage.home);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_program, &QProcess::readyRead, [this] { m_log += m_program.readAll(); });
        m_program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)));
        if (!m_program.waitForStarted(tessarine::testing::kEventBoundMs))
            return;
        m_probe = std::make_unique<ProgramProbe>(stage.socketPath(), m_program.processId());
        xcb_window_t strip = XCB_NONE;
        X11Session::waitUntil(
            [&] {
                strip = session.clientOfProcess(m_program.processId());
                return strip != XCB_NONE && m_probe->hasAnswered();
            },
            kStartTimeoutMs);
        // Mapped is not yet drawn: on a busy machine the items come a while after the window.
        QRect frame;
        QList<std::pair<int, int>> items;
        m_shown = strip != XCB_NONE
                  && X11Session::waitUntil(
                      [&] {
                          frame = session.geometry(strip).value_or(QRect());
                          items = stripItemSpans(frame);
                          return items.size() == stage.stripIds.size();
                      },
                      kStartTimeoutMs);
        m_itemCount = items.size();
        if (!m_shown)
            return;
        for (const auto& [left, right] : items)
            m_centres.append(QPoint((left + right) / 2, frame.center().y()));
        // The start's own work done: a second in which every answer came quickly.
        for (int second = 0; second < 15; ++second) {
            m_probe->reset();
            X11Session::waitUntil([] { return false; }, 1000);
            const ProgramProbe::Figures settling = m_probe->figures();
            if (settling.answered >= 10 && settling.longestOwnStall < 100ms)
                break;
        }
        m_probe->reset();
    }
    ~StartedProgram() { end(); }
    void end()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        if (!m_program.waitForFinished(kQuitTimeoutMs)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        m_log += m_program.readAll();
    }
    // Whether the strip showed all of its items.
    bool shown() const { return m_shown; }
    qsizetype itemCount() const { return m_itemCount; }
    const QList<QPoint>& centres() const { return m_centres; }
    qint64 pid() const { return m_program.processId(); }
    ProgramProbe& probe() { return *m_probe; }
    std::string logTail() const { return m_log.right(3000).toStdString(); }

private:
    QProcess m_program;
    QByteArray m_log;
    std::unique_ptr<ProgramProbe> m_probe;
    bool m_shown = false;
    qsizetype m_itemCount = 0;
    QList<QPoint> m_centres;
};

// `endKiB`: resident memory when the row is done, what the program keeps of what it was given.
void printFigures(const char* name, const ProgramProbe::Figures& f, qint64 endKiB)
{
    // The line benchmarks/app/hostile-inputs.sh reads; kept stable, new figures added at the end.
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line 0 | "
                "rss-end-kib %lld\n",
                name, static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB), static_cast<long long>(endKiB));
    std::fflush(stdout);
}

class PicturesProgramTest : public ::testing::TestWithParam<PictureRow> {};

TEST_P(PicturesProgramTest, MainThreadKeepsAnsweringWhileThePictureIsShown)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    const PictureRow& row = GetParam();
    Stage stage;
    prepareStage(stage, session->environment());
    row.prepare(stage);
    if (HasFatalFailure())
        return;
    savePreferences(stage);
    if (HasFatalFailure())
        return;

    StartedProgram program(*session, stage);
    if (program.shown()) {
        Acting at{*session, stage, program.centres(), program.pid(), program.probe()};
        row.act(at);
        // A while more, for a decode still under way to show.
        X11Session::waitUntil([] { return false; }, 2000);
    }
    const ProgramProbe::Figures f = program.shown() ? program.probe().figures() : ProgramProbe::Figures{};
    const qint64 endKiB = ProgramProbe::residentKiB(program.pid()).value_or(0);
    program.end();
    printFigures(row.name, f, endKiB);

    ASSERT_TRUE(program.shown()) << "found " << program.itemCount() << " strip items\n" << program.logTail();
    if (HasFatalFailure())
        return;
    EXPECT_LE(f.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(f.unanswered, 0);
    EXPECT_GT(f.answered, 20) << "the probe hardly ran";
    if (row.afterQuit)
        row.afterQuit(stage);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicturesProgramTest, ::testing::ValuesIn(pictureRows()), rowName);

// Runs git in `folder` as the user's shell would, with the stage's home; true when it succeeded.
bool git(const Stage& stage, const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(stage.environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("git"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Sam Example"), QStringLiteral("-c"),
                              QStringLiteral("user.email=sam@example.invalid")}
                      + arguments);
    return process.waitForFinished(tessarine::testing::kEventBoundMs) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// The user's repository one commit ahead of its remote, whose pre-receive hook prints 50 MB (a first
// line, 50 MB of 100-character lines, a last line) and refuses the push, as a server's checker that
// dumps a whole report does.
void stageARemoteWhoseHookPrintsFiftyMegabytes(Stage& stage, const QString& repository)
{
    const QString remote = stage.path(QStringLiteral("remote.git"));
    QDir().mkpath(repository);
    ASSERT_TRUE(
        git(stage, stage.home, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), remote}));
    ASSERT_TRUE(git(stage, repository,
                    {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}));
    writeTestFile(repository + QStringLiteral("/README"), "first\n");
    ASSERT_TRUE(git(stage, repository, {QStringLiteral("add"), QStringLiteral("README")}));
    ASSERT_TRUE(git(stage, repository,
                    {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("First")}));
    ASSERT_TRUE(
        git(stage, repository, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote}));
    ASSERT_TRUE(git(stage, repository,
                    {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
                     QStringLiteral("main")}));
    writeTestFile(repository + QStringLiteral("/README"), "second\n");
    ASSERT_TRUE(git(stage, repository,
                    {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-m"),
                     QStringLiteral("Second")}));
    const QString hook = remote + QStringLiteral("/hooks/pre-receive");
    writeTestFile(hook, "#!/bin/sh\necho 'first line of the hook' >&2\n"
                        "head -c 52428800 /dev/zero | tr '\\0' 'x' | fold -w 100 >&2\n"
                        "echo 'last line of the hook' >&2\nexit 1\n");
    QFile::setPermissions(hook, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OutsideOutputProgramTest, PushWhoseHookPrintsFiftyMegabytesKeepsTheProgramAnsweringAndShowsABoundedPart)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    Stage stage;
    prepareStage(stage, session->environment());
    joinTheAccessibilityBus(stage);
    const QString repository = stage.path(QStringLiteral("project"));
    stageARemoteWhoseHookPrintsFiftyMegabytes(stage, repository);
    if (HasFatalFailure())
        return;
    stage.stripIds = {QStringLiteral("git")};
    stage.preferences.insert(QStringLiteral("git.selectedRepoPath"), repository);
    savePreferences(stage);
    if (HasFatalFailure())
        return;

    StartedProgram program(*session, stage);
    ASSERT_TRUE(program.shown()) << "found " << program.itemCount() << " strip items\n" << program.logTail();
    StepScript walk({walkScript(), QString::number(program.pid()),
                     tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), QStringLiteral("push")},
                    stage.environment);
    const std::optional<QByteArray> ready = walk.nextLine(kStepTimeoutMs);
    ASSERT_TRUE(ready && *ready == "ready") << (ready ? ready->data() : "the walk said nothing") << "\n"
                                            << walk.errors().data() << program.logTail();
    program.probe().reset();
    walk.write("go");
    // What the walk saw: how the push ended, and what the git item's popover shows of git's output.
    QMap<QByteArray, QByteArray> said;
    while (const std::optional<QByteArray> line = walk.nextLine(kStepTimeoutMs)) {
        if (*line == "done")
            break;
        const qsizetype space = line->indexOf(' ');
        said.insert(line->left(space), space < 0 ? QByteArray() : line->mid(space + 1));
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        tessarine::testing::screenshotPath(QStringLiteral("pictures/PushHookFiftyMegabytes")));
    const ProgramProbe::Figures f = program.probe().figures();
    const qint64 endKiB = ProgramProbe::residentKiB(program.pid()).value_or(0);
    program.end();
    printFigures("push to a remote whose hook prints 50 MB", f, endKiB);

    ASSERT_TRUE(said.contains("output")) << said.value("note").data() << "\n"
                                         << walk.errors().data() << program.logTail();
    EXPECT_TRUE(said.value("ended").startsWith("Push failed")) << said.value("ended").data();
    EXPECT_EQ(said.value("first"), "remote: first line of the hook");
    // What is shown is a few screens of the output, the cut marked, not 50 MB laid out in a text box.
    EXPECT_LE(said.value("output").toLongLong(), tessarine::widgets::git::kShownOutputChars + 200);
    EXPECT_EQ(said.value("cut"), "between") << "the cut between the start and the end is marked";
    EXPECT_FALSE(said.value("last").isEmpty());
    EXPECT_NE(said.value("last"), "\u2026") << "the end of what git printed, where it says why, shows";
    EXPECT_LE(f.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(f.unanswered, 0);
    EXPECT_GT(f.answered, 20) << "the probe hardly ran";
    // The output is kept as a bounded start and end where it is read; 50 MB kept whole would grow the
    // program by hundreds of MB.
    EXPECT_LT(f.peakRssKiB - f.rssAtResetKiB, 64 * 1024) << "resident memory grew with the hook's output";
}

} // namespace
