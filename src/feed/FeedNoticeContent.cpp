/*
 * Chooses the texts, button label, link and symbol for a feed notice from the kind of presentation
 * it is given. No presentation gives a neutral text without button or link, an update leads to the
 * download, and news shows its own title.
 */
#include "feed/FeedNoticeContent.h"

#include "feed/AppStatusManager.h"
#include "feed/StripNewsItem.h"

namespace tessarine::feed {

FeedNoticeContent FeedNoticeContent::make(const std::optional<FeedNoticeStripPresentation>& presentation,
                                          const AppStatusManager& status)
{
    if (!presentation)
        return {QStringLiteral("Updates & news"), QStringLiteral("Nothing to show right now."), std::nullopt,
                std::nullopt};

    if (const auto* update = std::get_if<FeedNoticeStripPresentation::UpdateAvailable>(&presentation->kind)) {
        // The release archive comes first; a version that forms no download address falls back to
        // the website, which may give no link either.
        std::optional<QUrl> link = status.downloadURL(update->latestVersion);
        if (!link)
            link = status.websiteLink();
        return {QStringLiteral("New Update Available"), QStringLiteral("Update to Version ") + update->latestVersion,
                QStringLiteral("Update"), link};
    }

    // Whatever is not an update must be News here, as std::get throws on another alternative.
    const auto& news = std::get<FeedNoticeStripPresentation::News>(presentation->kind);
    // Only a web link counts: the text came from the network and the desktop would open anything.
    const std::optional<QUrl> link = news.url ? webLink(*news.url) : std::nullopt;
    QString detail;
    if (news.message && !news.message->isEmpty())
        detail = *news.message;
    else if (link)
        detail = QStringLiteral("Open the link for more information.");
    else
        detail = QStringLiteral("See the Tessarine website for the latest.");
    // Label and link come or go together, so news never has a button that leads nowhere.
    return {news.title, detail, link ? std::optional<QString>(QStringLiteral("Learn more")) : std::nullopt, link};
}

QString FeedNoticeContent::symbolName(const std::optional<FeedNoticeStripPresentation>& presentation)
{
    if (!presentation)
        return QStringLiteral("bell.badge");
    if (std::holds_alternative<FeedNoticeStripPresentation::UpdateAvailable>(presentation->kind))
        return QStringLiteral("arrow.down.circle");
    return QStringLiteral("megaphone");
}

double FeedNoticeContent::symbolPointSize(double menuBarScale, bool configurePreview)
{
    // The preview ignores the scale: at 1.5 the strip's symbol grows by half while the preview's
    // stays the same.
    return configurePreview ? kSymbolPointSize : kSymbolPointSize * menuBarScale;
}

} // namespace tessarine::feed
