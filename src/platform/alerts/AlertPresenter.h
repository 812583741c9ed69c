#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>

namespace tessarine::platform {

class AppActivator;

enum class AlertStyle { informational, warning };

// A modal alert: a message, a smaller informative text and its buttons in order. The first button is
// the default one (Return).
struct Alert {
    QString messageText;
    QString informativeText;
    AlertStyle style = AlertStyle::informational;
    QStringList buttons;
};

// Shows alerts modally. Timers keep firing while an alert waits for its answer.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // The running program's presenter: the desktop's notification service when one runs, else a
    // QMessageBox brought to the front.
    static AlertPresenter& shared();

    // Shows the alert and waits; returns the index of the button pressed (0 for the first). An alert
    // without buttons gets one, "OK".
    virtual int runModal(const Alert& alert) = 0;
};

// The alert as a QMessageBox ("tessarineAlert"). Its buttons keep their given order on every desktop;
// with more than one button it closes only through a button, as a choice is asked for.
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    explicit MessageBoxAlertPresenter(AppActivator* activator = nullptr) : m_activator(activator) {}

    int runModal(const Alert& alert) override;

private:
    AppActivator* m_activator;
};

// The alert as a desktop notification (org.freedesktop.Notifications): the message as its summary, the
// informative text as its body, each button as an action, the program's desktop entry as a hint. It
// stays until answered; closing it answers the first button, as Return does in the window. When no
// service answers within `replyTimeout`, it answers with an error, or it cannot show buttons, the
// fallback window shows the alert instead. Waiting never blocks the event loop.
class NotificationAlertPresenter final : public AlertPresenter {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    NotificationAlertPresenter(QDBusConnection bus, AlertPresenter& fallback, QString desktopEntry,
                               std::chrono::milliseconds replyTimeout = std::chrono::seconds(3));

    int runModal(const Alert& alert) override;

private:
    // Whether a service answers and shows buttons ("actions" among its capabilities).
    bool serviceTakesActions();

    QDBusConnection m_bus;
    AlertPresenter& m_fallback;
    QString m_desktopEntry;
    std::chrono::milliseconds m_replyTimeout;
};

} // namespace tessarine::platform
