#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace tessarine::platform {

struct Notification {
    QString name;
    const QObject* sender = nullptr;
    QVariantMap userInfo;
};

class NotificationCenter;

// Keeps an observer registered; destroying it unregisters.
class ObserverToken {
public:
    ObserverToken() = default;
    ~ObserverToken();
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    void reset();
    bool isActive() const;

private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<NotificationCenter*> center, quint64 id) : m_center(std::move(center)), m_id(id) {}
    std::weak_ptr<NotificationCenter*> m_center;
    quint64 m_id = 0;
};

// The in-process hub of named notifications. Delivery is synchronous, in registration order, on the
// thread that posts (always the main thread in this program).
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& shared();

    // An empty name observes every notification; a non-null sender filters on it.
    [[nodiscard]] ObserverToken addObserver(const QString& name, Handler handler, const QObject* sender = nullptr);
    void post(const QString& name, const QObject* sender = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

private:
    friend class ObserverToken;
    void removeObserver(quint64 id);

    struct Entry {
        quint64 id;
        QString name;
        const QObject* sender;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
    std::shared_ptr<NotificationCenter*> m_self;
};

} // namespace tessarine::platform
