#pragma once

#include <QString>
#include <QStringList>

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

    // The running program's presenter: a QMessageBox brought to the front.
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

} // namespace tessarine::platform
