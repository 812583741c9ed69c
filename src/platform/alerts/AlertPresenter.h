#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QIcon;

namespace tessarine::platform {

class AppActivator;

enum class AlertStyle { informational, warning };

// An alert: a message, a smaller informative text and its buttons in order. The first button is the
// default one (Return).
struct Alert {
    QString messageText;
    QString informativeText;
    AlertStyle style = AlertStyle::informational;
    QStringList buttons;
};

// An alert on screen. Destroying it takes the alert away unanswered, whatever shows it (a window, a
// notification, a notification not yet sent); it may be destroyed from inside its own answer.
class ShownAlert {
public:
    virtual ~ShownAlert() = default;

    // The user asks for the question (a click on the item whose question it is): a window that asks it
    // comes to the front; a notification, which the server may hold out of sight (do-not-disturb), is
    // asked in a window as well, the first answer in either taking both away.
    virtual void bringForward() {}
};

// Gets the index of the button pressed (0 for the first).
using AlertAnswer = std::function<void(int button)>;

// Shows alerts without waiting for them: the caller goes on at once, and the answer comes later from
// the event loop. Nothing here runs a nested event loop, so no timer of the caller's is held while an
// alert waits, and two alerts never wait for one another.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // The running program's presenter: the desktop's notification service when one runs, else a
    // window brought to the front.
    static AlertPresenter& shared();

    // Shows the alert. `onAnswer` runs at most once, never from inside this call, with the button the
    // user pressed; an alert without buttons gets one, "OK". The alert stays until answered or until
    // the returned object is destroyed.
    [[nodiscard]] virtual std::unique_ptr<ShownAlert> show(const Alert& alert, AlertAnswer onAnswer) = 0;
};

// The alert as a window ("tessarineAlert"). Its buttons keep their given order on every desktop; with
// more than one button it closes only through a button, as a choice is asked for. It blocks no other
// window of the program: the widget that raised it stays usable. Alerts may outlive the presenter that
// showed them; `activator`, when given, outlives them all.
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    explicit MessageBoxAlertPresenter(AppActivator* activator = nullptr) : m_activator(activator) {}

    std::unique_ptr<ShownAlert> show(const Alert& alert, AlertAnswer onAnswer) override;

private:
    AppActivator* m_activator;
};

// How a notification names the program's icon, for servers that do not look it up from the desktop
// entry: `name` is an icon-theme name (the installed icon), `file` an image file with the icon.
struct NotificationIcon {
    QString name;
    QString file;

    // The installed icon `iconName` (found in the icon folders of the data directories), else
    // `fallback` written as a PNG into `cacheFolder`. Empty when neither can be had.
    static NotificationIcon find(const QString& iconName, const QStringList& dataDirectories,
                                 const QString& cacheFolder, const QIcon& fallback);

    // The program's icon as find() gives it, with the application's window icon as the fallback, looked
    // up at each call until found: the program sets its window icon only once the strip has shown, and an
    // alert may be made (and even shown) before that.
    static std::function<NotificationIcon()> forProgram(QString iconName, QStringList dataDirectories,
                                                        QString cacheFolder);
};

// The alert as a desktop notification (org.freedesktop.Notifications): the message as its summary, the
// informative text as its body, each button as an action; the program's desktop entry and icon as
// hints. It stays until answered; closing it answers the first button, as Return does in the window.
// The fallback window shows the alert instead when no service answers within `replyTimeout`, when it
// answers with an error or cannot show buttons, and when the service goes away (or is replaced) while
// the notification waits: the question is still asked.
class NotificationAlertPresenter final : public AlertPresenter {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    NotificationAlertPresenter(QDBusConnection bus, AlertPresenter& fallback, QString desktopEntry,
                               NotificationIcon icon = {},
                               std::chrono::milliseconds replyTimeout = std::chrono::seconds(3));
    // The icon asked of `icon` at each notification.
    NotificationAlertPresenter(QDBusConnection bus, AlertPresenter& fallback, QString desktopEntry,
                               std::function<NotificationIcon()> icon,
                               std::chrono::milliseconds replyTimeout = std::chrono::seconds(3));
    ~NotificationAlertPresenter();

    std::unique_ptr<ShownAlert> show(const Alert& alert, AlertAnswer onAnswer) override;

private:
    class Relay;
    struct Pending;

    QDBusConnection m_bus;
    AlertPresenter& m_fallback;
    QString m_desktopEntry;
    std::function<NotificationIcon()> m_icon;
    std::chrono::milliseconds m_replyTimeout;
    // Follows the service and its signals for every alert shown; made at the first.
    std::unique_ptr<Relay> m_relay;
};

} // namespace tessarine::platform
