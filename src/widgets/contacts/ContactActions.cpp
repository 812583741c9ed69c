/*
 * Turns a typed number into a call link opened by a desktop application, or into a text handed to
 * a message sender. For calls, the opener first looks up a handler without blocking, and only a
 * positive answer leads to the open, so a failure can be reported as either no handler or one that
 * did not start. For texts, input is checked first and each sender result is mapped to a success
 * flag and a line to show. Outcomes come back through callbacks, not return values.
 */
#include "widgets/contacts/ContactActions.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/messages/MessageSender.h"
#include "platform/words/TextUnits.h"
#include "widgets/contacts/ContactFunctions.h"

#include "platform/process/ProcessRunner.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/DesktopOpener.h"

#include <QTimer>

namespace tessarine::widgets::contacts {

// Both functions share one slot on the heap: the check fills it and the open empties it. The
// shared pointer keeps the slot alive through the asynchronous steps, even if the LinkOpener
// itself is gone.
LinkOpener LinkOpener::desktop(std::chrono::milliseconds queryTimeout)
{
    // The handler the last check named, which the open that follows it starts.
    auto handler = std::make_shared<std::optional<platform::DesktopEntry>>();
    return LinkOpener{
        [handler](const QUrl& url) {
            // Taking the entry out makes it good for one open; another open without a new check
            // goes to the desktop's handler instead of reusing it.
            if (const std::optional<platform::DesktopEntry> entry = std::exchange(*handler, std::nullopt))
                return platform::startEntryWith(*entry, {url.toString(QUrl::FullyEncoded)});
            return platform::openWithDesktopHandler(url);
        },
        [queryTimeout, handler](const QString& scheme, QObject* context, std::function<void(bool)> answer) {
            // Forgets the entry of an earlier check, so a lookup that fails or names nothing can't
            // leave another scheme's application to be started.
            handler->reset();
            platform::ProcessRequest request;
            request.program = QStringLiteral("xdg-mime");
            request.arguments = {QStringLiteral("query"), QStringLiteral("default"),
                                 QStringLiteral("x-scheme-handler/") + scheme};
            request.timeout = queryTimeout;
            platform::ProcessRunner::runAsync(request, context,
                                              [answer, handler, context](const platform::ProcessResult& result) {
                                                  // Without the tool there is no way to tell: let the open itself try (it goes through the
                                                  // same desktop tools, and reports when it cannot start).
                                                  if (!result.started) {
                                                      // The slot is still empty here, so the open that
                                                      // follows falls through to openWithDesktopHandler.
                                                      answer(true);
                                                      return;
                                                  }
                                                  const QString id = QString::fromUtf8(result.standardOutput).trimmed();
                                                  // Output is trimmed because the tool ends its line
                                                  // with a newline. A run that succeeds but prints
                                                  // nothing names no application, so it counts as no
                                                  // handler too.
                                                  if (!result.succeeded() || id.isEmpty()) {
                                                      answer(false);
                                                      return;
                                                  }
                                                  // Its entry is read on a worker, as any file is.
                                                  platform::runInBackground(
                                                      context, [id] { return platform::applicationEntryForId(id); },
                                                      [answer, handler](std::optional<platform::DesktopEntry> entry) {
                                                          *handler = std::move(entry);
                                                          // Comes after the slot is filled, because the answer
                                                          // may open the link at once. The answer is yes even
                                                          // when no entry was found for the id; the open then
                                                          // uses the desktop's handler.
                                                          answer(true);
                                                      });
                                              });
        },
    };
}

void openLinkWithHandler(LinkOpener& opener, const QString& scheme, const QUrl& link, QObject* context,
                         std::function<void(std::optional<LinkFailure>)> done)
{
    // The opener lives as long as its module (or the test that made it); its open is copied so the answer
    // never reaches back into a caller's frame.
    auto open = opener.open;
    // Everything the callback needs is captured by value, as it can run after this function has
    // returned. An empty `open` is reported as didNotStart, and an empty `done` is simply not
    // called.
    opener.findHandler(scheme, context, [open, link, done](bool found) {
        std::optional<LinkFailure> failure;
        if (!found)
            failure = LinkFailure::noHandler;
        else if (!open || !open(link))
            failure = LinkFailure::didNotStart;
        if (done)
            done(failure);
    });
}

// Text that yields no link returns before anything is stored or any callback runs. Otherwise the
// number is remembered even if the call later fails, and completion first gets none, to clear the
// old status, then a second call only on failure.
void placeFaceTimeCall(const QString& phone, bool audio, const QString& lastPhoneKey,
                       const std::function<void(std::optional<QString>)>& completion, platform::UserDefaults& defaults,
                       LinkOpener& opener, QObject* context, const std::function<void(bool lookingUp)>& lookingUp)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(phone);
    const std::optional<QString> url = faceTimeCallURL(trimmed, audio);
    if (!url)
        return;
    defaults.setString(lastPhoneKey, trimmed);
    if (completion)
        completion(std::nullopt);
    if (lookingUp)
        lookingUp(true);
    // No handler, or one that would not start: the caller says so rather than nothing happening.
    openLinkWithHandler(opener, QStringLiteral("tel"), callLinkForHandler(*url), context,
                        [completion, lookingUp](std::optional<LinkFailure> failure) {
                            // The lookup is reported as over before the failure line is delivered,
                            // so the caller has left its busy state when the message arrives.
                            if (lookingUp)
                                lookingUp(false);
                            if (failure && completion)
                                completion(*failure == LinkFailure::noHandler ? kNoCallHandlerMessage
                                                                              : kCallHandlerDidNotStartMessage);
                        });
}

void sendViaMessages(const QString& phone, const QString& message, platform::MessageSender& sender,
                     std::function<void(SendOutcome)> done)
{
    // Puts off early failures to the next pass of the event loop, so `done` never runs inside this
    // call for bad input. The timer is bound to the sender: if the sender is destroyed first,
    // `done` is not called.
    auto later = [&sender, done](SendOutcome outcome) {
        QTimer::singleShot(0, &sender, [done, outcome] { done(outcome); });
    };
    const QString normalized = normalizePhoneNumber(phone);
    // The number is checked before the text, so with both blank only the phone line is reported.
    if (normalized.isEmpty()) {
        later({false, QStringLiteral("Enter a phone number.")});
        return;
    }
    const QString text = platform::trimmedWhitespaceAndNewlines(message);
    if (text.isEmpty()) {
        later({false, QStringLiteral("Enter a message to send.")});
        return;
    }
    sender.send(normalized, text, [done](platform::MessageSendOutcome outcome) {
        switch (outcome.kind) {
        case platform::MessageSendOutcome::Kind::sent:
            done({true, {}});
            return;
        case platform::MessageSendOutcome::Kind::noDevice:
            done({false, kNoMessageDeviceMessage});
            return;
        case platform::MessageSendOutcome::Kind::failed: {
            const QString text = platform::trimmedWhitespaceAndNewlines(outcome.message);
            // A failure whose message is empty or only whitespace gets the fallback line, so the
            // user is not shown a blank status.
            done({false, text.isEmpty() ? kSendFallbackMessage : text});
            return;
        }
        }
    });
}

} // namespace tessarine::widgets::contacts
