#pragma once

#include "platform/clock/Clock.h"
#include "platform/work/InFlight.h"
#include "platform/work/SingleFlight.h"
#include "widgets/team/SlackAPIClient.h"
#include "widgets/team/SlackApplication.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

// One of the user's conversations as the widget lists it.
struct SlackConversationItem {
    enum class Kind { channel, dm, mpim };

    QString id;
    QString displayName;
    Kind kind = Kind::channel;
    qint64 unreadCount = 0;

    // The kind's prefix ("# ", "DM · ", "Group · ") and the name: the label a menu offers.
    QString prefixedName() const;
    friend bool operator==(const SlackConversationItem&, const SlackConversationItem&) = default;
};

// Unread conversations first; within each group by name, without regard to case, in the user's locale.
void sortSlackConversations(QList<SlackConversationItem>& conversations);

// The Slack widget's state: the user's conversations with their unread counts, presence, loading and
// the last failure's text. Every operation reports through `lastError` and never fails to its caller;
// `done` runs once the operation has ended. One refresh is in flight at a time: asking again while one
// runs waits for it, unless the token changed or a message was just posted, when a new one takes over.
class SlackManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool presenceIsAway READ presenceIsAway NOTIFY presenceIsAwayChanged)
    Q_PROPERTY(bool presenceIsKnown READ presenceIsKnown NOTIFY presenceIsKnownChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(qint64 totalUnread READ totalUnread NOTIFY totalUnreadChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)

public:
    static constexpr std::chrono::seconds kRefreshInterval{60};
    // The most conversations the list shows: a refresh asks for at most 100, so only a service that
    // answers more than it was asked for reaches it, and the rest are counted, not drawn.
    static constexpr qsizetype kMaxListedItems = 100;

    // `timers` spaces the periodic refreshes (a fake clock's queue in tests).
    SlackManager(settings::WidgetSettingsStore& store, platform::HttpClient& http, SlackConnection connection,
                 SlackApplicationServices application, platform::DelayScheduler timers = platform::scheduleOnTimer,
                 QObject* parent = nullptr);
    ~SlackManager() override;

    const QList<SlackConversationItem>& conversations() const { return m_conversations; }
    bool presenceIsAway() const { return m_presenceIsAway; }
    // Whether Slack last told us the presence: not before the first answer, nor while the token is
    // blank or refused, so the strip does not show an active dot it cannot vouch for.
    bool presenceIsKnown() const { return m_presenceIsKnown; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> lastError() const { return m_lastError; }
    qint64 totalUnread() const { return m_totalUnread; }
    // A message is on its way (from sendMessage until its `done`).
    bool isSending() const { return m_inFlight.isRunning(kSendAction); }
    const QHash<QString, QString>& userNameCache() const { return m_userNameCache; }
    std::optional<QString> cachedAuthUserId() const { return m_cachedAuthUserId; }
    // The listed conversation with this id, null when it is not among them.
    const SlackConversationItem* conversation(const std::optional<QString>& id) const;

    settings::WidgetSettingsStore& store() const { return m_store; }
    const SlackApplicationServices& application() const { return m_application; }
    const SlackConnection& connection() const { return m_connection; }

    // Refreshes now and then every 60 s for the life of the manager, with or without a token.
    void startPeriodicRefresh();

    void refresh(std::function<void()> done = {});
    // One change of presence is under way at a time; another asked for meanwhile is refused.
    void setPresence(bool away, std::function<void()> done = {});
    // `done` hears whether the message was posted (and the refresh after it has ended). One message
    // is sent at a time: another sent before that is refused (`done` hears false, nothing is posted).
    void sendMessage(const QString& conversationId, const QString& text, std::function<void(bool posted)> done = {});
    // Opens the conversation in Slack through the stored team id; without one, says so in lastError.
    void openChannelInSlack(const QString& conversationId);

signals:
    void conversationsChanged();
    void presenceIsAwayChanged();
    void presenceIsKnownChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void totalUnreadChanged();
    void isSendingChanged();

private:
    struct RefreshRun;
    static inline const QString kSendAction = QStringLiteral("send");
    static inline const QString kPresenceAction = QStringLiteral("presence");

    QString trimmedToken() const;
    void startRefresh(std::function<void()> done, platform::SingleFlight::Join join);
    // A token read from the secret store after the start: one refresh on the next turn, however many
    // credentials arrived together.
    void refreshWhenTokenArrives(const QString& key);
    // A Web API call: `convert` turns a reply whose "ok" is true into what is kept of it, on the worker
    // that read it; `done` gets that, or the failure, on the main thread.
    template <typename Convert, typename Done>
    void call(const QString& method, const QString& token, const QJsonObject& body, Convert convert, Done done);
    QString friendly(const SlackAPIError& error) const;
    void scheduleTick();

    void loadAuthIdentity(const std::shared_ptr<RefreshRun>& run);
    void loadConversations(const std::shared_ptr<RefreshRun>& run);
    void nameConversations(const std::shared_ptr<RefreshRun>& run);
    void publishConversations(const std::shared_ptr<RefreshRun>& run);
    void loadPresence(const std::shared_ptr<RefreshRun>& run);
    void failRefresh(const std::shared_ptr<RefreshRun>& run, const SlackAPIError& error);
    void endRefresh(const std::shared_ptr<RefreshRun>& run);
    void resolveUserName(const QString& token, const QString& userId, std::function<void(const QString&)> done);
    void reconcileSelectedChannel();

    void setConversations(const QList<SlackConversationItem>& conversations);
    void setPresenceIsAway(bool away);
    void setPresenceIsKnown(bool known);
    void setLoading(bool loading);
    void setLastError(const std::optional<QString>& error);
    void setTotalUnread(qint64 total);

    settings::WidgetSettingsStore& m_store;
    platform::HttpClient& m_http;
    SlackConnection m_connection;
    SlackApplicationServices m_application;
    platform::DelayScheduler m_timers;
    bool m_periodic = false;
    platform::SingleFlight m_flight;
    platform::InFlight m_inFlight;
    bool m_sendingShown = false;
    bool m_arrivalRefreshQueued = false;

    QList<SlackConversationItem> m_conversations;
    bool m_presenceIsAway = false;
    bool m_presenceIsKnown = false;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    qint64 m_totalUnread = 0;
    QHash<QString, QString> m_userNameCache;
    std::optional<QString> m_cachedAuthUserId;
};

} // namespace tessarine::widgets::team
