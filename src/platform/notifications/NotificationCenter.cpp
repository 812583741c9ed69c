/*
 * Matches each posted notification against a list of entries and calls the handlers that fit,
 * while move-only tokens take their entries out again. A token reaches the center through a weak
 * pointer to a shared cell holding its address, so one that outlives the center finds the cell
 * gone and does nothing. No step takes a lock, so registering, posting and dropping tokens belong
 * on one thread.
 */
#include "platform/notifications/NotificationCenter.h"

#include <algorithm>

namespace tessarine::platform {

ObserverToken::~ObserverToken()
{
    reset();
}

// Zeroing the source's id makes its destructor return early instead of removing the entry that has
// just moved here.
ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : m_center(std::move(other.m_center)), m_id(std::exchange(other.m_id, 0))
{
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept
{
    if (this != &other) {
        reset();
        m_center = std::move(other.m_center);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void ObserverToken::reset()
{
    if (m_id == 0)
        return;
    if (auto center = m_center.lock())
        (*center)->removeObserver(m_id);
    m_center.reset();
    m_id = 0;
}

bool ObserverToken::isActive() const
{
    return m_id != 0 && !m_center.expired();
}

NotificationCenter::NotificationCenter() : m_self(std::make_shared<NotificationCenter*>(this))
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const QString& name, Handler handler, const QObject* sender)
{
    // Ids start at 1 and count up, which leaves 0 to mean a token without a registration.
    const quint64 id = m_nextId++;
    m_entries.push_back(Entry{id, name, sender, std::make_shared<Handler>(std::move(handler))});
    return ObserverToken(m_self, id);
}

void NotificationCenter::post(const QString& name, const QObject* sender, const QVariantMap& userInfo)
{
    post(Notification{name, sender, userInfo});
}

void NotificationCenter::post(const Notification& notification)
{
    // Observers may add or remove observers while being called; deliver to a snapshot and skip any
    // entry removed in the meantime.
    std::vector<std::pair<quint64, std::shared_ptr<Handler>>> targets;
    for (const Entry& entry : m_entries) {
        if (!entry.name.isEmpty() && entry.name != notification.name)
            continue;
        if (entry.sender && entry.sender != notification.sender)
            continue;
        // Sharing the handler keeps it alive while it runs, even if it drops its own token and so
        // erases its entry.
        targets.emplace_back(entry.id, entry.handler);
    }
    for (const auto& [id, handler] : targets) {
        const bool stillRegistered =
            std::any_of(m_entries.begin(), m_entries.end(), [id = id](const Entry& e) { return e.id == id; });
        if (stillRegistered)
            (*handler)(notification);
    }
}

void NotificationCenter::removeObserver(quint64 id)
{
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

} // namespace tessarine::platform
