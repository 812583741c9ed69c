/*
 * Turns the optional fields of the feed's news block into an item fit for display. Texts are
 * trimmed, blank ones count as missing and long ones are cut, while a link has to pass webLink().
 */
#include "feed/StripNewsItem.h"

namespace tessarine::feed {

namespace {

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// One place is kept for the ellipsis: a 250 unit title is cut to 199 and ends with at most 200. A
// cut inside a surrogate pair moves back by one, so no half character remains. maxLength must be
// at least 2.
std::optional<QString> bounded(std::optional<QString> text, qsizetype maxLength)
{
    if (text && text->size() > maxLength) {
        qsizetype cut = maxLength - 1;
        if (text->at(cut - 1).isHighSurrogate())
            --cut;
        *text = text->left(cut).trimmed() + QChar(0x2026);
    }
    return text;
}

} // namespace

std::optional<QUrl> webLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode refuses malformed text instead of repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

std::optional<StripNewsItem> StripNewsItem::fromNewsBlock(const std::optional<AppStatusPayload::NewsBlock>& news)
{
    if (!news)
        return std::nullopt;
    const std::optional<QString> title = bounded(trimmedOrNone(news->title), kMaxTitleLength);
    const std::optional<QString> message = bounded(trimmedOrNone(news->message), kMaxMessageLength);
    std::optional<QString> url = trimmedOrNone(news->url);
    // A refused link is dropped alone; title and message stay.
    if (url && !webLink(*url))
        url.reset();

    if (title)
        return StripNewsItem{*title, message, url};
    if (message)
        return StripNewsItem{QStringLiteral("News"), message, url};
    return std::nullopt;
}

} // namespace tessarine::feed
