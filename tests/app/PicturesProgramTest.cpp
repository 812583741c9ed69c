// The whole program, started as a user starts it, showing pictures of outside origin at their worst:
// a camera's 24-megapixel photo chosen as a quick-actions application's icon, a desktop entry whose
// Icon= is a 5000 x 5000 PNG, a mood whose picture is a large file cut off half way, each shown where
// the program shows it (the quick-actions item at every switch to the program, the mood popover at
// every opening), and 300 files dragged from a GTK window onto the drop zone. Throughout, the main
// thread keeps answering (a probe on the single-instance socket, every 50 ms): a freeze of the kind
// these caused fails the row.
//
// Each row prints one "hostile-input:" line with its figures; benchmarks/app/hostile-inputs.sh runs
// this program too and shows them beside the other hostile inputs.

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/MadePictures.h"
#include "support/ProgramProbe.h"
#include "support/Screenshots.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>

#include <csignal>
#include <unistd.h>

using tessarine::testing::ProgramProbe;
using tessarine::testing::stripItemSpans;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kQuitTimeoutMs = 15000;

const QStringList kStripIds = {QStringLiteral("quickactions"), QStringLiteral("mood"), QStringLiteral("dropzone")};
const QString kEditorId = QStringLiteral("photo-editor");

// A throw-away home with the quick actions and the mood on the strip.
struct Stage {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    QProcessEnvironment environment;
    QVariantMap preferences;

    QString path(const QString& relative) const { return home + u'/' + relative; }
    QString preferencesPath() const { return path(QStringLiteral(".config/vantorel.Tessarine/preferences.json")); }
    QString runtimeDir() const { return root.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/vantorel.Tessarine/tessarine.socket"); }
    QString editorEntry() const { return path(QStringLiteral(".local/share/applications/") + kEditorId + ".desktop"); }
};

// What a row puts in place before the program starts.
struct PictureRow {
    const char* name;
    std::function<void(Stage&)> prepare;
    // What the user does once the strip shows, the probe watching, given the strip items' centres.
    std::function<void(X11Session&, Stage&, const QList<QPoint>& items)> act;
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
    QJsonArray ids;
    for (const QString& id : kStripIds)
        ids.append(id);
    const QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                        {QStringLiteral("name"), QStringLiteral("Work")},
                                        {QStringLiteral("widgetIds"), ids}}};
    stage.preferences = {
        {QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact)},
        {QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work")},
    };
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

// The editor configured in the quick actions with one action, and `customIcon` as its own icon.
void configureEditor(Stage& stage, const std::optional<QString>& customIcon)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QJsonObject app{
        {QStringLiteral("id"), id},
        {QStringLiteral("appPath"), stage.editorEntry()},
        {QStringLiteral("name"), QStringLiteral("Photo Editor")},
        {QStringLiteral("bundleIdentifier"), kEditorId},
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
        ASSERT_TRUE(QFile::copy(*customIcon, kept));
        app.insert(QStringLiteral("customIconPath"), kept);
    }
    stage.preferences.insert(QStringLiteral("tessarine_quickactions_apps"),
                             QJsonDocument(QJsonArray{app}).toJson(QJsonDocument::Compact));
}

// Six switches between the editor and another program, a second apart, as a user going back and forth.
void switchToTheEditorSixTimes(X11Session& session, Stage& stage, const QList<QPoint>&)
{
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
void openTheMoodPopoverThreeTimes(X11Session& session, Stage&, const QList<QPoint>& items)
{
    const QPoint mood = items.at(1);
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
void dragTheFilesOntoTheDropZone(X11Session& session, Stage& stage, const QList<QPoint>& items)
{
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
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).save(stage.preferences));

    QProcess program;
    program.setProcessEnvironment(stage.environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray log;
    QObject::connect(&program, &QProcess::readyRead, [&] { log += program.readAll(); });
    program.start(QStringLiteral(TESSARINE_PROGRAM));
    ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
    ProgramProbe probe(stage.socketPath(), program.processId());
    xcb_window_t strip = XCB_NONE;
    X11Session::waitUntil(
        [&] {
            strip = session->clientOfProcess(program.processId());
            return strip != XCB_NONE && probe.hasAnswered();
        },
        kStartTimeoutMs);
    // Mapped is not yet drawn: on a busy machine the items come a while after the window.
    QRect frame;
    QList<std::pair<int, int>> items;
    const bool shown = strip != XCB_NONE
                       && X11Session::waitUntil(
                           [&] {
                               frame = session->geometry(strip).value_or(QRect());
                               items = stripItemSpans(frame);
                               return items.size() == kStripIds.size();
                           },
                           kStartTimeoutMs);
    if (shown) {
        // The start's own work done: a second in which every answer came quickly.
        for (int second = 0; second < 15; ++second) {
            probe.reset();
            X11Session::waitUntil([] { return false; }, 1000);
            const ProgramProbe::Figures settling = probe.figures();
            if (settling.answered >= 10 && settling.longestOwnStall < 100ms)
                break;
        }
        probe.reset();
        QList<QPoint> centres;
        for (const auto& [left, right] : items)
            centres.append(QPoint((left + right) / 2, frame.center().y()));
        row.act(*session, stage, centres);
        // A while more, for a decode still under way to show.
        X11Session::waitUntil([] { return false; }, 2000);
    }
    const ProgramProbe::Figures f = probe.figures();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(kQuitTimeoutMs)) {
        program.kill();
        program.waitForFinished(5000);
    }
    log += program.readAll();
    // The line benchmarks/app/hostile-inputs.sh reads; kept stable.
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line 0\n",
                row.name, static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB));
    std::fflush(stdout);

    ASSERT_TRUE(shown) << "found " << items.size() << " strip items\n" << log.right(3000).toStdString();
    if (HasFatalFailure())
        return;
    EXPECT_LE(f.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(f.unanswered, 0);
    EXPECT_GT(f.answered, 20) << "the probe hardly ran";
    if (row.afterQuit)
        row.afterQuit(stage);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicturesProgramTest, ::testing::ValuesIn(pictureRows()), rowName);

} // namespace
