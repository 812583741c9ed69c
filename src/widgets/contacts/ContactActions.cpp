#include "widgets/contacts/ContactActions.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/messages/MessageSender.h"
#include "platform/words/TextUnits.h"
#include "widgets/contacts/ContactFunctions.h"

#include "platform/process/ProcessRunner.h"

#include <QDesktopServices>
#include <QTimer>

namespace tessarine::widgets::contacts {

LinkOpener LinkOpener::desktop(std::chrono::milliseconds queryTimeout)
{
    return LinkOpener{
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [queryTimeout](const QString& scheme, QObject* context, std::function<void(bool)> answer) {
            platform::ProcessRequest request;
            request.program = QStringLiteral("xdg-mime");
            request.arguments = {QStringLiteral("query"), QStringLiteral("default"),
                                 QStringLiteral("x-scheme-handler/") + scheme};
            request.timeout = queryTimeout;
            platform::ProcessRunner::runAsync(request, context, [answer](const platform::ProcessResult& result) {
                // Without the tool there is no way to tell: let the open itself try (it goes through the
                // same desktop tools, and reports when it cannot start).
                if (!result.started) {
                    answer(true);
                    return;
                }
                answer(result.succeeded() && !result.standardOutput.trimmed().isEmpty());
            });
        },
    };
}

void openLinkWithHandler(LinkOpener& opener, const QString& scheme, const QUrl& link, QObject* context,
                         std::function<void()> failed)
{
    // The opener lives as long as its module (or the test that made it); its open is copied so the answer
    // never reaches back into a caller's frame.
    auto open = opener.open;
    opener.findHandler(scheme, context, [open, link, failed](bool found) {
        if ((!found || !open || !open(link)) && failed)
            failed();
    });
}

void placeFaceTimeCall(const QString& phone, bool audio, const QString& lastPhoneKey,
                       const std::function<void(std::optional<QString>)>& completion,
                       platform::UserDefaults& defaults, LinkOpener& opener, QObject* context)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(phone);
    const std::optional<QString> url = faceTimeCallURL(trimmed, audio);
    if (!url)
        return;
    defaults.setString(lastPhoneKey, trimmed);
    if (completion)
        completion(std::nullopt);
    // No handler, or none that would start: the caller says so rather than nothing happening.
    openLinkWithHandler(opener, QStringLiteral("tel"), callLinkForHandler(*url), context, [completion] {
        if (completion)
            completion(kNoCallHandlerMessage);
    });
}

void sendViaMessages(const QString& phone, const QString& message, platform::MessageSender& sender,
                     std::function<void(SendOutcome)> done)
{
    auto later = [&sender, done](SendOutcome outcome) {
        QTimer::singleShot(0, &sender, [done, outcome] { done(outcome); });
    };
    const QString normalized = normalizePhoneNumber(phone);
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
            done({false, text.isEmpty() ? kSendFallbackMessage : text});
            return;
        }
        }
    });
}

} // namespace tessarine::widgets::contacts
