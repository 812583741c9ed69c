#include "configure/BetaFeedback.h"

#include "ConfigureFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/MadePictures.h"
#include "support/TempHome.h"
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
const QByteArray kBoundary = "----TessarineFeedback-0A1B2C3D-0000-4000-8000-00000000ABCD";

TEST(FeedbackBody, TextPartsOnlyMatchByteForByte)
{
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
    const struct {
        QString text;
        int words;
    } counts[] = {{"", 0}, {" \n\t ", 0}, {"one  two\nthree", 3}, {QString::fromUtf16(u"a\u2028b\u00a0c"), 3}};
    for (const auto& c : counts)
        EXPECT_EQ(feedbackWordCount(c.text), c.words) << c.text.toStdString();

    EXPECT_EQ(cooldownClock(61.2), "1:02");
    EXPECT_EQ(cooldownClock(80), "1:20");
    EXPECT_EQ(cooldownClock(0.01), "0:01");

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
    model.feedbackText = "again";
    EXPECT_FALSE(model.canSend());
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
    EXPECT_EQ(model.sendError(), "Screenshot exceeds 5 MB limit and was not attached");

    // A picture picked while another is read wins, whichever ends first; a removal drops both.
    const QString small = home.file("small.png");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(small));
    model.attachFile(photo);
    model.attachFile(small);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 120000));
    ASSERT_TRUE(model.attachment.has_value());
    EXPECT_EQ(model.attachment->fileName, QStringLiteral("small.png"));
    ASSERT_TRUE(model.attachment->screenshot.has_value());
    EXPECT_EQ(model.attachment->screenshot->mediaType, QStringLiteral("image/png"));
    model.attachFile(photo);
    model.removeAttachment();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !model.isAttaching(); }, 120000));
    EXPECT_FALSE(model.attachment.has_value());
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
    wordy.feedbackText = QStringLiteral("w ").repeated(501);
    EXPECT_FALSE(wordy.canSend());
    send(wordy);
    EXPECT_EQ(wordy.sendError(), "Feedback must be 500 words or fewer.");
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
} // namespace tessarine::configure
