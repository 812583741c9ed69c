#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace tessarine::platform {
class MessageSender;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::contacts {

// Opens call and draft links through the desktop's handlers.
struct LinkOpener {
    std::function<bool(const QUrl&)> open;
    // Asks whether some application handles links of the scheme ("tel", "sms") without waiting for the
    // answer: `answer` runs later, on the main thread, while `context` lives.
    std::function<void(const QString& scheme, QObject* context, std::function<void(bool found)> answer)> findHandler;

    // The desktop's default handler, as xdg-mime reports it, for the check; opening starts that
    // application with the link (false when it cannot start), or hands the link to the desktop's handler
    // when no check named one. A query that has not answered within `queryTimeout` counts as no handler, since a
    // desktop that cannot name one within it would not open the link either.
    static LinkOpener desktop(std::chrono::milliseconds queryTimeout);
};

// Why a link did not open.
enum class LinkFailure {
    noHandler,   // no application takes links of the scheme
    didNotStart, // the one that does could not be started
};

// Opens the link when the scheme has a handler that takes it. `done` hears how it went (none: opened),
// later, on the main thread, while `context` lives.
void openLinkWithHandler(LinkOpener& opener, const QString& scheme, const QUrl& link, QObject* context,
                         std::function<void(std::optional<LinkFailure>)> done);

inline const QString kFaceTimeLastPhoneKey = QStringLiteral("tessarine_facetime_last_phone");
inline const QString kFaceTimeAutoPressCallKey = QStringLiteral("tessarine_facetime_auto_press_call");
inline const QString kQuickTextLastPhoneKey = QStringLiteral("tessarine_quicktext_last_phone");
inline const QString kQuickTextStripPendingPhoneKey = QStringLiteral("tessarine_quicktext_strip_pending_phone");

inline const QString kNoCallHandlerMessage = QStringLiteral("No app on this computer places phone calls (tel: links).");
inline const QString kCallHandlerDidNotStartMessage =
    QStringLiteral("The app that places phone calls could not be started.");
inline const QString kNoDraftHandlerMessage =
    QStringLiteral("No app on this computer opens text messages (sms: links).");
inline const QString kDraftHandlerDidNotStartMessage =
    QStringLiteral("The app that opens text messages could not be started.");
inline const QString kNoMessageDeviceMessage =
    QStringLiteral("No phone that sends texts is reachable through KDE Connect. Use Open in Messages.");
inline const QString kSendFallbackMessage = QStringLiteral("The phone didn’t send the message. Use Open in Messages.");
inline const QString kHandedOffMessage = QStringLiteral("Handed off to Messages (delivery isn’t confirmed here).");
inline const QString kAutoPressUnavailableReason = QStringLiteral(
    "Not available on this desktop: Tessarine can’t press Call in another app, so you tap Call yourself.");

// Places a call to the typed number: remembers the trimmed text under `lastPhoneKey`, clears the
// caller's status (completion with none) and opens the call in the desktop's call handler as a "tel:"
// link. Nothing happens for text without a number. When no handler takes the link, or the one that
// does cannot start, the completion receives one line saying so, later, while `context` lives.
// `lookingUp` hears true while the handler is being looked up, false once that is over.
void placeFaceTimeCall(const QString& phone, bool audio, const QString& lastPhoneKey,
                       const std::function<void(std::optional<QString>)>& completion, platform::UserDefaults& defaults,
                       LinkOpener& opener, QObject* context, const std::function<void(bool lookingUp)>& lookingUp = {});

// How a background send ended: success, or a failure with the line to show.
struct SendOutcome {
    bool success = false;
    QString message;
};

// Checks the number and text, then hands the normalised number and the trimmed text to the sender.
// `done` runs once, later, on the calling thread.
void sendViaMessages(const QString& phone, const QString& message, platform::MessageSender& sender,
                     std::function<void(SendOutcome)> done);

} // namespace tessarine::widgets::contacts
