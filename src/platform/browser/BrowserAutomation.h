#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::platform {

// The two browsers the video remote knows. "chrome" is any Chromium-family browser reached through its
// remote-debugging port; "safari" has no counterpart here and never runs.
enum class VideoBrowserKind { safari, chrome };

// Raw value shown to the user: "Safari" or "Chrome".
QString videoBrowserName(VideoBrowserKind kind);

// A tab that stays the same tab while windows and tabs move: the browser's own target id, with the id
// of the window that holds it.
struct BrowserTabRef {
    int windowId = 0;
    QString targetId;

    bool operator==(const BrowserTabRef&) const = default;
};

// A tab whose probe reported a video during a scan, with the probe's answer as it came.
struct BrowserScanHit {
    QString result;
    BrowserTabRef tab;
};

// Trims white space and line breaks and removes one pair of enclosing double quotes.
QString unquoteScriptResult(const QString& text);

// Runs page scripts in browser tabs. Every call answers through its callback on the main thread, later
// or at once; none blocks. Answers follow one convention: a page script's string result is the answer,
// a script without a value answers a text that is not "error", and a failed script, an unreachable tab
// or a browser that does not answer in time answers "error".
class BrowserAutomation {
public:
    using TextCallback = std::function<void(std::optional<QString>)>;

    virtual ~BrowserAutomation() = default;

    // The browser in front first.
    virtual QList<VideoBrowserKind> browserProbeOrder() const = 0;
    virtual void isAppRunning(VideoBrowserKind browser, std::function<void(bool)> done) = 0;
    virtual void runInFrontDocument(VideoBrowserKind browser, const QString& script, TextCallback done) = 0;
    virtual void runInBrowserTab(VideoBrowserKind browser, const QString& script, const BrowserTabRef& tab,
                                 TextCallback done) = 0;
    virtual void locateFrontTab(VideoBrowserKind browser, std::function<void(std::optional<BrowserTabRef>)> done) = 0;
    // Runs the probe in single-tab windows first, then in every tab of the other windows, and stops at
    // the first tab whose answer is a payload (`isPayload`).
    virtual void scanTabsForVideo(VideoBrowserKind browser, const QString& probeScript,
                                  std::function<bool(const QString&)> isPayload,
                                  std::function<void(std::optional<BrowserScanHit>)> done) = 0;
    // Types Shift-N into the tab itself, as a trusted key press; no window is raised.
    virtual void sendNextEpisodeKeystroke(VideoBrowserKind browser, const BrowserTabRef& tab,
                                          std::function<void(bool)> done) = 0;
};

} // namespace tessarine::platform
