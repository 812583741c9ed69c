#include "platform/alerts/AlertPresenter.h"

#include "platform/files/PngEncoding.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/StartGate.h"
#include "platform/work/WorkerPool.h"
#include "platform/x11/AppActivator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcAlerts, "tessarine.alerts", QtInfoMsg)

namespace tessarine::platform {

// Hands an answer over once: a later one, or one after the alert was taken away, is dropped. Not in the
// anonymous namespace: NotificationAlertPresenter::Pending, which has external linkage, holds one.
struct AnswerOnce {
    AlertAnswer onAnswer;
    bool done = false;

    // The callback may destroy what holds this; nothing here is touched after it.
    void give(int button)
    {
        if (done)
            return;
        done = true;
        if (AlertAnswer answer = std::exchange(onAnswer, nullptr))
            answer(button);
    }
    void drop()
    {
        done = true;
        onAnswer = nullptr;
    }
};

namespace {

// Alert windows open at once; each new one is placed this far below and right of the last, so two
// alerts (the focus timer's and the countdown's) never hide one another.
int openAlertWindows = 0;
constexpr int kAlertWindowOffset = 36;
constexpr int kIconFileSize = 128;

QStringList buttonTitles(const Alert& alert)
{
    return alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
}

class WindowAlert final : public ShownAlert {
public:
    WindowAlert(QMessageBox* box, std::shared_ptr<AnswerOnce> answer, AppActivator* activator)
        : m_box(box), m_answer(std::move(answer)), m_activator(activator)
    {
    }
    ~WindowAlert() override
    {
        m_answer->drop();
        if (m_box) {
            m_box->hide();
            m_box->deleteLater();
        }
    }

    void bringForward() override
    {
        if (!m_box)
            return;
        m_box->show();
        m_box->raise();
        if (m_activator)
            m_activator->activateWindow(m_box);
    }

private:
    QPointer<QMessageBox> m_box;
    std::shared_ptr<AnswerOnce> m_answer;
    AppActivator* m_activator;
};

} // namespace

AlertPresenter& AlertPresenter::shared()
{
    static MessageBoxAlertPresenter window(&AppActivator::shared());
    static const QString desktopEntry = QGuiApplication::desktopFileName().isEmpty()
                                            ? QStringLiteral("vantorel.Tessarine")
                                            : QGuiApplication::desktopFileName();
    static const auto icon = NotificationIcon::forProgram(
        desktopEntry, QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), AppPaths::cachesDir());
    static NotificationAlertPresenter instance(QDBusConnection::sessionBus(), window, desktopEntry, icon);
    // Once the window icon is set, its file is written well before a first alarm is up to read it.
    static const bool primed = [] {
        StartGate::whenOpen(QCoreApplication::instance(), [] { (void)icon(); });
        return true;
    }();
    (void)primed;
    return instance;
}

// --- The window -----------------------------------------------------------------------------------

std::unique_ptr<ShownAlert> MessageBoxAlertPresenter::show(const Alert& alert, AlertAnswer onAnswer)
{
    auto* box = new QMessageBox;
    box->setObjectName(QStringLiteral("tessarineAlert"));
    box->setWindowTitle(QStringLiteral("Tessarine"));
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    box->setTextFormat(Qt::PlainText);
    if (alert.style == AlertStyle::warning)
        box->setIcon(QMessageBox::Warning);
    else if (!QApplication::windowIcon().isNull())
        box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    QList<QAbstractButton*> buttons;
    // One role for all keeps the buttons in the order given (roles would reorder them per desktop).
    for (const QString& title : buttonTitles(alert))
        buttons.append(box->addButton(title, QMessageBox::ActionRole));
    box->setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    if (buttons.size() == 1)
        box->setEscapeButton(buttons.first());
    // Not modal: the strip and the widget that raised the alert stay usable, so the alarm can be
    // stopped there too and a second alert never waits behind the first.
    box->setWindowModality(Qt::NonModal);
    const int stacked = openAlertWindows++;
    QObject::connect(box, &QObject::destroyed, [] { --openAlertWindows; });

    auto answer = std::make_shared<AnswerOnce>();
    answer->onAnswer = std::move(onAnswer);
    QObject::connect(box, &QDialog::finished, box, [box, buttons, answer] {
        const int index = static_cast<int>(buttons.indexOf(box->clickedButton()));
        box->deleteLater();
        answer->give(index < 0 ? 0 : index);
    });
    box->show();
    // Placed and brought forward on the next turn. The call belongs to the window, which can outlive this
    // presenter, so it keeps what it needs itself; a window answered or taken away by then is left alone.
    QTimer::singleShot(0, box, [box, stacked, activator = m_activator] {
        if (!box->isVisible())
            return;
        if (stacked > 0)
            box->move(box->pos() + QPoint(stacked, stacked) * kAlertWindowOffset);
        if (activator)
            activator->activateWindow(box);
    });
    return std::make_unique<WindowAlert>(box, answer, m_activator);
}

// --- The program's icon for notification servers ----------------------------------------------------

NotificationIcon NotificationIcon::find(const QString& iconName, const QStringList& dataDirectories,
                                        const QString& cacheFolder, const QIcon& fallback)
{
    // The sizes an install puts the icon at, the scalable one first.
    static const QStringList kPlaces = {QStringLiteral("scalable/apps/%1.svg"), QStringLiteral("256x256/apps/%1.png"),
                                        QStringLiteral("128x128/apps/%1.png"), QStringLiteral("64x64/apps/%1.png"),
                                        QStringLiteral("48x48/apps/%1.png")};
    for (const QString& data : dataDirectories) {
        for (const QString& place : kPlaces) {
            const QString file = data + QStringLiteral("/icons/hicolor/") + place.arg(iconName);
            if (QFileInfo(file).isFile())
                return {iconName, file};
        }
    }
    // Run from the build tree: the icon exists only inside the program, and a server in another
    // process needs a file. PNG, which every server reads (some read no SVG).
    if (fallback.isNull() || cacheFolder.isEmpty())
        return {};
    const QImage image = fallback.pixmap(kIconFileSize, kIconFileSize).toImage();
    if (image.isNull())
        return {};
    const QString file = cacheFolder + QStringLiteral("/notification-icon.png");
    workerPool().start([image, cacheFolder, file] {
        if (!AppPaths::ensurePrivateDirectory(cacheFolder))
            return;
        const std::optional<QByteArray> png = encodePng(image);
        QSaveFile out(file);
        if (png && out.open(QIODevice::WriteOnly) && out.write(*png) == png->size())
            out.commit();
    });
    return {QString(), file};
}

std::function<NotificationIcon()> NotificationIcon::forProgram(QString iconName, QStringList dataDirectories,
                                                               QString cacheFolder)
{
    auto found = std::make_shared<std::optional<NotificationIcon>>();
    return [iconName = std::move(iconName), dataDirectories = std::move(dataDirectories),
            cacheFolder = std::move(cacheFolder), found] {
        if (*found)
            return **found;
        const NotificationIcon icon = find(iconName, dataDirectories, cacheFolder, QGuiApplication::windowIcon());
        if (!icon.name.isEmpty() || !icon.file.isEmpty())
            *found = icon;
        return icon;
    };
}

// --- The notification -------------------------------------------------------------------------------

// One alert through the service, from the question whether it shows buttons to its answer.
struct NotificationAlertPresenter::Pending {
    Alert alert;
    QStringList titles;
    AnswerOnce answer;
    std::optional<uint> id;
    // The service's unique name that took the notification.
    QString owner;
    std::unique_ptr<ShownAlert> window;
};

// The service's signals and its comings and goings, for every alert shown through one presenter.
class NotificationAlertPresenter::Relay : public QObject {
    Q_OBJECT
public:
    Relay(NotificationAlertPresenter& presenter)
        : m_presenter(presenter), m_watcher(kService, presenter.m_bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        // Signals are matched by path and interface: the service sends them from its unique name.
        m_presenter.m_bus.connect(QString(), kPath, kService, QStringLiteral("ActionInvoked"), this,
                                  SLOT(actionInvoked(uint, QString, QDBusMessage)));
        m_presenter.m_bus.connect(QString(), kPath, kService, QStringLiteral("NotificationClosed"), this,
                                  SLOT(notificationClosed(uint, uint, QDBusMessage)));
        connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &Relay::ownerChanged);
    }

    void ask(const std::shared_ptr<Pending>& pending)
    {
        // A service without actions shows the alert for a few seconds and closes it: a finished timer
        // would then go unnoticed, and its choice could not be made. The window asks instead.
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities"));
        auto* watcher = new QDBusPendingCallWatcher(
            m_presenter.m_bus.asyncCall(call, int(m_presenter.m_replyTimeout.count())), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, weak = std::weak_ptr(pending)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const auto pending = weak.lock();
                    if (!pending || pending->answer.done)
                        return;
                    const QDBusPendingReply<QStringList> reply = *w;
                    if (reply.isError()) {
                        qCInfo(lcAlerts) << "No notification service, showing the alert in a window:"
                                         << reply.error().name();
                        toWindow(pending);
                    } else if (!reply.value().contains(QStringLiteral("actions"))) {
                        qCInfo(lcAlerts) << "The notification service shows no buttons; showing the alert in a window";
                        toWindow(pending);
                    } else {
                        notify(pending);
                    }
                });
    }

    void toWindow(const std::shared_ptr<Pending>& pending)
    {
        forget(*pending);
        showWindow(pending);
    }

    // The window asks, beside a notification that may still be up or on its way: the first answer
    // from either takes both away.
    void showWindow(const std::shared_ptr<Pending>& pending)
    {
        if (pending->window)
            return;
        pending->window = m_presenter.m_fallback.show(
            pending->alert, [relay = QPointer<Relay>(this), weak = std::weak_ptr(pending)](int button) {
                const auto pending = weak.lock();
                if (!pending)
                    return;
                if (relay)
                    relay->withdraw(*pending);
                pending->answer.give(button);
            });
    }

    void bringForward(const std::shared_ptr<Pending>& pending)
    {
        if (pending->answer.done)
            return;
        if (pending->window)
            pending->window->bringForward();
        else
            showWindow(pending);
    }

    // Takes a notification that is up, or on its way, off the screen.
    void withdraw(Pending& pending)
    {
        if (pending.id)
            closeNotification(*pending.id);
        forget(pending);
    }

private slots:
    void actionInvoked(uint id, const QString& key, const QDBusMessage& signal)
    {
        const auto pending = m_shown.value(id).lock();
        if (!pending || pending->owner != signal.service())
            return;
        bool numeric = false;
        const int index = key.toInt(&numeric);
        // Servers keep a notification whose action was invoked unless told; the answer is given, and
        // the window that asks the same question beside it goes too.
        withdraw(*pending);
        pending->window.reset();
        // "default" is a click on the notification itself: the first button. A key never sent too.
        pending->answer.give(numeric && index >= 0 && index < pending->titles.size() ? index : 0);
    }

    void notificationClosed(uint id, uint reason, const QDBusMessage& signal)
    {
        const auto pending = m_shown.value(id).lock();
        if (!pending || pending->owner != signal.service())
            return;
        forget(*pending);
        // Expired without the user (a server that limits how long anything stays): the question still
        // stands. Dismissed: the default choice, as Return in the window, unless the window asks it too,
        // the notification then only a late copy.
        if (pending->window)
            return;
        if (reason == kExpired)
            toWindow(pending);
        else
            pending->answer.give(0);
    }

private:
    static constexpr uint kExpired = 1;
    static constexpr int kLateNotifyWaitMs = 5 * 60 * 1000;

    void notify(const std::shared_ptr<Pending>& pending)
    {
        QStringList actions{QStringLiteral("default"), pending->titles.first()};
        for (int i = 0; i < pending->titles.size(); ++i)
            actions << QString::number(i) << pending->titles[i];
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), m_presenter.m_desktopEntry);
        hints.insert(QStringLiteral("urgency"),
                     QVariant::fromValue<uchar>(pending->alert.style == AlertStyle::warning ? 2 : 1));
        // Servers that ignore the desktop entry take the icon from these.
        const NotificationIcon icon = m_presenter.m_icon ? m_presenter.m_icon() : NotificationIcon();
        if (!icon.file.isEmpty())
            hints.insert(QStringLiteral("image-path"), icon.file);
        const QString appIcon = icon.name.isEmpty() ? icon.file : icon.name;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        // Servers that take markup in the body would read "<" and "&" as tags and entities.
        call << QStringLiteral("Tessarine") << uint(0) << appIcon << pending->alert.messageText
             << pending->alert.informativeText.toHtmlEscaped() << actions << hints << int(0);
        // A busy shell, or a server still starting, may answer long after the window has taken the
        // question: its id is still wanted, to take that late notification away and to hear its buttons.
        auto* watcher = new QDBusPendingCallWatcher(m_presenter.m_bus.asyncCall(call, kLateNotifyWaitMs), this);
        QTimer::singleShot(m_presenter.m_replyTimeout, watcher, [this, weak = std::weak_ptr(pending)] {
            const auto pending = weak.lock();
            if (!pending || pending->answer.done || pending->id || pending->window)
                return;
            qCInfo(lcAlerts) << "The notification service is slow to answer, showing the alert in a window as well";
            showWindow(pending);
        });
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, weak = std::weak_ptr(pending)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<uint> reply = *w;
                    const auto pending = weak.lock();
                    if (!pending || pending->answer.done) {
                        // Taken away while on its way: it goes as soon as it is up.
                        if (reply.isValid())
                            closeNotification(reply.value());
                        return;
                    }
                    if (reply.isError()) {
                        if (!pending->window)
                            qCInfo(lcAlerts) << "The notification service failed, showing the alert in a window:"
                                             << reply.error().name();
                        toWindow(pending);
                        return;
                    }
                    pending->id = reply.value();
                    pending->owner = reply.reply().service();
                    m_shown.insert(*pending->id, pending);
                    // The service left between its answer and this: nothing will answer the notification.
                    if (m_departed.contains(pending->owner))
                        toWindow(pending);
                });
    }

    void closeNotification(uint id)
    {
        QDBusMessage close =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
        close << id;
        m_presenter.m_bus.asyncCall(close, int(m_presenter.m_replyTimeout.count()));
    }

    void forget(Pending& pending)
    {
        if (pending.id && m_shown.value(*pending.id).lock().get() == &pending)
            m_shown.remove(*pending.id);
        pending.id.reset();
    }

    // The service left or was replaced (a desktop shell or dunst restarting): its notifications are
    // gone with it, and nothing will answer them. Each question goes to the window.
    void ownerChanged(const QString&, const QString& oldOwner, const QString& newOwner)
    {
        // Connections that gave the service up, for answers still on their way from them.
        if (!oldOwner.isEmpty())
            m_departed.insert(oldOwner);
        m_departed.remove(newOwner);
        QList<std::shared_ptr<Pending>> orphaned;
        for (const auto& weak : std::as_const(m_shown)) {
            if (const auto pending = weak.lock(); pending && pending->owner == oldOwner)
                orphaned.append(pending);
        }
        for (const auto& pending : orphaned) {
            qCInfo(lcAlerts) << "The notification service went away; showing its alert in a window";
            toWindow(pending);
        }
    }

    NotificationAlertPresenter& m_presenter;
    QDBusServiceWatcher m_watcher;
    QHash<uint, std::weak_ptr<Pending>> m_shown;
    // Unique names that owned the service and gave it up (a new server has another).
    QSet<QString> m_departed;
};

namespace {

class NotificationAlert final : public ShownAlert {
public:
    using Action = std::function<void()>;
    NotificationAlert(std::shared_ptr<void> pending, Action withdraw, Action bringForward)
        : m_pending(std::move(pending)), m_withdraw(std::move(withdraw)), m_bringForward(std::move(bringForward))
    {
    }
    ~NotificationAlert() override { m_withdraw(); }
    void bringForward() override { m_bringForward(); }

private:
    std::shared_ptr<void> m_pending;
    Action m_withdraw;
    Action m_bringForward;
};

} // namespace

NotificationAlertPresenter::NotificationAlertPresenter(QDBusConnection bus, AlertPresenter& fallback,
                                                       QString desktopEntry, NotificationIcon icon,
                                                       std::chrono::milliseconds replyTimeout)
    : NotificationAlertPresenter(
        std::move(bus), fallback, std::move(desktopEntry), [icon = std::move(icon)] { return icon; }, replyTimeout)
{
}

NotificationAlertPresenter::NotificationAlertPresenter(QDBusConnection bus, AlertPresenter& fallback,
                                                       QString desktopEntry, std::function<NotificationIcon()> icon,
                                                       std::chrono::milliseconds replyTimeout)
    : m_bus(std::move(bus))
    , m_fallback(fallback)
    , m_desktopEntry(std::move(desktopEntry))
    , m_icon(std::move(icon))
    , m_replyTimeout(replyTimeout)
{
}

NotificationAlertPresenter::~NotificationAlertPresenter() = default;

std::unique_ptr<ShownAlert> NotificationAlertPresenter::show(const Alert& alert, AlertAnswer onAnswer)
{
    auto pending = std::make_shared<Pending>();
    pending->alert = alert;
    pending->titles = buttonTitles(alert);
    pending->answer.onAnswer = std::move(onAnswer);
    if (!m_relay)
        m_relay = std::make_unique<Relay>(*this);
    QPointer<Relay> relay = m_relay.get();
    if (m_bus.isConnected()) {
        relay->ask(pending);
    } else {
        // Even the window's answer comes from the event loop, after this call.
        QTimer::singleShot(0, relay, [relay, weak = std::weak_ptr(pending)] {
            if (const auto pending = weak.lock(); pending && !pending->answer.done)
                relay->toWindow(pending);
        });
    }
    Pending* raw = pending.get();
    return std::make_unique<NotificationAlert>(
        pending,
        [relay, raw] {
            raw->answer.drop();
            raw->window.reset();
            if (relay)
                relay->withdraw(*raw);
        },
        [relay, weak = std::weak_ptr(pending)] {
            if (const auto pending = weak.lock(); pending && relay)
                relay->bringForward(pending);
        });
}

} // namespace tessarine::platform

#include "AlertPresenter.moc"
