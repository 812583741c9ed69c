#include "widgets/contacts/ContactActions.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/messages/MessageSender.h"
#include "platform/words/TextUnits.h"
#include "widgets/contacts/ContactFunctions.h"

#include <QDesktopServices>
#include <QProcess>
#include <QTimer>

namespace tessarine::widgets::contacts {

LinkOpener& LinkOpener::shared()
{
    static LinkOpener opener{
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](const QString& scheme) {
            QProcess query;
            query.setStandardInputFile(QProcess::nullDevice());
            query.start(QStringLiteral("xdg-mime"),
                        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
            // Without the tool there is no way to tell: let the open itself try.
            if (!query.waitForStarted(1000))
                return true;
            if (!query.waitForFinished(2000)) {
                query.kill();
                query.waitForFinished(500);
                return true;
            }
            return !query.readAllStandardOutput().trimmed().isEmpty();
        },
    };
    return opener;
}

void placeFaceTimeCall(const QString& phone, bool audio, const QString& lastPhoneKey,
                       const std::function<void(std::optional<QString>)>& completion,
                       platform::UserDefaults& defaults, LinkOpener& opener)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(phone);
    const std::optional<QString> url = faceTimeCallURL(trimmed, audio);
    if (!url)
        return;
    defaults.setString(lastPhoneKey, trimmed);
    if (completion)
        completion(std::nullopt);
    // No handler, or none that would start: the caller says so rather than nothing happening.
    if (!opener.hasHandler(QStringLiteral("tel")) || !opener.open(callLinkForHandler(*url))) {
        if (completion)
            completion(kNoCallHandlerMessage);
    }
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
