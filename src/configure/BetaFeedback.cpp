/*
 * Builds the beta feedback upload and keeps the form's state behind it. Free functions check the
 * address, count words, read and encode a picked picture and assemble the multipart body, and the
 * model strings them together. attachFile reads a picture on a worker and stores the result;
 * sendFeedback later puts that stored encoding into the body, posts it and reports through
 * changed, dismissRequested and sendFinished. The time of the last successful send and the
 * installation id are kept in the user defaults rather than in the model.
 */
#include "configure/BetaFeedback.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/BoundedFile.h"
#include "platform/net/HttpClient.h"
#include "platform/work/WorkerPool.h"
#include "strip/ImageHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tessarine::configure {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool isBreakOrSpace(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// These strings go out as the category field and are matched by betaFeedbackTypeFromString, so
// changing one changes the upload too. The return after the switch covers a value outside the
// enumerators, which a cast from an int can produce.
QString toString(BetaFeedbackType type)
{
    switch (type) {
    case BetaFeedbackType::feedback:
        return QStringLiteral("feedback");
    case BetaFeedbackType::bug:
        return QStringLiteral("bug");
    case BetaFeedbackType::idea:
        return QStringLiteral("idea");
    }
    return QStringLiteral("feedback");
}

QString title(BetaFeedbackType type)
{
    switch (type) {
    case BetaFeedbackType::feedback:
        return QStringLiteral("Feedback");
    case BetaFeedbackType::bug:
        return QStringLiteral("Bug");
    case BetaFeedbackType::idea:
        return QStringLiteral("Idea");
    }
    return QStringLiteral("Feedback");
}

// Compares against toString's own results, so the two can't drift apart. The match is exact: "bug"
// gives bug, while "Bug" gives nullopt. A new type has to be added to this list as well.
std::optional<BetaFeedbackType> betaFeedbackTypeFromString(const QString& raw)
{
    for (auto type : {BetaFeedbackType::feedback, BetaFeedbackType::bug, BetaFeedbackType::idea}) {
        if (toString(type) == raw)
            return type;
    }
    return std::nullopt;
}

QByteArray escapeMultipartFileName(const QString& fileName)
{
    QByteArray out;
    // Going byte by byte is sound because no byte of a multi-byte UTF-8 character equals one of
    // these ASCII values. A name such as a"b.png becomes a%22b.png; a percent sign already in the
    // name stays as it is.
    for (const char c : fileName.toUtf8()) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Each part is a boundary line, its headers, an empty line and the value. The line break after a
// value belongs to the next boundary line, not to the value. Field names go in unescaped, so they
// must hold no quotes or line breaks; sendFeedback passes literals.
QByteArray buildMultipartBody(const QByteArray& boundary, const QList<FeedbackField>& fields,
                              const std::optional<FeedbackScreenshot>& screenshot)
{
    QByteArray body;
    for (const FeedbackField& field : fields) {
        body += "--" + boundary + kCrLf;
        body += "Content-Disposition: form-data; name=\"" + field.name + "\"" + kCrLf + kCrLf;
        body += field.value.toUtf8() + kCrLf;
    }
    if (screenshot) {
        body += "--" + boundary + kCrLf;
        body += "Content-Disposition: form-data; name=\"screenshot\"; filename=\""
                + escapeMultipartFileName(screenshot->fileName) + "\"" + kCrLf;
        body += "Content-Type: " + screenshot->mediaType.toUtf8() + kCrLf + kCrLf;
        body += screenshot->data + kCrLf;
    }
    // The trailing "--" marks the end of the body; without it a receiver would go on waiting for
    // another part.
    body += "--" + boundary + "--" + kCrLf;
    return body;
}

std::optional<FeedbackScreenshot> encodeScreenshot(const QImage& image, const std::optional<QString>& fileName)
{
    if (image.isNull())
        return std::nullopt;
    for (const auto& [format, mediaType, extension] :
         {std::tuple{"PNG", "image/png", "png"}, std::tuple{"JPEG", "image/jpeg", "jpg"}}) {
        // A fresh array for each format, so bytes left by a failed PNG attempt can't end up in
        // front of the JPEG.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, format, QByteArrayView(format) == "JPEG" ? 90 : -1) && !data.isEmpty()) {
            // A given file name is kept whichever format succeeded; only the default name takes
            // the matching extension.
            return FeedbackScreenshot{
                data, QString::fromLatin1(mediaType),
                fileName.value_or(QStringLiteral("screenshot.") + QString::fromLatin1(extension))};
        }
    }
    return std::nullopt;
}

std::optional<QUrl> feedbackURL(const QString& baseAddress, const QString& path)
{
    QUrl url(baseAddress.trimmed(), QUrl::StrictMode);
    // Scheme and host are both required, so "example.com" alone is refused. The view's isOffered
    // relies on this same check to decide whether the form is offered.
    if (baseAddress.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    // Empty pieces are dropped, so "/api//feedback/" appends just "api" and "feedback", and a path
    // of slashes alone leaves the base unchanged.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return url;
    return platform::HttpClient::appendingPathSegments(url, pieces);
}

int feedbackWordCount(const QString& text)
{
    int words = 0;
    // A word is counted at its first character, when inWord turns true, so repeated spaces add
    // nothing: "a  b" gives 2.
    bool inWord = false;
    for (const QChar c : text) {
        if (isBreakOrSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

QString cooldownClock(double remainingSeconds)
{
    // Rounding up keeps the clock from showing 0:00 while some cooldown is left: 61.2 seconds
    // becomes 62 and shows as "1:02". Negative input counts as 0.
    const qint64 total = static_cast<qint64>(std::ceil(std::max(0.0, remainingSeconds)));
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString operatingSystemText(const QString& kernelVersion)
{
    // Anchored at the start and read up to three numbers deep, so "6.8.0-45-generic" gives "Linux
    // 6.8.0". Missing numbers become 0: "6.8" gives 6.8.0, and text with no leading digit gives
    // 0.0.0.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = leading.match(kernelVersion);
    auto part = [&](int i) { return match.captured(i).isEmpty() ? QStringLiteral("0") : match.captured(i); };
    return QStringLiteral("Linux %1.%2.%3").arg(part(1), part(2), part(3));
}

// The defaults, clock and HTTP client are held by reference and must outlive the model.
BetaFeedbackModel::BetaFeedbackModel(platform::UserDefaults& defaults, platform::Clock& clock,
                                     platform::HttpClient& http, Options options, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock), m_http(http), m_options(std::move(options))
{
    if (!m_options.makeUuid)
        m_options.makeUuid = upperUuid;
}

double BetaFeedbackModel::cooldownRemaining() const
{
    const std::optional<QDateTime> last = m_defaults.date(kLastSuccessfulSendKey);
    if (!last)
        return 0;
    const double elapsed = last->msecsTo(m_clock.now()) / 1000.0;
    return std::max(0.0, kCooldownSeconds - elapsed);
}

bool BetaFeedbackModel::canSend() const
{
    // Waiting for attachments to finish matters because sendFeedback uses whatever attachment
    // holds at that moment; a picture still being read would be left out.
    return !feedbackText.trimmed().isEmpty() && wordCount() <= kWordLimit && !m_isSending && !isAttaching()
           && cooldownRemaining() <= 0;
}

std::optional<FeedbackAttachment> readFeedbackAttachment(const QString& path, qint64 maxScreenshotBytes)
{
    const strip::PictureSource source = strip::PictureSource::file(path);
    const QSize size = strip::pictureSize(source);
    if (!size.isValid())
        return std::nullopt;
    // The thumbnail is decoded at the size it is shown: a JPEG straight from an eighth of its size.
    const int shown = size.height() <= FeedbackAttachment::kThumbnailHeight
                          ? 0
                          : int(std::ceil(double(FeedbackAttachment::kThumbnailHeight)
                                          * std::max(size.width(), size.height()) / size.height()));
    // The shown value is the length of the longer side that goes with a height of 60. A 4000x3000
    // picture gives 60 * 4000 / 3000 = 80, and a 3000x4000 one gives 60. Pictures already 60 high
    // or less pass 0, which also keeps a zero height out of the division.
    std::optional<QImage> small = strip::decodePicture(source, shown);
    if (!small)
        return std::nullopt;
    FeedbackAttachment attachment;
    attachment.fileName = QFileInfo(path).fileName();
    // Rounding up can leave the decoded picture slightly higher than 60, so it is scaled down once
    // more where needed.
    attachment.thumbnail = small->height() > FeedbackAttachment::kThumbnailHeight
                               ? small->scaledToHeight(FeedbackAttachment::kThumbnailHeight, Qt::SmoothTransformation)
                               : *small;
    // Drops this reference before the costly full-size encoding starts. Where the thumbnail is the
    // same image, the pixels are shared and stay alive through it.
    small.reset();

    // What is sent is the picture at its own size as PNG. A JPEG or PNG is encoded from the file by
    // bands of rows, never whole in memory, and the encoding stops where it passes the limit; other
    // pictures are decoded whole, within the kit's bounds.
    // A file already past the limit is refused before any of it is encoded: a picture its size takes
    // as much or more as PNG, and encoding a huge one takes minutes.
    if (QFileInfo(path).size() > maxScreenshotBytes) {
        attachment.overLimit = true;
        return attachment;
    }
    // Starts as notBanded, so a file whose bytes could not be read here falls through to the whole
    // decode below instead of counting as a failure.
    strip::BandedPng banded{strip::BandedPngOutcome::notBanded, {}};
    if (const auto bytes = platform::readRegularFile(path, strip::kMaxPictureBytes))
        banded = strip::encodeFullSizePngByBands(*bytes, maxScreenshotBytes);
    switch (banded.outcome) {
    case strip::BandedPngOutcome::made:
        attachment.screenshot = FeedbackScreenshot{banded.data, QStringLiteral("image/png"), attachment.fileName};
        break;
    case strip::BandedPngOutcome::tooLarge:
        attachment.overLimit = true;
        break;
    case strip::BandedPngOutcome::failed:
        break;
    case strip::BandedPngOutcome::notBanded:
        if (std::optional<QImage> whole = strip::decodePicture(source, 0)) {
            attachment.screenshot = encodeScreenshot(*whole, attachment.fileName);
            // The decoded pixels are no longer needed once encoded, so they go before the size
            // check. An encoding of exactly the limit is kept; one byte more is dropped and
            // flagged.
            whole.reset();
            if (attachment.screenshot && attachment.screenshot->data.size() > maxScreenshotBytes) {
                attachment.screenshot.reset();
                attachment.overLimit = true;
            }
        }
        break;
    }
    // The file's bytes and the bands are freed; the form keeps a thumbnail and at most the limit.
    strip::giveBackPictureMemory();
    return attachment;
}

void BetaFeedbackModel::attachFile(const QString& path)
{
    // A later pick (or a removal) wins over one still being read.
    const quint64 generation = ++m_attachGeneration;
    ++m_attaching;
    emit changed();
    // The worker captures only the path and the limit, so it touches no model state; the results
    // are applied in the second callback.
    platform::runInBackground(
        this, [path, limit = m_options.maxScreenshotBytes] { return readFeedbackAttachment(path, limit); },
        [this, generation](const std::optional<FeedbackAttachment>& read) {
            // Counts down even for an outdated read, or isAttaching would stay true and block
            // sending for good. If A is picked and then B, A returns with generation 1 against 2
            // and is ignored. A failed read leaves the earlier attachment in place.
            --m_attaching;
            if (generation == m_attachGeneration && read)
                attachment = read;
            emit changed();
        });
}

void BetaFeedbackModel::removeAttachment()
{
    // Moving the generation on makes a read still under way count as outdated, so it can't bring
    // back an attachment after the removal.
    ++m_attachGeneration;
    attachment.reset();
    emit changed();
}

// Creates the id on first use and stores it, so later sends report the same one. A stored empty
// string counts as no id and is replaced.
QString BetaFeedbackModel::installationId()
{
    if (const auto stored = m_defaults.string(kInstallationIdKey); stored && !stored->isEmpty())
        return *stored;
    const QString id = m_options.makeUuid();
    m_defaults.setString(kInstallationIdKey, id);
    return id;
}

void BetaFeedbackModel::setSending(bool sending)
{
    m_isSending = sending;
    emit changed();
}

void BetaFeedbackModel::setError(std::optional<QString> error)
{
    m_sendError = std::move(error);
    emit changed();
}

// Runs in a fixed order: clear the old error, check cooldown and length, mark as sending, resolve
// the address, build the body, post. Every way out, early or after the reply, ends with
// sendFinished, and any path that has set the sending flag clears it first.
void BetaFeedbackModel::sendFeedback()
{
    setError(std::nullopt);
    if (const double remaining = cooldownRemaining(); remaining > 0) {
        setError(QStringLiteral("Please wait ") + cooldownClock(remaining) + QStringLiteral(" before sending again."));
        emit sendFinished();
        return;
    }
    if (wordCount() > kWordLimit) {
        setError(QStringLiteral("Feedback must be %1 words or fewer.").arg(kWordLimit));
        emit sendFinished();
        return;
    }
    setSending(true);
    const QString path = m_options.feedbackPath ? m_options.feedbackPath() : QStringLiteral("api/feedback/beta");
    const std::optional<QUrl> url = feedbackURL(m_options.baseAddress ? m_options.baseAddress() : QString(), path);
    if (!url) {
        setError(QStringLiteral("Invalid server URL"));
        setSending(false);
        emit sendFinished();
        return;
    }

    const QByteArray boundary = "----TessarineFeedback-" + m_options.makeUuid().toUtf8();
    // installationId may write a new id to the defaults, which is why this comes after the address
    // check: a refused address stores nothing.
    QList<FeedbackField> fields{
        {"productId", m_options.productId},
        {"message", feedbackText.trimmed()},
        {"category", toString(feedbackType)},
        {"machineId", installationId()},
    };
    // Optional fields are left out altogether when empty rather than sent with an empty value.
    if (!email.isEmpty())
        fields.append({"userEmail", email});
    if (m_options.appVersion && !m_options.appVersion->isEmpty())
        fields.append({"appVersion", *m_options.appVersion});
    if (!m_options.operatingSystem.isEmpty()) {
        // Building the metadata through QJsonDocument takes care of quoting, giving for example
        // {"os":"Linux 6.8.0"}.
        const QJsonObject metadata{{QStringLiteral("os"), m_options.operatingSystem}};
        fields.append({"metadata", QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact))});
    }
    // Encoded when it was attached, on a worker.
    std::optional<FeedbackScreenshot> screenshot;
    if (attachment) {
        // Over the limit, this screenshot is empty and the message is sent without a picture. The
        // error is set without a signal, so it shows at the next refresh.
        screenshot = attachment->screenshot;
        if (attachment->overLimit)
            m_sendError = QStringLiteral("Screenshot exceeds 5 MB limit and was not attached");
    }
    m_lastBody = buildMultipartBody(boundary, fields, screenshot);

    platform::HttpRequest request(platform::HttpMethod::Post, *url);
    request.header("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.header("Content-Length", QByteArray::number(m_lastBody.size()));
    request.body = m_lastBody;
    request.timeout = std::chrono::seconds(60);
    m_http.send(
        std::move(request),
        [this](const platform::HttpResult& result) {
            if (result) {
                if (result->status >= 200 && result->status <= 299) {
                    // The date has to be stored before setSending(false), whose changed signal
                    // makes the view read the cooldown again; the other way round the send button
                    // could be enabled for a moment.
                    m_defaults.setDate(kLastSuccessfulSendKey, m_clock.now());
                    setSending(false);
                    emit dismissRequested();
                } else if (result->status > 0) {
                    // Set directly rather than through setError, so the single changed from
                    // setSending carries both the message and the cleared flag.
                    m_sendError = QStringLiteral("Failed to send (HTTP %1)").arg(result->status);
                    setSending(false);
                } else {
                    m_sendError = QStringLiteral("Invalid response");
                    setSending(false);
                }
            } else if (result.error().kind == platform::HttpError::Kind::httpStatus && result.error().status() > 0) {
                m_sendError = QStringLiteral("Failed to send (HTTP %1)").arg(result.error().status());
                setSending(false);
            } else {
                // Failures without an HTTP status show the client's own message, or a general one
                // when that is empty.
                m_sendError =
                    result.error().message.isEmpty() ? QStringLiteral("Invalid response") : result.error().message;
                setSending(false);
            }
            emit sendFinished();
        },
        this);
}

} // namespace tessarine::configure

#include "moc_BetaFeedback.cpp"
