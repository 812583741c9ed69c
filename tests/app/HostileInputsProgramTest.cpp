// The whole program, started as a user starts it, meets what the outside world can send it: odd files
// where its preferences or the user's documents are, servers that drip, stall or flood, a huge
// clipboard, a git that never returns; on the configure window's pages, reached over the accessibility
// bus as a screen reader reaches them, a paste of hundreds of emoji, picks from a large address book, a
// to-do naming a huge picture as markup. Whatever arrives, its main thread never stalls for long (a probe
// on the single-instance socket, every 50 ms) and its memory stays bounded.
//
// The faults this table guards against froze the main thread for ten seconds to minutes. What it
// asserts is what the program guarantees on any machine: no stall of the main thread's own (busy or
// blocked, not waiting for a CPU that other processes hold) near that long. How quickly it answers on
// a quiet machine is a figure, not a guarantee: each row prints one "hostile-input:" line, and
// benchmarks/app/hostile-inputs.sh runs this table and holds those figures to their quiet-machine bound.

#include "platform/bookmarks/Bookmarks.h"
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/StoredRecords.h"
#include "support/LoopbackHttpServer.h"
#include "support/MadeText.h"
#include "support/MadePictures.h"
#include "support/OutsidePrograms.h"
#include "support/ProgramProbe.h"
#include "support/ProgramUnderTest.h"
#include "support/TestFiles.h"
#include "support/Screenshots.h"
#include "support/StepScript.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"
#include "widgets/media/FakeMprisPlayer.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ProgramProbe;
using tessarine::testing::ScriptedResponse;
using tessarine::testing::StepScript;
using tessarine::testing::stripItemSpans;
using tessarine::testing::threeHundredEmoji;
using tessarine::testing::writeTestFile;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

// An answer that takes this long is lost to the user, however busy the machine.
constexpr auto kLongestRoundTrip = 10s;
// About four times what the program holds at rest: a body, a picture or a text from outside that is
// kept whole, or copied a few times on its way, goes past it.
constexpr qint64 kResidentLimitKiB = 256 * 1024;
// The longest log line: a body from outside is quoted by its first few hundred characters at most.
constexpr qsizetype kLongestLogLine = 2048;

// Long enough for a strip item's popover to open and fill, a poll or two to run, a dripping answer
// to be well under way.
constexpr auto kWatchTime = 6s;

// Every row runs the same strip, so figures compare across rows.
const QStringList kStripIds = {QStringLiteral("quickfiles"), QStringLiteral("weather"), QStringLiteral("stocks"),
                               QStringLiteral("clipboard"), QStringLiteral("git")};

const QByteArray kWeatherAnswer = R"({"current":{"temperature_2m":21.5,"weather_code":2}})";
const QByteArray kQuoteAnswer =
    "Symbol,Date,Time,Open,High,Low,Close,Volume\nAAPL.US,2026-01-14,22:00:09,229.10,1,1,231.47,9\n";
const QByteArray kChartAnswer = R"({"chart":{"result":[{"meta":{"regularMarketPrice":231.47}}]}})";

// A throw-away home and the services a row sets up around the program.
struct Stage {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    QProcessEnvironment environment;
    LoopbackHttpServer server;
    QString repository = home + QStringLiteral("/Projects/site");
    // Programs a row runs beside the program (a clipboard owner), ended with the row.
    std::vector<std::unique_ptr<QProcess>> helpers;
    // Services a row offers the program from this process (a music player on the test's bus).
    std::vector<std::unique_ptr<QObject>> services;
    // The program's process, once it runs.
    qint64 programPid = 0;
    // The probe on it: a row whose user first walks somewhere measures from where the hostile part starts.
    ProgramProbe* probe = nullptr;

    ~Stage()
    {
        for (const auto& helper : helpers)
            tessarine::testing::endProgram(*helper);
    }

    QString path(const QString& relative) const { return home + u'/' + relative; }
    QString preferencesPath() const { return path(QStringLiteral(".config/vantorel.Tessarine/preferences.json")); }
    QString documents() const { return path(QStringLiteral("Documents")); }
    QString runtimeDir() const { return root.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/vantorel.Tessarine/tessarine.socket"); }
};

// What a row does to the program after its strip is on screen.
enum class Then { nothing, openFiles, openGit, copyText, copyFile };

struct HostileInput {
    const char* name;
    std::function<void(Stage&)> prepare;
    Then then = Then::nothing;
    // A fault the program still has with this input, said in a sentence: the row is reported as
    // skipped with it while it breaks the bounds, and fails once it no longer does, so the mark goes.
    const char* knownFault = nullptr;
    // What else the row does once the strip shows, after `then`.
    std::function<void(Stage&)> act = {};
};

// --- Fixtures ------------------------------------------------------------------------------------

// A PNG that is valid up to its header, which promises a 60000 x 60000 picture, followed by a hole
// that makes the file `size` bytes long without using the disk.
void writeHugeSparsePng(const QString& path, qint64 size)
{
    QImage seed(1, 1, QImage::Format_RGB32);
    seed.fill(Qt::red);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(seed.save(&buffer, "PNG"));
    }
    // IHDR's width and height follow the 8-byte signature, the chunk length and the chunk type.
    const quint32 side = 60000;
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char((side >> (24 - 8 * i)) & 0xff);
        bytes[20 + i] = char((side >> (24 - 8 * i)) & 0xff);
    }
    writeTestFile(path, bytes, size);
}

void makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

void fillFolder(const QString& folder, int count)
{
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder) + "/download-";
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + QByteArray::number(i) + ".txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// A `git` first on the program's PATH that never answers, as one stuck on a network file system or a
// credential prompt does.
void hangGit(Stage& stage)
{
    const QString bin = stage.path(QStringLiteral("bin"));
    writeTestFile(bin + QStringLiteral("/git"), "#!/bin/sh\nexec sleep 120\n");
    QFile::setPermissions(bin + QStringLiteral("/git"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    stage.environment.insert(QStringLiteral("PATH"), bin + u':' + stage.environment.value(QStringLiteral("PATH")));
}

void writePreferences(Stage& stage)
{
    const auto bookmark = tessarine::platform::Bookmarks::createFromPath(stage.repository);
    ASSERT_TRUE(bookmark.has_value());
    QJsonArray ids;
    for (const QString& id : kStripIds)
        ids.append(id);
    QJsonArray groups{QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-work")},
                                  {QStringLiteral("name"), QStringLiteral("Work")},
                                  {QStringLiteral("widgetIds"), ids}}};
    for (const char* name : {"Focus", "Dev", "Personal", "Play"})
        groups.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-") + QString::fromLatin1(name).toLower()},
                                  {QStringLiteral("name"), QString::fromLatin1(name)},
                                  {QStringLiteral("widgetIds"), QJsonArray()}});
    const QVariantMap values{
        {QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact)},
        {QStringLiteral("focusGroup.activeId"), QStringLiteral("fg-work")},
        {QStringLiteral("tessarine_stocks_tickers"), QVariantList{QStringLiteral("AAPL")}},
        {QStringLiteral("git.watchedFolderBookmarks"),
         QJsonDocument(QJsonArray{QString::fromLatin1(bookmark->toBase64())}).toJson(QJsonDocument::Compact)},
        {QStringLiteral("git.selectedRepoPath"), stage.repository},
    };
    ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).save(values));
}

// Healthy services and a healthy home: what every row starts from before it spoils one part.
void prepareOrdinaryStage(Stage& stage, const QProcessEnvironment& base)
{
    ASSERT_TRUE(stage.root.isValid());
    ASSERT_TRUE(stage.server.isListening());
    for (const char* folder : {".config", ".local/share", ".cache", "Documents", "Downloads", "Desktop"})
        QDir().mkpath(stage.path(QString::fromLatin1(folder)));
    QDir().mkpath(stage.runtimeDir());
    QFile::setPermissions(stage.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeTestFile(stage.documents() + QStringLiteral("/Notes.txt"), "notes\n");
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(0x3a, 0x5f, 0x8a));
    ASSERT_TRUE(picture.save(stage.documents() + QStringLiteral("/Screenshot from 2026-01-15.png")));

    QDir().mkpath(stage.repository);
    QProcess git;
    git.setWorkingDirectory(stage.repository);
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(git.waitForFinished(tessarine::testing::kEventBoundMs) && git.exitCode() == 0);
    writeTestFile(stage.repository + QStringLiteral("/index.html"), "<p>hello</p>\n");

    stage.server.route("GET", "/v1/forecast", ScriptedResponse::json(kWeatherAnswer));
    stage.server.route("GET", "/q/l/", ScriptedResponse::text(kQuoteAnswer));
    stage.server.route("GET", "/v8/finance/chart/AAPL", ScriptedResponse::json(kChartAnswer));
    stage.server.route("GET", "/app-status.json", ScriptedResponse::json(R"({"notices":[]})"));

    stage.environment = base;
    const QString url = stage.server.baseUrl().toString();
    for (const char* service : {"TESSARINE_OPEN_METEO_URL", "TESSARINE_STOOQ_URL", "TESSARINE_CHART_URL",
                                "TESSARINE_COINGECKO_URL", "TESSARINE_MUSIC_SEARCH_URL", "TESSARINE_FX_RATES_URL"})
        stage.environment.insert(QString::fromLatin1(service), url);
    stage.environment.insert(QStringLiteral("TESSARINE_APP_STATUS_URL"), url + QStringLiteral("/app-status.json"));
    stage.environment.insert(QStringLiteral("HOME"), stage.home);
    stage.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), stage.path(QStringLiteral(".config")));
    stage.environment.insert(QStringLiteral("XDG_DATA_HOME"), stage.path(QStringLiteral(".local/share")));
    stage.environment.insert(QStringLiteral("XDG_CACHE_HOME"), stage.path(QStringLiteral(".cache")));
    stage.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), stage.runtimeDir());
    // No desktop session here: the program must not reach for one of the machine's.
    // An address where nothing listens: with none at all, libdbus would start a bus of its own for the
    // display, which outlives the test with what it started (a keyring, a notification server).
    stage.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=/nonexistent/no-session-bus"));
    writePreferences(stage);
}

// The item `id` at the strip's end, after the table's own, and `values` stored beside it.
void addToStrip(Stage& stage, const QString& id, const QVariantMap& values = {})
{
    tessarine::platform::FilePreferencesStorage preferences(stage.preferencesPath());
    QVariantMap stored = preferences.load();
    QJsonArray groups = QJsonDocument::fromJson(stored.value(QStringLiteral("focusGroups")).toByteArray()).array();
    QJsonObject work = groups.at(0).toObject();
    QJsonArray ids = work.value(QStringLiteral("widgetIds")).toArray();
    ids.append(id);
    work.insert(QStringLiteral("widgetIds"), ids);
    groups.replace(0, work);
    stored.insert(QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        stored.insert(value.key(), value.value());
    ASSERT_TRUE(preferences.save(stored));
}

// Clicks the middle of the strip's last item, the one addToStrip put there.
void clickTheLastStripItem(Stage& stage)
{
    X11Session& session = *X11Session::current();
    const xcb_window_t strip = session.clientOfProcess(stage.programPid);
    ASSERT_NE(strip, XCB_NONE);
    const QRect frame = session.geometry(strip).value_or(QRect());
    const QList<std::pair<int, int>> items = stripItemSpans(frame);
    ASSERT_EQ(items.size(), kStripIds.size() + 1);
    session.xdotool({QStringLiteral("mousemove"), QString::number((items.last().first + items.last().second) / 2),
                     QString::number(frame.center().y()), QStringLiteral("click"), QStringLiteral("1")});
}

// --- Outside answers and outside text ---------------------------------------------------------------

// A forecast as the service writes it, with so many quarter hours and hours that the answer is 7.3 MB,
// under the 8 MB the weather accepts.
QByteArray longForecast()
{
    constexpr qsizetype kSize = 7'300'000;
    QByteArray minutes = R"("minutely_15":{"time":[)";
    QByteArray rain = R"(],"precipitation":[)";
    QByteArray hours = R"("hourly":{"time":[)";
    QByteArray codes = R"(],"weather_code":[)";
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (qint64 step = 0; minutes.size() + rain.size() + hours.size() + codes.size() < kSize; ++step) {
        const char* comma = step == 0 ? "" : ",";
        minutes +=
            comma + ('"' + start.addSecs(step * 900).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toLatin1() + '"');
        rain += comma + QByteArray(step % 7 == 0 ? "0.4" : "0.0");
        hours +=
            comma + ('"' + start.addSecs(step * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toLatin1() + '"');
        codes += comma + QByteArray::number(step % 4 == 0 ? 61 : 2);
    }
    return R"({"current":{"temperature_2m":21.5,"weather_code":2},)" + minutes + rain + "]}," + hours + codes + "]}}";
}

// A player on the test's own bus, playing a track whose title is 2 MB, with the music item on the strip.
void playATwoMegabyteTitle(Stage& stage)
{
    auto player = std::make_unique<tessarine::testing::FakeMprisPlayer>(QStringLiteral("vlc"));
    ASSERT_TRUE(player->isRegistered()) << "needs a session bus (run under tests/support/run-dbus)";
    player->playbackStatus = QStringLiteral("Playing");
    player->title = QStringLiteral("la ").repeated(700'000);
    player->artists = {QStringLiteral("The Hostiles")};
    stage.services.push_back(std::move(player));
    stage.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    // The item shows the title beside its controls.
    addToStrip(stage, QStringLiteral("music"), {{QStringLiteral("music.showTitle"), true}});
}

// A task another program wrote with a title of 330 KB that reads like markup, first on the to-dos line.
void storeALongMarkupTask(Stage& stage)
{
    const QString title = QStringLiteral("Fix <table> layout in the report & footer <img src=\"%1\"> ")
                              .arg(stage.path(QStringLiteral("Pictures/never.png")))
                              .repeated(4000)
                              .left(330 * 1024);
    const QJsonArray tasks{QJsonObject{
        {QStringLiteral("id"), tessarine::platform::uuidText(QUuid::createUuid())},
        {QStringLiteral("title"), title},
        {QStringLiteral("isCompleted"), false},
        {QStringLiteral("createdAt"), tessarine::platform::referenceSeconds(QDateTime::currentDateTimeUtc())}}};
    addToStrip(stage, QStringLiteral("todos"),
               {{QStringLiteral("tessarine_todos"), QJsonDocument(tasks).toJson(QJsonDocument::Compact)}});
}

const std::vector<HostileInput>& outsideTextInputs()
{
    static const std::vector<HostileInput> rows = {
        // Held back a few seconds, so it is read while the probe watches rather than during the start.
        {"a weather answer of 7.3 MB",
         [](Stage& s) { s.server.route("GET", "/v1/forecast", ScriptedResponse::json(longForecast()).after(6s)); }},
        {"a music player sending a 2 MB title", playATwoMegabyteTitle},
        {"a to-do of 330 KB reading like markup, ticked on the strip", storeALongMarkupTask, Then::nothing, nullptr,
         clickTheLastStripItem},
    };
    return rows;
}

// --- Pictures from outside ---------------------------------------------------------------------------

// Another program, xclip, takes the clipboard offering the file as `type` only, and keeps it until the
// row ends.
void copyWithXclip(Stage& stage, const QString& file, const QString& type)
{
    auto xclip = std::make_unique<QProcess>();
    xclip->setProcessEnvironment(stage.environment);
    xclip->start(QStringLiteral("xclip"),
                 {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                  QStringLiteral("-t"), type, QStringLiteral("-i"), file});
    xclip->waitForStarted(tessarine::testing::kEventBoundMs);
    stage.helpers.push_back(std::move(xclip));
}

// The desktop overlay on, over a camera photo the user picked as its picture.
void coverTheDesktopWithAPhoto(Stage& stage)
{
    const QString photo = tessarine::testing::cameraPhoto();
    ASSERT_FALSE(photo.isEmpty());
    const QString picked = stage.path(QStringLiteral("Pictures/holiday.jpg"));
    QDir().mkpath(QFileInfo(picked).absolutePath());
    ASSERT_TRUE(QFile::copy(photo, picked));
    const auto bookmark = tessarine::platform::Bookmarks::createFromPath(picked);
    ASSERT_TRUE(bookmark.has_value());
    tessarine::platform::FilePreferencesStorage storage(stage.preferencesPath());
    QVariantMap values = storage.load();
    values.insert(QStringLiteral("tessarine_desktop_clutter_hidden_mirror"), true);
    values.insert(QStringLiteral("tessarine_desktop_clutter_use_custom_wallpaper"), true);
    values.insert(QStringLiteral("tessarine_desktop_clutter_custom_wallpaper_bookmark"), *bookmark);
    ASSERT_TRUE(storage.save(values));
}

// Six switches of virtual desktop, half a second apart, as a user flicking through them.
void switchDesktopsSixTimes(Stage&)
{
    for (int i = 1; i <= 6; ++i) {
        X11Session::current()->xdotool({QStringLiteral("set_desktop"), QString::number(i % 2)});
        X11Session::waitUntil([] { return false; }, 500);
    }
}

const std::vector<HostileInput>& pictureInputs()
{
    static const std::vector<HostileInput> rows = {
        {"a 24-megapixel photo copied as image/jpeg only",
         [](Stage&) { ASSERT_FALSE(tessarine::testing::cameraPhoto().isEmpty()); }, Then::nothing, nullptr,
         [](Stage& s) { copyWithXclip(s, tessarine::testing::cameraPhoto(), QStringLiteral("image/jpeg")); }},
        {"a 19000 x 19000 PNG of one colour (1 MB) copied",
         [](Stage&) { ASSERT_FALSE(tessarine::testing::hugeOneColourPng(19000, 19000).isEmpty()); }, Then::nothing,
         nullptr,
         [](Stage& s) {
             copyWithXclip(s, tessarine::testing::hugeOneColourPng(19000, 19000), QStringLiteral("image/png"));
         }},
        {"a 1920 x 20000 page screenshot copied",
         [](Stage&) { ASSERT_FALSE(tessarine::testing::pageScreenshot().isEmpty()); }, Then::nothing, nullptr,
         [](Stage& s) { copyWithXclip(s, tessarine::testing::pageScreenshot(), QStringLiteral("image/png")); }},
        {"desktop overlay on a 24-megapixel photo, six desktop switches", coverTheDesktopWithAPhoto, Then::nothing,
         nullptr, switchDesktopsSixTimes},
    };
    return rows;
}

// --- The command palette and the files it finds -------------------------------------------------------

// The palette opened as the user's key for it opens it (the running program asked to), and `text`
// typed into it.
void queryThePalette(Stage& stage, const QString& text)
{
    QProcess ask;
    ask.setProcessEnvironment(stage.environment);
    ask.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)),
              {QStringLiteral("--toggle-palette")});
    ASSERT_TRUE(ask.waitForFinished(tessarine::testing::kEventBoundMs));
    X11Session::waitUntil([] { return false; }, 1500);
    ASSERT_TRUE(X11Session::current()->xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}));
}

// Whether the screen shows at least `pixels` pixels of `colour` (within a small tolerance): a picture
// of that one colour drawn somewhere.
bool screenShows(const QColor& colour, qsizetype pixels)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    qsizetype found = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            found += std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12
                     && std::abs(c.blue() - colour.blue()) < 12;
        }
    }
    return found >= pixels;
}

// FIFOs named like documents and pictures in every folder the program reads files from, each of
// which would hold a worker for good if it were opened as the file it is named.
const QStringList kFifoDocuments = {QStringLiteral("Invoice"), QStringLiteral("Contract"), QStringLiteral("Statement")};

void putFifosWhereFilesAre(Stage& stage)
{
    for (const QString& kind : kFifoDocuments) {
        for (int i = 1; i <= 10; ++i)
            makeFifo(stage.documents() + QStringLiteral("/%1 %2.pdf").arg(kind).arg(i));
    }
    for (const char* folder : {"Desktop", "Downloads", "Pictures"}) {
        for (int i = 1; i <= 4; ++i) {
            makeFifo(stage.path(QString::fromLatin1(folder)) + QStringLiteral("/Invoice scan %1.png").arg(i));
            makeFifo(stage.path(QString::fromLatin1(folder)) + QStringLiteral("/Contract draft %1.docx").arg(i));
        }
    }
    // A picture only the palette shows (the files popover lists Documents), asked for after the FIFOs.
    QImage receipt(400, 300, QImage::Format_RGB32);
    receipt.fill(QColor(0x8a, 0x3a, 0x5f));
    ASSERT_TRUE(receipt.save(stage.path(QStringLiteral("Downloads/Receipt photo.png"))));
}

// The files popover lists Documents, then the palette lists the FIFOs, more of them than the program has
// workers, then a picture in Downloads: its thumbnail still arrives, so no worker was left holding a FIFO.
void queryTheFifosThenAPicture(Stage& stage)
{
    // The files popover has shown the Documents folder; it closes before the palette opens.
    X11Session::waitUntil([] { return false; }, 2000);
    X11Session::current()->xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    X11Session::waitUntil([] { return false; }, 1000);
    queryThePalette(stage, kFifoDocuments.first().toLower());
    for (const QString& kind : kFifoDocuments) {
        X11Session::current()->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        X11Session::current()->xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), kind.toLower()});
        X11Session::waitUntil([] { return false; }, 2000);
    }
    X11Session::current()->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    X11Session::current()->xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("receipt photo")});
    // The picture is one colour; its thumbnail in the row is a few hundred pixels of it.
    EXPECT_TRUE(X11Session::waitUntil([] { return screenShows(QColor(0x8a, 0x3a, 0x5f), 300); }))
        << "the picture's thumbnail never came: the workers are held";
}

// Two applications whose entries name a drawing by theme name in hicolor (where every program puts its
// own): one of 10.9 MB, past what an icon may be, and one of 1.1 MB, drawn on a worker.
void installApplicationsWithHeavyThemeIcons(Stage& stage)
{
    const QString apps = stage.path(QStringLiteral(".local/share/icons/hicolor/scalable/apps/"));
    QDir().mkpath(apps);
    ASSERT_FALSE(tessarine::testing::heavySvg(apps + QStringLiteral("heavy-drawing.svg"), 10900 * 1024).isEmpty());
    ASSERT_FALSE(tessarine::testing::heavySvg(apps + QStringLiteral("detailed-drawing.svg"), 1100 * 1024,
                                              QStringLiteral("#d02020"))
                     .isEmpty());
    for (const char* name : {"heavy", "detailed"}) {
        const QByteArray id = QByteArray(name) + "-drawing";
        writeTestFile(stage.path(QStringLiteral(".local/share/applications/") + QString::fromLatin1(id) + ".desktop"),
                      "[Desktop Entry]\nType=Application\nName=" + QByteArray(name).toUpper().left(1)
                          + QByteArray(name).mid(1) + " Drawing\nExec=xmessage " + id + "\nIcon=" + id + "\n");
    }
}

// The palette lists both applications: the 1.1 MB drawing shows once decoded.
void queryTheDrawingApplications(Stage& stage)
{
    queryThePalette(stage, QStringLiteral("drawing"));
    EXPECT_TRUE(X11Session::waitUntil([] { return screenShows(QColor(0xd0, 0x20, 0x20), 300); }))
        << "the application's icon never came";
}

const std::vector<HostileInput>& paletteInputs()
{
    static const std::vector<HostileInput> rows = {
        {"palette lists apps with 10.9 and 1.1 MB SVG theme icons", installApplicationsWithHeavyThemeIcons,
         Then::nothing, nullptr, queryTheDrawingApplications},
        {"FIFOs named like files in 4 folders, four palette queries", putFifosWhereFilesAre, Then::openFiles, nullptr,
         queryTheFifosThenAPicture},
    };
    return rows;
}

// --- Lists the user's data fills -------------------------------------------------------------------

// `count` more focus groups, with focus groups on: every one is a chip on the Focus Groups page.
void storeFocusGroups(Stage& stage, int count)
{
    tessarine::platform::FilePreferencesStorage preferences(stage.preferencesPath());
    QVariantMap values = preferences.load();
    QJsonArray groups = QJsonDocument::fromJson(values.value(QStringLiteral("focusGroups")).toByteArray()).array();
    for (int i = 0; i < count; ++i)
        groups.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("fg-many-%1").arg(i)},
                                  {QStringLiteral("name"), QStringLiteral("Group %1").arg(i)},
                                  {QStringLiteral("widgetIds"), QJsonArray()}});
    values.insert(QStringLiteral("focusGroups"), QJsonDocument(groups).toJson(QJsonDocument::Compact));
    values.insert(QStringLiteral("focusGroups.useFocusGroups"), true);
    ASSERT_TRUE(preferences.save(values));
}

// The configure window opened as a second start of the program opens it, then its Focus Groups page
// through the sidebar's Alt+G.
void openFocusGroupsPage(Stage& stage)
{
    QProcess second;
    second.setProcessEnvironment(stage.environment);
    second.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)));
    second.waitForFinished(tessarine::testing::kEventBoundMs);
    X11Session::current()->xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                    QStringLiteral("Configure Tessarine"), QStringLiteral("windowactivate"),
                                    QStringLiteral("--sync"), QStringLiteral("key"), QStringLiteral("alt+g")});
}

// --- What the user does on the configure window's pages -------------------------------------------

// A row steered over the accessibility bus gives the program the test's session bus, with its
// accessibility on, as a screen reader's user has it.
void joinTheAccessibilityBus(Stage& stage)
{
    const QString bus = X11Session::current()->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_FALSE(bus.isEmpty() || bus.startsWith(QStringLiteral("unix:path=/nonexistent")))
        << "needs a session bus (run under tests/support/run-dbus)";
    stage.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    stage.environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    stage.environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
}

// Runs tests/app/outside_input_walk.py's `step` on the program: the walk takes the program to the place
// first, and the probe measures from the walk's "go" on. Returns what the walk said after it; a walk
// that could not get there fails the row with its note.
QList<QByteArray> walkThePages(Stage& stage, const QStringList& step)
{
    constexpr int kStepBoundMs = 180000;
    StepScript walk(QStringList{QStringLiteral(TESSARINE_SOURCE_DIR "/../tests/app/outside_input_walk.py"),
                                QString::number(stage.programPid),
                                tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM))}
                        + step,
                    stage.environment);
    const std::optional<QByteArray> ready = walk.nextLine(kStepBoundMs);
    if (!ready || *ready != "ready") {
        ADD_FAILURE() << (ready ? ready->data() : "the walk said nothing") << "\n" << walk.errors().data();
        return {};
    }
    stage.probe->reset();
    walk.write("go");
    QList<QByteArray> said;
    while (const std::optional<QByteArray> line = walk.nextLine(kStepBoundMs)) {
        if (*line == "done")
            return said;
        said.append(*line);
    }
    ADD_FAILURE() << "the walk stopped after: " << said.join(" / ").data() << "\n" << walk.errors().data();
    return said;
}

void hideThreeHundredEmoji(Stage& stage)
{
    QGuiApplication::clipboard()->setText(threeHundredEmoji());
    const QList<QByteArray> said =
        walkThePages(stage, {QStringLiteral("hide"), QStringLiteral("Emoji"), QStringLiteral("Emoji to hide")});
    EXPECT_TRUE(said.contains("taken")) << said.join(" / ").data();
    // Every one of them is kept, each once, in the order pasted.
    QStringList hidden;
    X11Session::waitUntil(
        [&] {
            const QVariantMap stored = tessarine::platform::FilePreferencesStorage(stage.preferencesPath()).load();
            // Kept as the text of a JSON array, as the strip's own settings keep their lists.
            const QVariant value = stored.value(QStringLiteral("emoji.hiddenFromWidget"));
            hidden = value.typeId() == QMetaType::QByteArray
                         ? QJsonDocument::fromJson(value.toByteArray()).toVariant().toStringList()
                         : value.toStringList();
            return hidden.size() >= 300;
        },
        tessarine::testing::kEventBoundMs);
    EXPECT_EQ(hidden.size(), 300);
    EXPECT_EQ(hidden.value(0), QString::fromUcs4(U"\U0001F400", 1));
    QGuiApplication::clipboard()->clear();
}

// The address book a phone exports: 2,500 cards with photos, about 24 MB, made once per build folder
// by benchmarks/contacts/make-address-book.py.
QString madeAddressBook()
{
    const QString path = QStringLiteral(TESSARINE_BUILD_DIR "/made-pictures/address-book-2500-photos.vcf");
    if (QFileInfo(path).isFile())
        return path;
    QDir().mkpath(QFileInfo(path).path());
    const QString part = path + QStringLiteral(".%1.part").arg(::getpid());
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TESSARINE_SOURCE_DIR "/../benchmarks/contacts/make-address-book.py"), part});
    if (!maker.waitForFinished(600000) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
        tessarine::testing::endProgram(maker);
        QFile::remove(part);
        return {};
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
    return QFileInfo(path).isFile() ? path : QString();
}

void keepABigAddressBook(Stage& stage)
{
    joinTheAccessibilityBus(stage);
    const QString book = madeAddressBook();
    ASSERT_FALSE(book.isEmpty()) << "the address book could not be made";
    const QString contacts = stage.path(QStringLiteral(".local/share/contacts"));
    QDir().mkpath(contacts);
    ASSERT_TRUE(QFile::copy(book, contacts + QStringLiteral("/phone-export.vcf")));
    addToStrip(stage, QStringLiteral("quicktext"));
}

// Two picks: a card with one number, then one with two, which asks which.
void addTwoFavouritesFromTheBook(Stage& stage)
{
    const QList<QByteArray> said = walkThePages(
        stage, {QStringLiteral("favourites"), QStringLiteral("Person 0042"), QStringLiteral("Person 1377")});
    EXPECT_TRUE(said.contains("favourites 2")) << said.join(" / ").data();
}

// A task another program wrote whose title names, as markup, a 6000 x 6000 picture, with the to-dos
// reading that program's tasks.
void storeATaskNamingAHugePicture(Stage& stage)
{
    joinTheAccessibilityBus(stage);
    const QString picture = tessarine::testing::hugeOneColourPng(6000, 6000);
    ASSERT_FALSE(picture.isEmpty());
    const QByteArray summary = "Check the banner <img src=\"" + QFile::encodeName(picture) + "\"> before Friday";
    writeTestFile(stage.path(QStringLiteral(".local/share/evolution/tasks/system/tasks.ics")),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hostile//Tasks//EN\r\nBEGIN:VTODO\r\n"
                  "UID:banner@example.invalid\r\nDTSTAMP:20260110T090000Z\r\nCREATED:20260110T090000Z\r\nSUMMARY:"
                      + summary + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    addToStrip(stage, QStringLiteral("todos"), {{QStringLiteral("todos.useReminders"), true}});
}

void hoverTheTask(Stage& stage)
{
    const QList<QByteArray> said = walkThePages(stage, {QStringLiteral("hover"), QStringLiteral("Todos")});
    EXPECT_TRUE(said.contains("hovered")) << said.join(" / ").data();
}

const std::vector<HostileInput>& pageInputs()
{
    static const std::vector<HostileInput> rows = {
        {"300 emoji pasted into the Emoji page's field to hide them, Return",
         [](Stage& s) {
             joinTheAccessibilityBus(s);
             addToStrip(s, QStringLiteral("emoji"));
         },
         Then::nothing, nullptr, hideThreeHundredEmoji},
        {"two favourites added from a 24 MB address book of 2,500 cards with photos", keepABigAddressBook,
         Then::nothing, nullptr, addTwoFavouritesFromTheBook},
        {"a to-do title naming a 6000 x 6000 PNG in <img>, hovered on the Todos page", storeATaskNamingAHugePicture,
         Then::nothing, nullptr, hoverTheTask},
    };
    return rows;
}

// --- The table -------------------------------------------------------------------------------------

const std::vector<HostileInput>& hostileInputs()
{
    static const std::vector<HostileInput> rows = {
        {"nothing hostile", [](Stage&) {}},
        // What opening a popover costs by itself, for the rows that open one with hostile files.
        {"ordinary Documents, files popover opened", [](Stage&) {}, Then::openFiles},
        {"preferences file is a FIFO",
         [](Stage& s) {
             QFile::remove(s.preferencesPath());
             makeFifo(s.preferencesPath());
         }},
        {"preferences file links to /dev/zero",
         [](Stage& s) {
             QFile::remove(s.preferencesPath());
             QFile::link(QStringLiteral("/dev/zero"), s.preferencesPath());
         }},
        {"preferences file of 100 MB",
         [](Stage& s) { writeTestFile(s.preferencesPath(), "{\"format\":", 100LL * 1024 * 1024); }},
        {"nine FIFOs named *.png in Documents, files popover opened",
         [](Stage& s) {
             for (int i = 1; i <= 9; ++i)
                 makeFifo(s.documents() + QStringLiteral("/Screenshot %1.png").arg(i));
         },
         Then::openFiles},
        {"a 4 GB sparse .png in Documents, files popover opened",
         [](Stage& s) { writeHugeSparsePng(s.documents() + QStringLiteral("/Huge.png"), 4LL << 30); }, Then::openFiles},
        {"100,000 files in Documents, files popover opened", [](Stage& s) { fillFolder(s.documents(), 100000); },
         Then::openFiles},
        {"weather and quote servers answer a byte at a time",
         [](Stage& s) {
             s.server.route("GET", "/v1/forecast", ScriptedResponse::json(kWeatherAnswer).dripped(200ms));
             s.server.route("GET", "/q/l/", ScriptedResponse::text(kQuoteAnswer).dripped(200ms));
             s.server.route("GET", "/v8/finance/chart/AAPL", ScriptedResponse::json(kChartAnswer).dripped(200ms));
         }},
        {"50 MB error bodies from weather, quotes and status",
         [](Stage& s) {
             for (const QByteArray& path : {QByteArray("/v1/forecast"), QByteArray("/q/l/"),
                                            QByteArray("/v8/finance/chart/AAPL"), QByteArray("/app-status.json")})
                 s.server.route("GET", path, ScriptedResponse::text({}, 500).withGeneratedBody(50LL << 20, 'e'));
         }},
        {"200 KB HTML error pages",
         [](Stage& s) {
             const QByteArray page = "<!DOCTYPE html><html><body>" + QByteArray(200 * 1024, 'h') + "</body></html>";
             for (const QByteArray& path : {QByteArray("/v1/forecast"), QByteArray("/q/l/"),
                                            QByteArray("/v8/finance/chart/AAPL"), QByteArray("/app-status.json")})
                 s.server.route("GET", path,
                                ScriptedResponse::text(page, 503).header("Content-Type", "text/html; charset=utf-8"));
         }},
        {"quote of 1e308 and a temperature of 1e308",
         [](Stage& s) {
             s.server.route("GET", "/v1/forecast",
                            ScriptedResponse::json(R"({"current":{"temperature_2m":1e308,"weather_code":2}})"));
             s.server.route("GET", "/q/l/",
                            ScriptedResponse::text("Symbol,Date,Time,Open,High,Low,Close,Volume\n"
                                                   "AAPL.US,2026-01-14,22:00:09,1e308,1,1,1e308,9\n"));
         }},
        {"git hangs, git popover opened", hangGit, Then::openGit},
        {"a 50 MB text copied", [](Stage&) {}, Then::copyText},
        {"a 4 GB sparse .png copied as a file",
         [](Stage& s) { writeHugeSparsePng(s.documents() + QStringLiteral("/Copied.png"), 4LL << 30); },
         Then::copyFile},
        // What opening the window and the page costs by itself, for the row with thousands of groups.
        {"five focus groups, configure window and its Focus Groups page opened",
         [](Stage& s) { storeFocusGroups(s, 0); }, Then::nothing, nullptr, openFocusGroupsPage},
        {"3,000 focus groups, configure window and its Focus Groups page opened",
         [](Stage& s) { storeFocusGroups(s, 3000); }, Then::nothing, nullptr, openFocusGroupsPage},
    };
    return rows;
}

// --- Running one row -------------------------------------------------------------------------------

// "a 50 MB text copied" -> "A50MBTextCopied": a test name and a file name.
QString rowFileName(const char* name)
{
    QString result;
    bool upper = true;
    for (const char* c = name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            result += QLatin1Char(upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return result;
}

// The CPU time the program's main thread has used so far (its task's user and system time), in ms;
// -1 when it cannot be read.
qint64 mainThreadCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name in parentheses, which may hold spaces: utime and stime are the
    // 14th and 15th of the whole line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

struct RowResult {
    bool stripShown = false;
    // The main thread's CPU time from the start of the row's watch to its end.
    qint64 mainThreadCpuMs = -1;
    ProgramProbe::Figures figures;
    qsizetype longestLogLine = 0;
    QByteArray logTail;
    QString problem;
};

RowResult runRow(X11Session& session, const HostileInput& row)
{
    RowResult result;
    Stage stage;
    prepareOrdinaryStage(stage, session.environment());
    row.prepare(stage);
    if (::testing::Test::HasFatalFailure())
        return result;

    QProcess program;
    program.setProcessEnvironment(stage.environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray log;
    QObject::connect(&program, &QProcess::readyRead, [&] { log += program.readAll(); });
    program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)));
    if (!program.waitForStarted(tessarine::testing::kEventBoundMs)) {
        result.problem = QStringLiteral("the program did not start");
        return result;
    }
    ProgramProbe probe(stage.socketPath(), program.processId());
    stage.programPid = program.processId();
    stage.probe = &probe;

    xcb_window_t strip = XCB_NONE;
    X11Session::waitUntil([&] {
        strip = session.clientOfProcess(program.processId());
        return strip != XCB_NONE && probe.hasAnswered();
    });
    result.stripShown = strip != XCB_NONE;
    if (result.stripShown) {
        // Measuring starts once the start's own work is done (a fresh home's font and icon caches, the
        // first fetches): a second in which every answer came quickly.
        for (int second = 0; second < 15; ++second) {
            probe.reset();
            X11Session::waitUntil([] { return false; }, 1000); // one second of watching
            const ProgramProbe::Figures settling = probe.figures();
            if (settling.answered >= 10 && settling.longestOwnStall < 100ms)
                break;
        }
        probe.reset();
        const qint64 cpuAtStart = mainThreadCpuMs(program.processId());
        const QRect frame = session.geometry(strip).value_or(QRect());
        const QList<std::pair<int, int>> items = stripItemSpans(frame);
        // `offset` from the item's left end: the Documents button of the files item, the repository
        // and branch button of the git item.
        auto click = [&](const QString& id, int offset) {
            const qsizetype index = kStripIds.indexOf(id);
            if (items.size() != kStripIds.size()) {
                result.problem = QStringLiteral("found %1 strip items, not %2").arg(items.size()).arg(kStripIds.size());
                return;
            }
            session.xdotool({QStringLiteral("mousemove"), QString::number(items[index].first + offset),
                             QString::number(frame.center().y()), QStringLiteral("click"), QStringLiteral("1")});
        };
        switch (row.then) {
        case Then::nothing:
            break;
        case Then::openFiles:
            click(QStringLiteral("quickfiles"), 16);
            break;
        case Then::openGit:
            click(QStringLiteral("git"), 30);
            break;
        case Then::copyText:
            QGuiApplication::clipboard()->setText(QString(50 * 1024 * 1024, u'c'));
            break;
        case Then::copyFile: {
            auto* data = new QMimeData;
            const QUrl url = QUrl::fromLocalFile(stage.documents() + QStringLiteral("/Copied.png"));
            data->setUrls({url});
            data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
            QGuiApplication::clipboard()->setMimeData(data);
            break;
        }
        }
        if (row.act)
            row.act(stage);
        // A watch of fixed length, not a wait for something: the probe looks for stalls all along, and
        // the test's own loop keeps serving the clipboard and the loopback server meanwhile.
        X11Session::waitUntil([] { return false; }, int(std::chrono::milliseconds(kWatchTime).count()));
        result.figures = probe.figures();
        if (const qint64 cpuAtEnd = mainThreadCpuMs(program.processId()); cpuAtStart >= 0 && cpuAtEnd >= 0)
            result.mainThreadCpuMs = cpuAtEnd - cpuAtStart;
        // The screen as the row leaves it (an open popover, the widgets' states), for a person to look at.
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            tessarine::testing::screenshotPath(QStringLiteral("hostile-inputs/") + rowFileName(row.name)));
    } else {
        result.figures = probe.figures();
    }
    if (row.then == Then::copyText || row.then == Then::copyFile)
        QGuiApplication::clipboard()->clear();

    // The program gives itself 3 s to leave after SIGTERM, by its own clock; past that the time is
    // reaping it on a busy machine.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(tessarine::testing::kEventBoundMs)) {
        if (result.problem.isEmpty())
            result.problem = QStringLiteral("SIGTERM did not end the program");
        tessarine::testing::endProgram(program);
    }
    log += program.readAll();
    for (const QByteArray& line : log.split('\n'))
        result.longestLogLine = std::max(result.longestLogLine, line.size());
    result.logTail = log.right(4000);
    return result;
}

void PrintTo(const HostileInput& row, std::ostream* out)
{
    *out << row.name;
}

class HostileInputsProgramTest : public ::testing::TestWithParam<HostileInput> {};

TEST_P(HostileInputsProgramTest, MainThreadKeepsAnsweringAndMemoryStaysBounded)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    const HostileInput& row = GetParam();
    const RowResult result = runRow(*session, row);
    if (HasFatalFailure())
        return;
    const ProgramProbe::Figures& f = result.figures;
    // One line per row for the benchmark script; kept stable.
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line %lld | "
                "main-cpu-ms %lld\n",
                row.name, static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB), static_cast<long long>(result.longestLogLine),
                static_cast<long long>(result.mainThreadCpuMs));
    std::fflush(stdout);

    ASSERT_TRUE(result.stripShown) << "no strip within " << tessarine::testing::kEventBoundMs << " ms\n"
                                   << result.logTail.toStdString();
    const bool withinBounds = f.longestOwnStall <= ProgramProbe::kFreezeBound && f.longestRoundTrip <= kLongestRoundTrip
                              && f.unanswered == 0 && f.highWaterRssKiB <= kResidentLimitKiB
                              && result.longestLogLine <= kLongestLogLine;
    if (row.knownFault) {
        ASSERT_FALSE(withinBounds) << "the known fault is gone; drop its mark from the row: " << row.knownFault;
        GTEST_SKIP() << "known fault (longest stall " << f.longestOwnStall.count() << " ms): " << row.knownFault;
    }
    EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
    EXPECT_LE(f.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_LE(f.longestRoundTrip, kLongestRoundTrip) << "an answer took " << f.longestRoundTrip.count() << " ms";
    EXPECT_EQ(f.unanswered, 0);
    EXPECT_GT(f.answered, 20) << "the probe hardly ran";
    EXPECT_LE(f.highWaterRssKiB, kResidentLimitKiB);
    EXPECT_LE(result.longestLogLine, kLongestLogLine) << "a log line quotes too much of what arrived";
}

std::string rowTestName(const ::testing::TestParamInfo<HostileInput>& info)
{
    return rowFileName(info.param.name).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputsProgramTest, ::testing::ValuesIn(hostileInputs()), rowTestName);
INSTANTIATE_TEST_SUITE_P(Pictures, HostileInputsProgramTest, ::testing::ValuesIn(pictureInputs()), rowTestName);
INSTANTIATE_TEST_SUITE_P(Palette, HostileInputsProgramTest, ::testing::ValuesIn(paletteInputs()), rowTestName);
INSTANTIATE_TEST_SUITE_P(OutsideText, HostileInputsProgramTest, ::testing::ValuesIn(outsideTextInputs()), rowTestName);
INSTANTIATE_TEST_SUITE_P(Pages, HostileInputsProgramTest, ::testing::ValuesIn(pageInputs()), rowTestName);

} // namespace

// --- What the user stored -------------------------------------------------------------------------
// Stored files that once ended the program at every start, or lost every setting without a word: the
// program starts, stays within the same bounds, and says once, naming the file, what it left out.

namespace {

struct StoredInput {
    HostileInput row;
    // What the program's log says about the file, once.
    const char* says;
};

void writeNestedCalendar(Stage& stage)
{
    constexpr int kLevels = 400'000;
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hostile//Nested//EN\r\n";
    text.reserve(kLevels * 26 + 128);
    for (int level = 0; level < kLevels; ++level)
        text += "BEGIN:VEVENT\r\n";
    for (int level = 0; level < kLevels; ++level)
        text += "END:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    writeTestFile(stage.path(QStringLiteral(".local/share/evolution/calendar/system/calendar.ics")), text);
    // The calendar's item on the strip, so the start reads the calendars.
    addToStrip(stage, QStringLiteral("calendar"));
}

const std::vector<StoredInput>& storedInputs()
{
    static const std::vector<StoredInput> rows = {
        {{"calendar file nested 400,000 levels deep", writeNestedCalendar}, "calendar.ics - its components nest"},
        {{"damaged preferences file",
          [](Stage& s) {
              writeTestFile(s.preferencesPath(),
                            R"({"format": "vantorel.Tessarine.preferences", "version": 1, "values": {"focusGr)");
          }},
         "it was kept as"},
    };
    return rows;
}

void PrintTo(const StoredInput& input, std::ostream* out)
{
    *out << input.row.name;
}

class StoredInputsProgramTest : public ::testing::TestWithParam<StoredInput> {};

TEST_P(StoredInputsProgramTest, StartsAndSaysOnceWhatItLeftOut)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    const StoredInput& input = GetParam();
    const RowResult result = runRow(*session, input.row);
    if (HasFatalFailure())
        return;
    const ProgramProbe::Figures& f = result.figures;
    const qsizetype said = result.logTail.count(input.says);
    // The same line as the table's, for the benchmark script, and what the program said.
    std::printf("hostile-input: %s | longest-stall-ms %lld | own-stall-ms %lld | answered %d | unanswered %d | "
                "rss-start-kib %lld | rss-peak-kib %lld | rss-high-water-kib %lld | longest-log-line %lld\n",
                input.row.name, static_cast<long long>(f.longestRoundTrip.count()),
                static_cast<long long>(f.longestOwnStall.count()), f.answered, f.unanswered,
                static_cast<long long>(f.rssAtResetKiB), static_cast<long long>(f.peakRssKiB),
                static_cast<long long>(f.highWaterRssKiB), static_cast<long long>(result.longestLogLine));
    std::printf("hostile-input-says: %s | %s | %lld times\n", input.row.name, input.says, static_cast<long long>(said));
    std::fflush(stdout);

    ASSERT_TRUE(result.stripShown) << "no strip within " << tessarine::testing::kEventBoundMs << " ms\n"
                                   << result.logTail.toStdString();
    EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
    EXPECT_EQ(said, 1) << "the log should say \"" << input.says << "\" once:\n" << result.logTail.toStdString();
    EXPECT_LE(f.longestOwnStall, ProgramProbe::kFreezeBound) << "the main thread stopped answering";
    EXPECT_EQ(f.unanswered, 0);
    EXPECT_LE(f.highWaterRssKiB, kResidentLimitKiB);
}

std::string storedRowTestName(const ::testing::TestParamInfo<StoredInput>& info)
{
    return rowFileName(info.param.row.name).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredInputsProgramTest, ::testing::ValuesIn(storedInputs()), storedRowTestName);

} // namespace
