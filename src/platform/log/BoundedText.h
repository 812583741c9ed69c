#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessarine::platform {

// Longest quote of outside text (a server's answer, a message from a peer) that goes into one log
// line: enough to recognise an error page, never the whole page on every refresh.
inline constexpr qsizetype kLogExcerptChars = 300;
// Longest error text a view is handed: one or two lines of a popover, and a tooltip that lays out at once.
inline constexpr qsizetype kDisplayTextChars = 300;

// The start of `bytes` as one log-safe line: invalid UTF-8 replaced, line breaks and other control
// characters shown as spaces (so a body cannot forge log lines), and, when cut, "… (N bytes)" after it.
QString excerptForLog(QByteArrayView bytes, qsizetype maxChars = kLogExcerptChars);
QString excerptForLog(QStringView text, qsizetype maxChars = kLogExcerptChars);

// `text` fit for a label or tooltip: runs of white space become one space, control characters go,
// and text longer than `maxChars` ends in "…" instead. Short, clean text comes back unchanged.
QString boundedDisplayText(const QString& text, qsizetype maxChars = kDisplayTextChars);

// Longest server message a view quotes as it stands: a sentence, never a page.
inline constexpr qsizetype kServerMessageChars = 160;
// A server's error body as a message fit to quote to the user: plain UTF-8 text of at most `maxChars`
// (after white space is collapsed) that is not markup. None for an empty body, an HTML or XML page,
// bytes that are not text, or anything longer: the caller then says what failed in its own words.
std::optional<QString> shortServerMessage(QByteArrayView body, qsizetype maxChars = kServerMessageChars);

} // namespace tessarine::platform
