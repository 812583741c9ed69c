/*
 * Turns typed text into a web address and opens it in the chosen browser. openWebSearch and
 * openMapsSearch trim the text, try the direct address of their rule and fall back to a search
 * address; blank text opens nothing. The result goes to a BrowserLauncher, whose desktop version
 * either calls the default handler at once or first waits for a lookup of installed Chrome
 * entries. On that second path, a missing entry, an unusable command or a failed start ends at the
 * default handler.
 */
#include "widgets/desk/SearchTargets.h"

#include "platform/words/TextUnits.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/DetachedProcess.h"
#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/ExecLine.h"
#include "platform/workspace/DesktopOpener.h"

#include <QUrl>

namespace tessarine::widgets::desk {

namespace {

// Longer text is cut to this length, not refused.
constexpr int kMaxTextLength = 2000;

bool containsWhitespace(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

bool startsWithWebScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The text itself when QUrl takes it as a web address with a host.
std::optional<QString> checkedWebAddress(const QString& text, const QString& requiredScheme = {})
{
    // Strict mode rejects malformed text instead of repairing it, which matters because the text,
    // not the parsed QUrl, is returned.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Without a required scheme both http and https pass. A required one is compared with the
    // lower-cased scheme, so it must be given in lower case.
    if (requiredScheme.isEmpty() ? (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                                 : scheme != requiredScheme)
        return std::nullopt;
    return text;
}

// Query values keep only the unreserved characters, so "+", "&", "=" and "#" reach the search as typed.
QString queryValue(const QString& text)
{
    // The encoded result is plain ASCII, so Latin-1 loses nothing: "a+b & c" becomes
    // "a%2Bb%20%26%20c", and "é" becomes "%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Trims before cutting, so that surrounding blanks do not use up the length; none when nothing is
// left.
std::optional<QString> prepared(const QString& text)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return platform::graphemePrefix(trimmed, kMaxTextLength);
}

} // namespace

QString webSearchBrowserTitle(WebSearchBrowser browser)
{
    switch (browser) {
    case WebSearchBrowser::safari:
        return QStringLiteral("Default browser");
    case WebSearchBrowser::chrome:
        return QStringLiteral("Chrome");
    }
    return {};
}

QString searchBaseAddress()
{
    const QString configured = qEnvironmentVariable("TESSARINE_SEARCH_URL");
    QString base = configured.isEmpty() ? QStringLiteral("https://www.google.com") : configured;
    // The paths added to the base begin with their own slash, so any number of trailing ones is
    // dropped here.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// Decides whether text is an address or something to search for. Text with whitespace is never an
// address. A full http or https address is taken as typed, a local host name gets http, and
// another host with a dot gets https; the rest, such as "weather", gives none, and the caller
// searches for it.
std::optional<QString> directWebURL(const QString& trimmedText)
{
    const QString s = platform::graphemePrefix(trimmedText, kMaxTextLength);
    if (s.isEmpty() || containsWhitespace(s))
        return std::nullopt;
    if (startsWithWebScheme(s))
        return checkedWebAddress(s);
    // Only the part before the first slash and colon is judged: "localhost:8080/x" gives
    // "localhost", and "news/a.b" gives "news", which has no dot. The address is still built from
    // the whole text, port and path included.
    QString hostPart = s.section(u'/', 0, 0);
    hostPart = hostPart.section(u':', 0, 0);
    if (hostPart.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || hostPart == QLatin1String("127.0.0.1")) {
        // Only when the address really goes to this machine: "localhost:80@example.com" goes elsewhere.
        const QString candidate = QStringLiteral("http://") + s;
        const QUrl url(candidate, QUrl::StrictMode);
        const QString host = url.host().toLower();
        if (url.isValid() && (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")))
            return candidate;
    }
    if (hostPart.contains(u'.'))
        return checkedWebAddress(QStringLiteral("https://") + s, QStringLiteral("https"));
    return std::nullopt;
}

// A bare "youtube.com" gives none here, unlike in directWebURL, and so becomes a maps query.
std::optional<QString> directMapsURL(const QString& trimmedText)
{
    const QString s = platform::graphemePrefix(trimmedText, kMaxTextLength);
    if (s.isEmpty() || containsWhitespace(s) || !startsWithWebScheme(s))
        return std::nullopt;
    return checkedWebAddress(s);
}

std::optional<QString> webSearchURL(const QString& text, const QString& base)
{
    const std::optional<QString> s = prepared(text);
    if (!s)
        return std::nullopt;
    // The check also covers the base: one configured without a scheme has no host for QUrl, so the
    // result is none and no search opens.
    return checkedWebAddress(base + QStringLiteral("/search?q=") + queryValue(*s));
}

std::optional<QString> mapsSearchURL(const QString& text, const QString& base)
{
    const std::optional<QString> s = prepared(text);
    if (!s)
        return std::nullopt;
    return checkedWebAddress(base + QStringLiteral("/maps/search/?api=1&query=") + queryValue(*s));
}

// Created at the first call and kept until the program ends, so callers may hold the reference but
// must not delete it.
BrowserLauncher& BrowserLauncher::shared()
{
    static DesktopBrowserLauncher instance;
    return instance;
}

const QStringList& DesktopBrowserLauncher::chromeEntryIds()
{
    static const QStringList ids{
        QStringLiteral("google-chrome"),
        QStringLiteral("com.google.Chrome"),
        QStringLiteral("google-chrome-beta"),
        QStringLiteral("google-chrome-unstable"),
        QStringLiteral("chromium"),
        QStringLiteral("chromium-browser"),
        QStringLiteral("org.chromium.Chromium"),
    };
    return ids;
}

DesktopBrowserLauncher::DesktopBrowserLauncher(DefaultHandler defaultHandler, strip::EntryCache& entries)
    : m_defaultHandler(std::move(defaultHandler)), m_entries(entries)
{
}

// Fills the entry's Exec line with the address and its other fields, then replaces the program by
// its resolved path. None, for a line that does not parse or a program that is not found, tells
// openInBrowser to try the next entry.
std::optional<QStringList> DesktopBrowserLauncher::chromeCommand(const platform::DesktopEntry& entry,
                                                                 const QString& url)
{
    platform::ExecFields fields;
    fields.name = entry.displayName();
    fields.icon = entry.icon;
    fields.desktopFilePath = entry.filePath;
    fields.urls = {url};
    auto command = platform::parseExecLine(entry.exec, fields);
    if (!command)
        return std::nullopt;
    // An entry without an address code still gets the address, as its last argument.
    if (!entry.exec.contains(QLatin1String("%u"), Qt::CaseInsensitive))
        command->append(url);
    const QString program = platform::resolvedProgram(command->first());
    if (program.isEmpty())
        return std::nullopt;
    (*command)[0] = program;
    return *command;
}

void DesktopBrowserLauncher::openInBrowser(const QString& url, WebSearchBrowser browser)
{
    if (browser != WebSearchBrowser::chrome) {
        m_defaultHandler(url);
        return;
    }
    // The answer may come after this call has returned, so the address is captured by value. The
    // callback uses this, and m_alive is passed along to tie it to the launcher's life.
    m_entries.whenInstalled(chromeEntryIds(), &m_alive, [this, url](const strip::EntryCache::Entries& installed) {
        for (const platform::DesktopEntry& entry : installed) {
            const std::optional<QStringList> command = chromeCommand(entry, url);
            if (!command)
                continue;
            platform::DetachedProcessRequest request;
            request.program = command->first();
            request.arguments = command->mid(1);
            // This callback holds copies of the handler and the address instead of this, so it
            // does not need the launcher to be alive. A failed start goes to the default handler,
            // not to the next entry.
            platform::startDetachedInBackground(std::move(request), nullptr,
                                                [fallBack = m_defaultHandler, url](const auto& started) {
                                                    if (!started)
                                                        fallBack(url);
                                                });
            // The first entry that gives a command wins.
            return;
        }
        // Reached when the list is empty or none of its entries gives a command.
        m_defaultHandler(url);
    });
}

void DesktopBrowserLauncher::systemDefaultHandler(const QString& url)
{
    // The desktop's handler, which says so when nothing opens the link.
    platform::openWithDesktopHandler(QUrl(url, QUrl::StrictMode));
}

void openWebSearch(const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    // The direct address comes first: "youtube.com" opens the site, while "weather rome" has a
    // space and goes on to the search.
    std::optional<QString> url = directWebURL(trimmed);
    if (!url)
        url = webSearchURL(trimmed);
    if (url)
        launcher.openInBrowser(*url, browser);
}

void openMapsSearch(const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    // Only a complete http or https address is opened directly; a place name is searched for.
    std::optional<QString> url = directMapsURL(trimmed);
    if (!url)
        url = mapsSearchURL(trimmed);
    if (url)
        launcher.openInBrowser(*url, browser);
}

} // namespace tessarine::widgets::desk
