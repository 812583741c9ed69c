/*
 * Drives the feedback sheet of a real settings window through its buttons and fields, with a
 * loopback HTTP server in place of the service and a fake clock for the time. The fixture builds
 * one window per test; openSheet() then clicks the feedback button, and in() finds controls by
 * object name. Reading a picture and sending finish later through the event loop, so the tests
 * wait for a visible effect or a signal before they check the outcome.
 */
#include "configure/BetaFeedbackView.h"
#include "configure/BetaFeedback.h"

#include "ConfigureFixture.h"
#include "configure/ConfigureAppearance.h"
#include "configure/SettingsView.h"
#include "feed/ServiceAddresses.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace tessarine::configure {
namespace {

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;
using testing::ConfigureTest;
using testing::contrastBetween;

class FeedbackFormTest : public ConfigureTest {
protected:
    FeedbackFormTest()
    {
        // The address must be in place before the window is built, since the window decides then
        // whether it has a feedback button.
        services->feedbackBaseURL = [this] { return server.baseUrl().toString(); };
        view = std::make_unique<SettingsView>(*services);
        view->resize(1100, 900);
        view->show();
        // The picker reads pickedFile when it is called, so a test sets the file first and then
        // presses "attachScreenshot".
        view->configureFeedbackForm = [this](BetaFeedbackView& form) {
            form.setFilePicker([this](QWidget*) { return pickedFile; });
        };
        settle();
    }

    // Works only in a window that offers feedback, where the button exists. settle() runs the
    // event loop so that the symbols are drawn before a test looks at the sheet.
    QDialog* openSheet()
    {
        view->findChild<QPushButton*>("betaFeedbackButton")->click();
        settle();
        return view->feedbackSheet();
    }

    // A missing control is reported by name and null is still returned: a fatal ASSERT cannot be
    // used in a function that returns a value.
    template <typename T>
    T* in(QDialog* sheet, const QString& name)
    {
        T* control = sheet->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    tessarine::testing::TempHome home;
    LoopbackHttpServer server;
    std::unique_ptr<SettingsView> view;
    std::optional<QString> pickedFile;
};

TEST_F(FeedbackFormTest, WordLimitAttachmentAndSuccessfulSendCloseTheSheet)
{
    QDialog* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto* send = in<QPushButton>(sheet, "sendFeedback");
    auto* counter = in<QLabel>(sheet, "wordCounter");
    EXPECT_FALSE(send->isEnabled());
    in<QPlainTextEdit>(sheet, "feedbackText")->setPlainText(" \n  ");
    EXPECT_EQ(counter->text(), "0 / 500 words");
    EXPECT_FALSE(send->isEnabled());
    // 501 times "w " is 501 words, one past the limit: the counter shows the excess and only
    // sending is blocked.
    in<QPlainTextEdit>(sheet, "feedbackText")->setPlainText(QStringLiteral("w ").repeated(501));
    EXPECT_EQ(counter->text(), "501 / 500 words");
    EXPECT_FALSE(send->isEnabled());
    in<QPlainTextEdit>(sheet, "feedbackText")->setPlainText("one  two\nthree");
    EXPECT_EQ(counter->text(), "3 / 500 words");
    EXPECT_TRUE(send->isEnabled());

    // A file that is no image attaches nothing and shows no error; a picture attaches with its name.
    pickedFile = home.file("notes.png");
    // The name ends in .png but the content is text, so the suffix alone cannot make it count as a
    // picture.
    QFile junk(*pickedFile);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    in<QPushButton>(sheet, "attachScreenshot")->click();
    // Read on a worker: sending waits for it.
    EXPECT_FALSE(send->isEnabled());
    // The text is still valid, so only the pending read holds the button back, and its return to
    // enabled marks the end of that read.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return send->isEnabled(); }, 30000));
    EXPECT_FALSE(in<QWidget>(sheet, "attachmentRow")->isVisibleTo(sheet));
    EXPECT_FALSE(in<QLabel>(sheet, "sendError")->isVisibleTo(sheet));
    pickedFile = home.file("shot.png");
    QImage image(32, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(*pickedFile));
    in<QPushButton>(sheet, "attachScreenshot")->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return send->isEnabled(); }, 30000));
    EXPECT_TRUE(in<QWidget>(sheet, "attachmentRow")->isVisibleTo(sheet));
    EXPECT_EQ(in<QLabel>(sheet, "attachedFileName")->text(), "shot.png");
    in<QPushButton>(sheet, "type:bug")->click();
    in<QLineEdit>(sheet, "email")->setText("me@example.org");
    ConfigureTest::saveScreenshot(*sheet, "feedback-form");

    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("", 200));
    QSignalSpy closed(sheet, &QDialog::finished);
    send->click();
    ASSERT_TRUE(closed.wait(tessarine::testing::kEventBoundMs));
    const QByteArray body = server.lastRequest().body;
    // In a multipart body a blank line ends the part's headers and a CRLF follows its value, so
    // this matches exactly "bug", not a longer word that starts with it.
    EXPECT_TRUE(body.contains("name=\"category\"\r\n\r\nbug\r\n"));
    EXPECT_TRUE(body.contains("name=\"userEmail\"\r\n\r\nme@example.org\r\n"));
    EXPECT_TRUE(body.contains("filename=\"shot.png\""));

    // A new form shows the cooldown and keeps sending off until it runs out.
    clock.advanceSeconds(100);
    QDialog* again = openSheet();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, sheet);
    EXPECT_EQ(in<QPlainTextEdit>(again, "feedbackText")->toPlainText(), "") << "a new form starts empty";
    // The cooldown lasts 180 seconds: 100 have passed, so 80 are left, shown as 1:20. Text is
    // filled in next so that an empty form cannot be what keeps sending off.
    EXPECT_EQ(in<QLabel>(again, "cooldown")->text(), "You can send again in 1:20");
    in<QPlainTextEdit>(again, "feedbackText")->setPlainText("more");
    EXPECT_FALSE(in<QPushButton>(again, "sendFeedback")->isEnabled());
    clock.advanceSeconds(80);
    // tick() is called by hand to make the form look at the fake clock again; 100 + 80 seconds
    // reach the end of the cooldown exactly.
    again->findChild<BetaFeedbackView*>()->tick();
    EXPECT_FALSE(in<QLabel>(again, "cooldown")->isVisibleTo(again));
    EXPECT_TRUE(in<QPushButton>(again, "sendFeedback")->isEnabled());
}

// A picture past the upload's limit is refused on the sheet as soon as it is read, from its file's size
// before any of it is encoded; while a picture is read, the sheet says so.
TEST_F(FeedbackFormTest, APictureOverTheLimitIsRefusedOnTheSheetAndReadingIsSaid)
{
    QDialog* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    in<QPlainTextEdit>(sheet, "feedbackText")->setPlainText("too big");
    auto* reading = in<QLabel>(sheet, "attachingPicture");
    EXPECT_FALSE(reading->isVisibleTo(sheet));

    // Noise does not compress: 2000 x 1200 pixels of it are past 5 MB on the disk already.
    QImage noise(2000, 1200, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. The unsigned product wraps at 32 bits, and
    // the upper 24 bits become red, green and blue: the first step gives 1015568748, whose pixel
    // is 0xff3c8859. The low bits are dropped because they repeat soonest in such a generator.
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    pickedFile = home.file("noise.png");
    // Quality 0 is Qt's strongest PNG compression; the noise still takes about three bytes a
    // pixel, so 2.4 million pixels make some 7 MB.
    ASSERT_TRUE(noise.save(*pickedFile, "PNG", 0));
    ASSERT_GT(QFileInfo(*pickedFile).size(), BetaFeedbackModel::kMaxScreenshotBytes);
    in<QPushButton>(sheet, "attachScreenshot")->click();
    EXPECT_TRUE(reading->isVisibleTo(sheet)) << "the sheet says it is reading";
    auto* send = in<QPushButton>(sheet, "sendFeedback");
    // Sending comes back although the picture is refused: the text can still go without it.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return send->isEnabled(); }, 30000));
    EXPECT_FALSE(reading->isVisibleTo(sheet));
    EXPECT_TRUE(in<QWidget>(sheet, "attachmentRow")->isVisibleTo(sheet));
    EXPECT_EQ(in<QLabel>(sheet, "attachedFileName")->text(), "noise.png");
    EXPECT_EQ(in<QLabel>(sheet, "attachmentState")->text(), "Over the 5 MB limit: it will not be sent");
    ConfigureTest::saveScreenshot(*sheet, "feedback-form-over-limit");

    // A picture within the limit is attached, and says so.
    pickedFile = home.file("shot.png");
    QImage image(32, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(*pickedFile));
    in<QPushButton>(sheet, "attachScreenshot")->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return send->isEnabled(); }, 30000));
    EXPECT_EQ(in<QLabel>(sheet, "attachmentState")->text(), "Screenshot attached");
}

// The strongest contrast between the symbol's drawn pixels and the colour behind the button.
double symbolContrast(QPushButton* button)
{
    const QImage symbol = button->icon().pixmap(button->iconSize(), button->devicePixelRatioF()).toImage();
    const QColor behind = button->grab().toImage().pixelColor(1, 1);
    // 1 is the ratio of two equal colours, so a symbol without a solid pixel scores 1 and misses
    // the 3.0 asked for below.
    double best = 1;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            const QColor pixel = symbol.pixelColor(x, y);
            // Half-transparent edge pixels are blended with the background when drawn, so their
            // own colour says little about what is seen.
            if (pixel.alpha() > 200)
                best = std::max(best, contrastBetween(pixel, behind));
        }
    }
    return best;
}

// The sheet takes the window's look, and keeps following it while open: in either look the "Attach
// Screenshot" symbol stands out from what is behind it, and the chosen type from the others.
TEST_F(FeedbackFormTest, SheetShowsTheAttachSymbolAndTheChosenTypeInBothLooks)
{
    useReadableIndicators();
    // Set before the sheet opens: the first round of the loop checks the look it opened with, the
    // second a change while it is open.
    view->setPalette(AppearanceResolver::paletteFor(ColorScheme::dark));
    settle();
    QDialog* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    in<QPushButton>(sheet, "type:bug")->click();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const bool dark = scheme == ColorScheme::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        view->setPalette(AppearanceResolver::paletteFor(scheme));
        settle();
        EXPECT_EQ(sheet->palette().color(QPalette::Window).lightness() < 128, dark) << "the sheet kept the other look";
        EXPECT_GE(symbolContrast(in<QPushButton>(sheet, "attachScreenshot")), 3.0) << "the attach symbol";
        auto* chosen = in<QPushButton>(sheet, "type:bug");
        ASSERT_TRUE(chosen->isChecked());
        for (const char* other : {"type:feedback", "type:idea"}) {
            // Both grabs are sampled at the same spot. Equal colours would give 1; the 1.5 asked
            // for is reached, for example, by luminances 0.10 and 0.05, as 0.15 / 0.10.
            auto* button = in<QPushButton>(sheet, QString::fromLatin1(other));
            EXPECT_FALSE(button->isChecked()) << other;
            EXPECT_GE(
                contrastBetween(chosen->grab().toImage().pixelColor(5, 5), button->grab().toImage().pixelColor(5, 5)),
                1.5)
                << "the chosen type hardly differs from " << other;
        }
        ConfigureTest::saveScreenshot(*sheet, dark ? "feedback-form-dark" : "feedback-form-light");
    }
}

TEST_F(FeedbackFormTest, FailureStaysInTheFormInRed)
{
    server.route("POST", "/api/feedback/beta", ScriptedResponse::text("", 503));
    QDialog* sheet = openSheet();
    in<QPlainTextEdit>(sheet, "feedbackText")->setPlainText("hello");
    // A failed send leaves the sheet open, so the model's signal is awaited here instead of the
    // dialog's finished.
    auto& model = sheet->findChild<BetaFeedbackView*>()->model();
    QSignalSpy finished(&model, &BetaFeedbackModel::sendFinished);
    in<QPushButton>(sheet, "sendFeedback")->click();
    ASSERT_TRUE(finished.wait(tessarine::testing::kEventBoundMs));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(in<QLabel>(sheet, "sendError")->text(), "Failed to send (HTTP 503)");
    // The button is on again although the clock has not moved, so a failure starts no cooldown.
    EXPECT_TRUE(in<QPushButton>(sheet, "sendFeedback")->isEnabled());
}

// The form is offered only where it can reach a service: an address the build names, or one the
// environment gives this run. Each window asks afresh, so one build covers both.
TEST_F(FeedbackFormTest, OfferedOnlyWithAFeedbackAddress)
{
    // Rows without a usable address fall back to the build's own: a build without one expects
    // false, false, true, true, false, false, and a build with one expects true throughout.
    const bool builtIn = !feed::makerWebBaseURL().isEmpty();
    struct Case {
        const char* what;
        std::optional<QByteArray> environment;
        bool offered;
    } cases[] = {
        {"no address in the environment", std::nullopt, builtIn},
        {"an empty address", QByteArray(), builtIn},
        {"a self-hosted service", server.baseUrl().toString().toUtf8(), true},
        {"an https service", "https://feedback.example.org/", true},
        {"text that is no address", "feedback please", builtIn},
        {"plain http to another machine", "http://feedback.example.org/", builtIn},
    };
    services->feedbackBaseURL = configuredFeedbackBaseURL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The guard lives to the end of the round, so the static check and the new window see the
        // same environment.
        const auto guard =
            c.environment ? std::make_unique<tessarine::testing::EnvGuard>("TESSARINE_FEEDBACK_URL", *c.environment)
                          : std::make_unique<tessarine::testing::EnvGuard>("TESSARINE_FEEDBACK_URL");
        EXPECT_EQ(BetaFeedbackView::isOffered(*services), c.offered);
        SettingsView window(*services);
        EXPECT_EQ(window.findChild<QPushButton*>("betaFeedbackButton") != nullptr, c.offered);
    }
}

} // namespace
} // namespace tessarine::configure
