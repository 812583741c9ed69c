#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::platform {
class Clock;
class HttpClient;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::configure {

enum class BetaFeedbackType { feedback, bug, idea };
QString toString(BetaFeedbackType type);
QString title(BetaFeedbackType type);
std::optional<BetaFeedbackType> betaFeedbackTypeFromString(const QString& raw);

struct FeedbackScreenshot {
    QByteArray data;
    QString mediaType;
    QString fileName;
};

// One text part of the upload, in order.
struct FeedbackField {
    QByteArray name;
    QString value;
};

// The picked file's name as it goes into the part header: `"` as %22, CR as %0D and LF as %0A, so a file
// name can neither end the quoted value nor start a header line of its own.
QByteArray escapeMultipartFileName(const QString& fileName);
// The whole multipart body: the text parts, the screenshot part when given, the closing line.
QByteArray buildMultipartBody(const QByteArray& boundary, const QList<FeedbackField>& fields,
                              const std::optional<FeedbackScreenshot>& screenshot);
// PNG, else JPEG at quality 90; none when the picture cannot be encoded at all.
std::optional<FeedbackScreenshot> encodeScreenshot(const QImage& image, const std::optional<QString>& fileName);

// A picked picture as the form keeps it: what is sent, already encoded, and what is shown.
struct FeedbackAttachment {
    static constexpr int kThumbnailHeight = 60;

    QString fileName;
    // At most kThumbnailHeight pixels high.
    QImage thumbnail;
    // None when the picture could not be encoded, or its encoding is past the upload's limit
    // (`overLimit`): it is then left out of the send, which says so when it was the limit.
    std::optional<FeedbackScreenshot> screenshot;
    bool overLimit = false;
};
// Reads a picked file: its size first, a thumbnail decoded at the size shown, and what is sent encoded
// from the file by bands (a JPEG or PNG; anything else decoded whole within the picture kit's bounds);
// none when it is no picture the kit decodes. A camera's photo takes seconds: workers only.
std::optional<FeedbackAttachment> readFeedbackAttachment(const QString& path, qint64 maxScreenshotBytes);
// The base address with each non-empty piece of the path appended; none when the base is no usable URL.
std::optional<QUrl> feedbackURL(const QString& baseAddress, const QString& path);
// Words: maximal runs of characters that are neither white space nor line breaks.
int feedbackWordCount(const QString& text);
// "M:SS" for the remaining seconds rounded up.
QString cooldownClock(double remainingSeconds);
// "Linux " and the kernel's major.minor.patch.
QString operatingSystemText(const QString& kernelVersion);

// The feedback form's state and its send. The form view binds to it; `dismissRequested` closes it.
class BetaFeedbackModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kWordLimit = 500;
    static constexpr double kCooldownSeconds = 180;
    static constexpr qint64 kMaxScreenshotBytes = 5'242'880;
    static inline const QString kLastSuccessfulSendKey = QStringLiteral("tessarine.betaFeedback.lastSuccessfulSend");
    static inline const QString kInstallationIdKey = QStringLiteral("tessarine.betaFeedback.installationId");

    struct Options {
        std::function<QString()> baseAddress;
        std::function<QString()> feedbackPath;
        QString productId = QStringLiteral("Tessarine");
        std::optional<QString> appVersion;
        QString operatingSystem;
        qint64 maxScreenshotBytes = kMaxScreenshotBytes;
        // Makes the boundary's and the installation id's UUID text; tests fix it.
        std::function<QString()> makeUuid;
    };

    BetaFeedbackModel(platform::UserDefaults& defaults, platform::Clock& clock, platform::HttpClient& http,
                      Options options, QObject* parent = nullptr);

    QString feedbackText;
    BetaFeedbackType feedbackType = BetaFeedbackType::feedback;
    QString email;
    std::optional<FeedbackAttachment> attachment;

    bool isSending() const { return m_isSending; }
    std::optional<QString> sendError() const { return m_sendError; }
    int wordCount() const { return feedbackWordCount(feedbackText); }
    double cooldownRemaining() const;
    bool canSend() const;

    // Reads a picked file on a worker and attaches it when it is a readable picture; `changed` comes
    // when it is done. Sending waits until then.
    void attachFile(const QString& path);
    bool isAttaching() const { return m_attaching > 0; }
    void removeAttachment();
    void sendFeedback();

signals:
    void changed();
    void dismissRequested();
    void sendFinished();

private:
    void setSending(bool sending);
    void setError(std::optional<QString> error);
    QString installationId();

    platform::UserDefaults& m_defaults;
    platform::Clock& m_clock;
    platform::HttpClient& m_http;
    Options m_options;
    bool m_isSending = false;
    int m_attaching = 0;
    quint64 m_attachGeneration = 0;
    std::optional<QString> m_sendError;
    QByteArray m_lastBody;
};

} // namespace tessarine::configure
