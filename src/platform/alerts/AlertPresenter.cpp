#include "platform/alerts/AlertPresenter.h"

#include "platform/x11/AppActivator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcAlerts, "tessarine.alerts", QtInfoMsg)

namespace tessarine::platform {

namespace {

// Alert windows open at once; each new one is placed this far below and right of the last, so two
// alerts (the focus timer's and the countdown's) never hide one another.
int openAlertWindows = 0;
constexpr int kAlertWindowOffset = 36;

// The notification service's two signals, handed to functions.
class NotificationSignalRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(uint, const QString&)> onAction;
    std::function<void(uint, uint)> onClosed;

public slots:
    void actionInvoked(uint id, const QString& key) { onAction(id, key); }
    void notificationClosed(uint id, uint reason) { onClosed(id, reason); }
};

} // namespace

AlertPresenter& AlertPresenter::shared()
{
    static MessageBoxAlertPresenter window(&AppActivator::shared());
    static NotificationAlertPresenter instance(QDBusConnection::sessionBus(), window,
                                               QGuiApplication::desktopFileName().isEmpty()
                                                   ? QStringLiteral("vantorel.Tessarine")
                                                   : QGuiApplication::desktopFileName());
    return instance;
}

int MessageBoxAlertPresenter::runModal(const Alert& alert)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("tessarineAlert"));
    box.setWindowTitle(QStringLiteral("Tessarine"));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    box.setTextFormat(Qt::PlainText);
    if (alert.style == AlertStyle::warning)
        box.setIcon(QMessageBox::Warning);
    else if (!QApplication::windowIcon().isNull())
        box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    // One role for all keeps the buttons in the order given (roles would reorder them per desktop).
    for (const QString& title : titles)
        buttons.append(box.addButton(title, QMessageBox::ActionRole));
    box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    if (buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    box.setWindowModality(Qt::ApplicationModal);
    const int stacked = openAlertWindows++;
    QTimer::singleShot(0, &box, [this, &box, stacked] {
        if (stacked > 0)
            box.move(box.pos() + QPoint(stacked, stacked) * kAlertWindowOffset);
        if (m_activator)
            m_activator->activateWindow(&box);
    });
    box.exec();
    --openAlertWindows;
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return index < 0 ? 0 : index;
}

NotificationAlertPresenter::NotificationAlertPresenter(QDBusConnection bus, AlertPresenter& fallback,
                                                       QString desktopEntry, std::chrono::milliseconds replyTimeout)
    : m_bus(std::move(bus)), m_fallback(fallback), m_desktopEntry(std::move(desktopEntry)), m_replyTimeout(replyTimeout)
{
}

bool NotificationAlertPresenter::serviceTakesActions()
{
    // A service without actions shows the alert for a few seconds and closes it: a finished timer
    // would then go unnoticed, and its choice could not be made. The window asks instead.
    QEventLoop loop;
    std::optional<QStringList> capabilities;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_replyTimeout.count())), &loop);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError())
            qCInfo(lcAlerts) << "No notification service, showing the alert in a window:" << reply.error().name();
        else
            capabilities = reply.value();
        loop.quit();
    });
    loop.exec();
    if (capabilities && !capabilities->contains(QStringLiteral("actions")))
        qCInfo(lcAlerts) << "The notification service shows no buttons; showing the alert in a window";
    return capabilities && capabilities->contains(QStringLiteral("actions"));
}

int NotificationAlertPresenter::runModal(const Alert& alert)
{
    if (!m_bus.isConnected() || !serviceTakesActions())
        return m_fallback.runModal(alert);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;

    // What the wait learns; shared with the signal handlers, which may outlive this call.
    struct Wait {
        QEventLoop loop;
        std::optional<uint> id;
        std::optional<int> answer;
        bool failed = false;
    };
    auto wait = std::make_shared<Wait>();
    QObject receiver;
    // Signals are matched by path and interface: the service sends them from its unique name.
    auto onAction = [wait](uint id, const QString& key) {
        if (!wait->id || id != *wait->id || wait->answer)
            return;
        bool numeric = false;
        const int index = key.toInt(&numeric);
        wait->answer = numeric ? index : 0; // "default": a click on the notification itself
        wait->loop.quit();
    };
    auto onClosed = [wait](uint id, uint) {
        if (!wait->id || id != *wait->id || wait->answer)
            return;
        wait->answer = 0; // dismissed: the default choice, as Return in the window
        wait->loop.quit();
    };
    auto* relay = new NotificationSignalRelay(&receiver);
    relay->onAction = onAction;
    relay->onClosed = onClosed;
    m_bus.connect(QString(), kPath, kService, QStringLiteral("ActionInvoked"), relay,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(QString(), kPath, kService, QStringLiteral("NotificationClosed"), relay,
                  SLOT(notificationClosed(uint, uint)));

    QStringList actions{QStringLiteral("default"), titles.first()};
    for (int i = 0; i < titles.size(); ++i)
        actions << QString::number(i) << titles[i];
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(alert.style == AlertStyle::warning ? 2 : 1));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // Servers that take markup in the body would read "<" and "&" as tags and entities.
    call << QStringLiteral("Tessarine") << uint(0) << QString() << alert.messageText
         << alert.informativeText.toHtmlEscaped() << actions << hints << int(0);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_replyTimeout.count())), &receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &receiver, [wait](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCInfo(lcAlerts) << "No notification service, showing the alert in a window:" << reply.error().name();
            wait->failed = true;
        } else {
            wait->id = reply.value();
        }
        wait->loop.quit();
    });
    wait->loop.exec();
    // The relay's connections end with `receiver`, at the end of this call.
    if (wait->failed || !wait->id)
        return m_fallback.runModal(alert);
    if (!wait->answer)
        wait->loop.exec();
    // Servers keep a notification whose action was invoked unless told; the answer is given.
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
    close << *wait->id;
    m_bus.asyncCall(close);
    const int answer = wait->answer.value_or(0);
    return answer >= 0 && answer < titles.size() ? answer : 0;
}

} // namespace tessarine::platform

#include "AlertPresenter.moc"
