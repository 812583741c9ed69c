#pragma once

#include "settings/SettingsEnums.h"
#include "strip/EntryCache.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::widgets::desk {

using settings::WebSearchBrowser;

// What the browser choice is called on screen. "safari" has no browser of its own here: it is the
// desktop's default browser.
QString webSearchBrowserTitle(WebSearchBrowser browser);

// Where the two search addresses go: scheme and host only, e.g. "https://www.google.com". The
// environment variable TESSARINE_SEARCH_URL replaces the default.
QString searchBaseAddress();

// Each returns the address as it is built (checked by QUrl, never rewritten by it), or none.
// The web rule opens anything that looks like a site; the maps rule only complete web addresses.
std::optional<QString> directWebURL(const QString& trimmedText);
std::optional<QString> directMapsURL(const QString& trimmedText);
std::optional<QString> webSearchURL(const QString& text, const QString& base = searchBaseAddress());
std::optional<QString> mapsSearchURL(const QString& text, const QString& base = searchBaseAddress());

// Opens an absolute web address in the chosen browser.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    static BrowserLauncher& shared();
    virtual void openInBrowser(const QString& url, WebSearchBrowser browser) = 0;
};

// "chrome" starts the first installed Chrome or Chromium entry of the applications folders with the
// address as one argument of its Exec line, once the entries are looked up on the workers; "safari", or
// no such entry, hands the address to the desktop's default handler. Nothing goes through a shell.
class DesktopBrowserLauncher : public BrowserLauncher {
public:
    using DefaultHandler = std::function<void(const QString& url)>;
    // The entry ids taken as Chrome, in order of preference.
    static const QStringList& chromeEntryIds();

    explicit DesktopBrowserLauncher(DefaultHandler defaultHandler = systemDefaultHandler,
                                    strip::EntryCache& entries = strip::EntryCache::shared());
    void openInBrowser(const QString& url, WebSearchBrowser browser) override;
    // The program and arguments that start the browser of this entry with the address; none when it
    // cannot.
    static std::optional<QStringList> chromeCommand(const platform::DesktopEntry& entry, const QString& url);
    // xdg-open with the address as its one argument, else the toolkit's opener.
    static void systemDefaultHandler(const QString& url);

private:
    DefaultHandler m_defaultHandler;
    strip::EntryCache& m_entries;
    // Answers that come after the launcher went are dropped with it.
    QObject m_alive;
};

// Trims the text; opens the direct address of the widget's rule, or else its search address.
void openWebSearch(const QString& text, WebSearchBrowser browser,
                   BrowserLauncher& launcher = BrowserLauncher::shared());
void openMapsSearch(const QString& text, WebSearchBrowser browser,
                    BrowserLauncher& launcher = BrowserLauncher::shared());

} // namespace tessarine::widgets::desk
