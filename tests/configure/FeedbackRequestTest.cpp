/*
 * Checks the beta feedback form from its helper functions up to real HTTP requests. The first
 * tests call the helpers directly and compare exact results. The fixture tests build a model on
 * shared preferences, clock and HTTP client, point it at a loopback server, and look at what
 * arrived, the error shown and the stored send date. That date starts the cooldown, so a further
 * send goes through once the clock has moved far enough or the key is removed. attachFile() works
 * in the background, so tests wait for isAttaching() to turn false before looking at the result.
 */
#include "configure/BetaFeedback.h"

#include "ConfigureFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/MadePictures.h"
#include "support/TempHome.h"
#include "strip/ImageHelpers.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

namespace tessarine::configure {
namespace {

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;
using testing::ConfigureTest;

const QString kUuid = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD");
// The boundary is a fixed prefix followed by the UUID that options() hands to the model, so the
// whole request body can be predicted and compared byte for byte.
const QByteArray kBoundary = "----TessarineFeedback-0A1B2C3D-0000-4000-8000-00000000ABCD";

TEST(FeedbackBody, TextPartsOnlyMatchByteForByte)
{
    // The line break inside the message must come through as a bare LF, while the lines of the
    // multipart framing end in CRLF.
    const QByteArray body =
        buildMultipartBody("XB", {{"productId", "Tessarine"}, {"message", "Hello\nthere"}}, std::nullopt);
    EXPECT_EQ(body, QByteArray("--XB\r\n"
                               "Content-Disposition: form-data; name=\"productId\"\r\n\r\n"
                               "Tessarine\r\n"
                               "--XB\r\n"
                               "Content-Disposition: form-data; name=\"message\"\r\n\r\n"
                               "Hello\nthere\r\n"
                               "--XB--\r\n"));
}

TEST(FeedbackBody, FileNameCannotBreakOutOfItsHeader)
{
    // A quote would end the quoted filename and a CR LF would start a new line, making X-Evil a
    // header of its own. Written as %22, %0D and %0A they stay inside the name.
    const FeedbackScreenshot shot{QByteArray("\x89PNG", 4), "image/png", "a\"b\r\nX-Evil: 1.png"};
    const QByteArray body = buildMultipartBody("XB", {}, shot);
    EXPECT_EQ(body, QByteArray(
                        "--XB\r\n"
                        "Content-Disposition: form-data; name=\"screenshot\"; filename=\"a%22b%0D%0AX-Evil: 1.png\"\r\n"
                        "Content-Type: image/png\r\n\r\n"
                        "\x89PNG\r\n"
                        "--XB--\r\n"));
    EXPECT_EQ(escapeMultipartFileName("plain name.png"), QByteArray("plain name.png"));
}

TEST(FeedbackRules, WordsCooldownUrlAndSystem)
{
    // Words are runs of text between whitespace, so blank text counts as 0 and a double space adds
    // no empty word. The last case separates with a Unicode line separator and a no-break space,
    // which a split on ASCII whitespace would miss and count as 1 word.
    const struct {
        QString text;
        int words;
    } counts[] = {{"", 0}, {" \n\t ", 0}, {"one  two\nthree", 3}, {QString::fromUtf16(u"a\u2028b\u00a0c"), 3}};
    for (const auto& c : counts)
        EXPECT_EQ(feedbackWordCount(c.text), c.words) << c.text.toStdString();

    // Part seconds round up: 61.2 becomes 62 and reads 1:02, and 0.01 still reads 0:01, so the
    // clock does not show 0:00 while time is left.
    EXPECT_EQ(cooldownClock(61.2), "1:02");
    EXPECT_EQ(cooldownClock(80), "1:20");
    EXPECT_EQ(cooldownClock(0.01), "0:01");

    // One slash joins base and path whatever either side brings, doubled slashes in the path
    // collapse, a trailing one goes, and the base's own path (/base) is kept.
    EXPECT_EQ(feedbackURL("https://host.example", "/api//feedback/beta/"),
              QUrl("https://host.example/api/feedback/beta"));
    EXPECT_EQ(feedbackURL("https://host.example/base/", "api/feedback/beta"),
              QUrl("https://host.example/base/api/feedback/beta"));
    EXPECT_FALSE(feedbackURL("", "api/feedback/beta")) << "no web host configured";
    EXPECT_FALSE(feedbackURL("not a url", "api"));

    EXPECT_EQ(operatingSystemText("6.1.0-13-amd64"), "Linux 6.1.0");
    EXPECT_EQ(operatingSystemText("5.10"), "Linux 5.10.0");
}

class FeedbackSendTest : public ConfigureTest {
protected:
    BetaFeedbackModel::Options options(const QString& base)
    {
        BetaFeedbackModel::Options o;
        // base is captured by value because the function is called after options() has returned,
        // when the caller's temporary string may be gone.
        o.baseAddress = [base] { return base; };
        o.feedbackPath = [] { return QStringLiteral("api/feedback/beta"); };
        o.appVersion = QStringLiteral("1.2.3");
        o.operatingSystem = QStringLiteral("Linux 6.1.0");
        o.makeUuid = [] { return kUuid; };
        return o;
    }

    // Sends and waits for the outcome.
    void send(BetaFeedbackModel& model)
    {
        // The spy must exist before the call, since a refused send may finish inside
        // sendFeedback() itself. wait() looks for a further signal, so it is entered only when
        // none has come yet; otherwise it would run into the time limit.
        QSignalSpy finished(&model, &BetaFeedbackModel::sendFinished);
        model.sendFeedback();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
        }
    }

    LoopbackHttpServer server;
    tessarine::testing::TempHome home;
};

TEST_F(FeedbackSendTest, SuccessSendsTheExactBodyStoresTheDateAndCloses)
{
    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("ok", 201));
    BetaFeedbackModel model(*defaults, clock, http, options(server.baseUrl().toString()));
    // The message is trimmed before it is sent, giving "Great app", while the email goes out as
    // typed, even a single space.
    model.feedbackText = "  Great app \n";
    model.feedbackType = BetaFeedbackType::idea;
    model.email = " ";
    QSignalSpy dismissed(&model, &BetaFeedbackModel::dismissRequested);
    send(model);

    ASSERT_EQ(server.requestCount(), 1);
    const auto& request = server.lastRequest();
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + kBoundary);
    EXPECT_EQ(request.header("Content-Length").toLongLong(), request.body.size());
    auto part = [](const char* name, const char* value) {
        return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    const QByteArray expected = part("productId", "Tessarine") + part("message", "Great app") + part("category", "idea")
                                + part("machineId", kUuid.toUtf8().constData()) + part("userEmail", " ")
                                + part("appVersion", "1.2.3") + part("metadata", "{\"os\":\"Linux 6.1.0\"}") + "--"
                                + kBoundary + "--\r\n";
    EXPECT_EQ(request.body, expected);

    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(model.sendError());
    EXPECT_FALSE(model.isSending());
    EXPECT_EQ(defaults->date(BetaFeedbackModel::kLastSuccessfulSendKey), clock.now());
    EXPECT_EQ(defaults->string(BetaFeedbackModel::kInstallationIdKey), kUuid) << "kept for the installation";

    // The cooldown now blocks a second send, with the remaining time in the message.
    clock.advanceSeconds(118.8);
    // New text is set so that the cooldown alone can be what blocks the send. The clock stands
    // 118.8 seconds after the first one; with a cooldown of 180 seconds 61.2 are left, shown as
    // 1:02.
    model.feedbackText = "again";
    EXPECT_FALSE(model.canSend());
    // A refused send still emits sendFinished and leaves its reason in sendError, but the request
    // count stays at 1.
    send(model);
    EXPECT_EQ(model.sendError(), "Please wait 1:02 before sending again.");
    EXPECT_EQ(server.requestCount(), 1);
    clock.advanceSeconds(62);
    EXPECT_TRUE(model.canSend());
}

TEST_F(FeedbackSendTest, ScreenshotPartCarriesTheEscapedNameAndPngBytes)
{
    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("", 200));
    BetaFeedbackModel model(*defaults, clock, http, options(server.baseUrl().toString()));
    model.feedbackText = "see picture";
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString name = QStringLiteral("shot \"1\"\n.jpg");
    model.attachment = FeedbackAttachment{name, {}, encodeScreenshot(image, name)};
    send(model);

    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray body = server.lastRequest().body;
    // The name keeps its .jpg ending while the type says image/png, because the picture is encoded
    // as PNG whatever it was called.
    const QByteArray header =
        "Content-Disposition: form-data; name=\"screenshot\"; filename=\"shot %221%22%0A.jpg\"\r\n"
        "Content-Type: image/png\r\n\r\n";
    const qsizetype at = body.indexOf(header);
    ASSERT_GE(at, 0) << body.left(600).toStdString();
    const QByteArray png = encodeScreenshot(image, std::nullopt)->data;
    EXPECT_EQ(body.mid(at + header.size(), png.size()), png);
    EXPECT_TRUE(body.endsWith("\r\n--" + kBoundary + "--\r\n"));
    EXPECT_EQ(body.count("name=\"machineId\""), 1);
}

TEST_F(FeedbackSendTest, OversizedScreenshotIsLeftOutAndSaidSo)
{
    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("", 500));
    auto o = options(server.baseUrl().toString());
    // No PNG fits in 10 bytes, as its signature alone takes 8, so the picture is over the limit
    // however well it compresses.
    o.maxScreenshotBytes = 10;
    BetaFeedbackModel model(*defaults, clock, http, o);
    model.feedbackText = "big";
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = home.file("big.png");
    ASSERT_TRUE(image.save(path));
    model.attachFile(path);
    EXPECT_FALSE(model.canSend()) << "a send waits for the picture being read";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 30000));
    ASSERT_TRUE(model.attachment.has_value());
    EXPECT_FALSE(model.attachment->screenshot.has_value()) << "past the limit once encoded";
    send(model);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.lastRequest().body.contains("name=\"screenshot\""));
    EXPECT_EQ(model.sendError(), "Failed to send (HTTP 500)") << "the failure replaces the size note";
}

// A camera's 24-megapixel photo attached: read, decoded and encoded on a worker while the form stays
// usable; the form keeps a thumbnail and what it would send, not the photo's pixels.
TEST_F(FeedbackSendTest, ACameraPhotoIsReadAndEncodedAwayFromTheForm)
{
    const QString photo = tessarine::testing::cameraPhoto();
    ASSERT_FALSE(photo.isEmpty());
    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("", 200));
    BetaFeedbackModel model(*defaults, clock, http, options(server.baseUrl().toString()));
    model.feedbackText = "my holiday";
    QSignalSpy changed(&model, &BetaFeedbackModel::changed);
    model.attachFile(photo);
    // attachFile() must return with the read still pending: the form reports it as under way,
    // holds no attachment, and refuses to send until it ends.
    EXPECT_TRUE(model.isAttaching());
    EXPECT_FALSE(model.attachment.has_value()) << "nothing is read on the form's thread";
    EXPECT_FALSE(model.canSend());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 120000));
    ASSERT_TRUE(model.attachment.has_value());
    EXPECT_EQ(model.attachment->fileName, QStringLiteral("camera-photo-6000x4000-grain.jpg"));
    EXPECT_EQ(model.attachment->thumbnail.size(), QSize(90, 60));
    EXPECT_FALSE(model.attachment->screenshot.has_value()) << "a photo with a sensor's grain is over 5 MB as PNG";
    EXPECT_TRUE(model.canSend());

    send(model);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.lastRequest().body.contains("name=\"screenshot\""));
    // The send succeeded, yet the size note remains in sendError because no failure came to
    // replace it.
    EXPECT_EQ(model.sendError(), "Screenshot exceeds 5 MB limit and was not attached");

    // A picture picked while another is read wins, whichever ends first; a removal drops both.
    const QString small = home.file("small.png");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(small));
    model.attachFile(photo);
    // This call takes over while the photo is still pending. The photo's late result must be
    // dropped, or it would overwrite small.png.
    model.attachFile(small);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 120000));
    ASSERT_TRUE(model.attachment.has_value());
    EXPECT_EQ(model.attachment->fileName, QStringLiteral("small.png"));
    ASSERT_TRUE(model.attachment->screenshot.has_value());
    EXPECT_EQ(model.attachment->screenshot->mediaType, QStringLiteral("image/png"));
    model.attachFile(photo);
    // Removal during a read has to discard the pending result as well; otherwise the photo would
    // appear in the form after the user took it out.
    model.removeAttachment();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 120000));
    EXPECT_FALSE(model.attachment.has_value());
}

// A camera-size photo attached is decoded only at the thumbnail's size; what is sent is encoded from
// the file a band at a time, turned as the camera said, and a photo whose encoding passes the limit is
// stopped there. Neither holds the photo's 24 million pixels at once.
TEST_F(FeedbackSendTest, ACameraPhotoIsDecodedAtTheThumbnailsSizeAndSentFromBands)
{
    // A photo that stays small as PNG (one colour, a yellow patch at its stored top-left corner), from a
    // camera held on its side: its EXIF block says to turn it a quarter clockwise.
    QImage flat(6000, 4000, QImage::Format_RGB32);
    flat.fill(QColor(40, 90, 160));
    // The patch covers 600 columns by 400 rows of the stored picture. Format_RGB32 holds one QRgb
    // per pixel, which lets each row be filled as an array of them.
    for (int y = 0; y < 400; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(flat.scanLine(y)), 600, qRgb(250, 230, 20));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(flat.save(&buffer, "JPEG", 90));
    flat = QImage();
    // The length of 36 is passed because the block contains zero bytes, where a plain string
    // conversion would stop.
    const QByteArray exif("\xff\xe1\0\x22"
                          "Exif\0\0"
                          "MM\0\x2a\0\0\0\x08"
                          "\0\x01"
                          "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                          "\0\0\0\0",
                          36);
    const QString turned = home.file("sideways.jpg");
    QFile file(turned);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A JPEG opens with a two-byte start marker, and the EXIF block goes right after it, ahead of
    // the rest of the encoded picture.
    file.write(jpeg.left(2) + exif + jpeg.mid(2));
    file.close();
    const QString finest = tessarine::testing::cameraPhoto(95);
    ASSERT_FALSE(finest.isEmpty());

    struct Case {
        const char* name;
        QString path;
        QSize thumbnail;
        // Invalid: past the limit, left out.
        QSize sent;
    };
    const Case cases[] = {
        {"a 28 MB photo at a camera's finest, upright", finest, QSize(90, 60), QSize()},
        {"a photo held sideways that is small as PNG", turned, QSize(40, 60), QSize(4000, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/api/feedback/beta", ScriptedResponse::text("", 200));
        // The cases share the preferences and the clock stands still, so a send date left by one
        // case would put the next in cooldown.
        defaults->remove(BetaFeedbackModel::kLastSuccessfulSendKey);
        BetaFeedbackModel model(*defaults, clock, http, options(server.baseUrl().toString()));
        model.feedbackText = "my holiday";
        // Clears the largest size recorded so far, so that the check below measures this
        // attachment alone.
        strip::resetLargestDecodeHeld();
        model.attachFile(c.path);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 120000));
        ASSERT_TRUE(model.attachment.has_value());
        EXPECT_EQ(model.attachment->thumbnail.size(), c.thumbnail);
        // The thumbnail is decoded at an eighth of the photo's size or less; a band of what is sent is
        // one row of an upright photo, or a strip of columns of a turned one.
        EXPECT_LE(strip::largestDecodeHeld(), strip::kBandPixels + 32 * 6000)
            << "never the photo's 24 million pixels at once";

        const int before = server.requestCount();
        send(model);
        ASSERT_EQ(server.requestCount(), before + 1);
        const QByteArray body = server.lastRequest().body;
        if (!c.sent.isValid()) {
            EXPECT_FALSE(model.attachment->screenshot.has_value());
            EXPECT_FALSE(body.contains("name=\"screenshot\""));
            EXPECT_EQ(model.sendError(), "Screenshot exceeds 5 MB limit and was not attached");
            continue;
        }
        ASSERT_TRUE(model.attachment->screenshot.has_value());
        const QByteArray header = "Content-Disposition: form-data; name=\"screenshot\"; filename=\"sideways.jpg\"\r\n"
                                  "Content-Type: image/png\r\n\r\n";
        const qsizetype at = body.indexOf(header);
        ASSERT_GE(at, 0);
        const QByteArray& png = model.attachment->screenshot->data;
        EXPECT_LE(png.size(), BetaFeedbackModel::kMaxScreenshotBytes);
        // Two bytes more than the picture are compared, so the CRLF must follow it at once, with
        // no byte missing or added.
        EXPECT_EQ(body.mid(at + header.size(), png.size() + 2), png + "\r\n");
        const QImage sent = QImage::fromData(png, "PNG");
        ASSERT_EQ(sent.size(), c.sent);
        // Turned a quarter clockwise, the stored top-left corner is at the top right.
        EXPECT_GT(sent.pixelColor(4000 - 200, 200).red(), 200);
        // The turn makes the 600x400 patch 400 wide and 600 high, covering columns 3600 to 3999
        // and rows 0 to 599, so (3800, 200) lies in the patch and (200, 200) does not. The
        // thresholds of 200 and 100 sit well between the reds of 250 and 40, which leaves room for
        // JPEG loss.
        EXPECT_LT(sent.pixelColor(200, 200).red(), 100);
        EXPECT_LT(sent.pixelColor(4000 - 200, 6000 - 200).red(), 100);
        EXPECT_FALSE(model.sendError());
    }
}

TEST_F(FeedbackSendTest, FailuresKeepTheFormAndStartNoCooldown)
{
    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("nope", 404));
    BetaFeedbackModel model(*defaults, clock, http, options(server.baseUrl().toString()));
    model.feedbackText = "hello";
    QSignalSpy dismissed(&model, &BetaFeedbackModel::dismissRequested);
    send(model);
    EXPECT_EQ(model.sendError(), "Failed to send (HTTP 404)");
    EXPECT_EQ(dismissed.count(), 0);
    // No stored date means no cooldown, so the user can try again at once with the text still in
    // place.
    EXPECT_FALSE(defaults->contains(BetaFeedbackModel::kLastSuccessfulSendKey));
    EXPECT_TRUE(model.canSend());
    EXPECT_EQ(model.feedbackText, "hello");

    // Nothing listening: the network error's own text.
    BetaFeedbackModel offline(*defaults, clock, http, options(QStringLiteral("http://127.0.0.1:1")));
    offline.feedbackText = "hello";
    send(offline);
    ASSERT_TRUE(offline.sendError());
    EXPECT_FALSE(offline.sendError()->isEmpty());
    EXPECT_FALSE(offline.isSending());
}

TEST_F(FeedbackSendTest, RefusedBeforeAnyRequest)
{
    // No web host configured: the form reports it and nothing is sent anywhere.
    BetaFeedbackModel unconfigured(*defaults, clock, http, options(QString()));
    unconfigured.feedbackText = "hello";
    send(unconfigured);
    EXPECT_EQ(unconfigured.sendError(), "Invalid server URL");
    EXPECT_FALSE(unconfigured.isSending());

    BetaFeedbackModel wordy(*defaults, clock, http, options(server.baseUrl().toString()));
    // Repeating "w " 501 times gives 501 words, one more than allowed; the trailing space adds
    // none.
    wordy.feedbackText = QStringLiteral("w ").repeated(501);
    EXPECT_FALSE(wordy.canSend());
    send(wordy);
    EXPECT_EQ(wordy.sendError(), "Feedback must be 500 words or fewer.");
    // The wordy model has a working server address, so a count of 0 shows that the word limit
    // stopped its request.
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
} // namespace tessarine::configure
