/*
 * Keeps the widget's Slack state up to date and carries out its actions: sending a message,
 * changing presence and opening a conversation. A refresh is a chain of calls, from identity to
 * conversations, partner names and presence, with a shared RefreshRun carrying the token and
 * results between steps. m_flight numbers the runs, and a step whose run is no longer current
 * stops without touching the shown state. Actions take a hold from m_inFlight, so the same one
 * does not run twice at once. State is changed through setters that signal real changes.
 */
#include "widgets/team/SlackManager.h"

#include "platform/log/LogCategories.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/SlackSettings.h"

#include <QCollator>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <variant>

#include <utility>

namespace tessarine::widgets::team {

QString SlackConversationItem::prefixedName() const
{
    // The name comes from Slack: whatever follows it on a line (an unread count) keeps its place.
    const QString name = platform::isolatedText(displayName);
    switch (kind) {
    case Kind::channel:
        return QStringLiteral("# ") + name;
    case Kind::dm:
        return QStringLiteral("DM · ") + name;
    case Kind::mpim:
        return QStringLiteral("Group · ") + name;
    }
    return name;
}

// Unread conversations come first, then names in the locale's order, ignoring case. The size of a
// count plays no part: bob with 5 unread, zoe with 9 and Adam with 0 end up as bob, zoe, Adam.
// Equal names keep Slack's order because the sort is stable.
void sortSlackConversations(QList<SlackConversationItem>& conversations)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(conversations.begin(), conversations.end(),
                     [&collator](const SlackConversationItem& a, const SlackConversationItem& b) {
                         const bool aUnread = a.unreadCount > 0;
                         const bool bUnread = b.unreadCount > 0;
                         if (aUnread != bUnread)
                             return aUnread;
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
}

// What a refresh keeps of one conversation of a users.conversations reply.
struct SlackChannel {
    QString id;
    bool isIm = false;
    bool isMpim = false;
    // Also 0 when the reply gave no number.
    qint64 unreadCount = 0;
    // Empty when the reply has no name; nameConversations then finds a substitute.
    QString name;
    // The partner of a direct message, whose name is looked up when the conversation has none.
    std::optional<QString> user;
};

namespace {

// The conversations of a reply, in its order; none when the reply holds no usable list. One with no
// id is left out.
std::optional<QList<SlackChannel>> channelsOf(const QJsonObject& reply)
{
    const QJsonValue channels = reply.value(QStringLiteral("channels"));
    if (!channels.isArray())
        return std::nullopt;
    const QJsonArray list = channels.toArray();
    // One entry that is not an object makes the whole list unusable, while an object without a
    // string id is merely skipped. An empty array is still a usable list and returns an empty one,
    // which later clears the stored selection; no list at all leaves the selection alone.
    if (!std::ranges::all_of(list, [](const QJsonValue& v) { return v.isObject(); }))
        return std::nullopt;
    QList<SlackChannel> kept;
    kept.reserve(list.size());
    for (const QJsonValue& value : list) {
        const QJsonObject channel = value.toObject();
        const QJsonValue id = channel.value(QStringLiteral("id"));
        if (!id.isString())
            continue;
        SlackChannel item;
        item.id = id.toString();
        item.isIm = channel.value(QStringLiteral("is_im")).toBool(false);
        item.isMpim = channel.value(QStringLiteral("is_mpim")).toBool(false);
        const QJsonValue unread = channel.value(QStringLiteral("unread_count"));
        item.unreadCount = unread.isDouble() ? unread.toInteger() : 0;
        item.name = channel.value(QStringLiteral("name")).toString();
        if (const QJsonValue user = channel.value(QStringLiteral("user")); user.isString())
            item.user = user.toString();
        kept.append(std::move(item));
    }
    return kept;
}

// A string field of the reply, when it is one.
std::optional<QString> stringOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

// What one refresh carries from step to step.
struct SlackManager::RefreshRun {
    quint64 id = 0;
    // Fixed for the whole run, so its calls use one token even if the stored one changes
    // meanwhile.
    QString token;
    QList<SlackChannel> channels;
    // Index of the next channel to take. It moves on before a name lookup starts, so resuming
    // afterwards does not take the same channel again.
    qsizetype next = 0;
    // Sum of the positive unread counts.
    qint64 total = 0;
    QList<SlackConversationItem> items;
};

SlackManager::SlackManager(settings::WidgetSettingsStore& store, platform::HttpClient& http, SlackConnection connection,
                           SlackApplicationServices application, platform::DelayScheduler timers, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_http(http)
    , m_connection(std::move(connection))
    , m_application(std::move(application))
    , m_timers(std::move(timers))
    , m_inFlight([this] {
        if (std::exchange(m_sendingShown, isSending()) != m_sendingShown)
            emit isSendingChanged();
    })
{
    connect(&m_store, &settings::WidgetSettingsStore::credentialArrived, this, &SlackManager::refreshWhenTokenArrives);
}

SlackManager::~SlackManager() = default;

// The pointer leads into m_conversations and is stale once setConversations replaces the list, so
// use it at once and do not store it.
const SlackConversationItem* SlackManager::conversation(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(m_conversations, *id, &SlackConversationItem::id);
    return found == m_conversations.end() ? nullptr : &*found;
}

void SlackManager::startPeriodicRefresh()
{
    // A second call must not start a second chain of ticks.
    if (m_periodic)
        return;
    m_periodic = true;
    scheduleTick();
    refresh();
}

void SlackManager::scheduleTick()
{
    // One tick at a time, each scheduling the next: a refresh still running does not hold the clock up.
    m_timers(kRefreshInterval, this, [this] {
        scheduleTick();
        refresh();
    });
}

// Several arrivals in one turn of the event loop lead to one refresh. The flag is cleared before
// refresh() runs, so an arrival during it can queue another.
void SlackManager::refreshWhenTokenArrives(const QString& key)
{
    if (key != u"slack.userToken" || m_arrivalRefreshQueued)
        return;
    m_arrivalRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_arrivalRefreshQueued = false;
        refresh();
    });
}

// Read from the store each time, so a changed token counts from the next refresh or action. A
// token of nothing but spaces counts as none.
QString SlackManager::trimmedToken() const
{
    return m_store.slackUserToken().trimmed();
}

QString SlackManager::friendly(const SlackAPIError& error) const
{
    return friendlySlackErrorMessage(error, m_connection.developerHost);
}

template <typename Convert, typename Done>
void SlackManager::call(const QString& method, const QString& token, const QJsonObject& body, Convert convert,
                        Done done)
{
    using Kept = std::expected<std::invoke_result_t<Convert&, const QJsonObject&>, SlackAPIError>;
    // The "ok" check runs before convert, so a converter sees accepted replies only and returns a
    // plain value; a refusal and a failed transfer both reach done as a SlackAPIError. Converters
    // run on a worker, so they must work from the reply alone and leave the manager's members
    // untouched. done runs on the main thread, and not after the manager is destroyed.
    callSlackAPI(
        m_http, m_connection, method, token, body, this,
        [convert = std::move(convert)](const QJsonObject& reply) mutable -> Kept {
            if (const auto ok = ensureSlackOK(reply); !ok)
                return std::unexpected(ok.error());
            return convert(reply);
        },
        std::move(done));
}

namespace {

// For the calls whose reply says nothing beyond "ok".
std::monostate nothingKept(const QJsonObject&)
{
    return {};
}

// Either field may be missing from an accepted reply. Without a team the stored one stays; without
// a user the run skips presence.
struct SlackIdentity {
    std::optional<QString> teamId;
    std::optional<QString> userId;
};

} // namespace

// ---- Refresh ------------------------------------------------------------------------------------

void SlackManager::refresh(std::function<void()> done)
{
    startRefresh(std::move(done), platform::SingleFlight::Join::sameInputs);
}

void SlackManager::startRefresh(std::function<void()> done, platform::SingleFlight::Join join)
{
    const QString token = trimmedToken();
    // Must be read before request(), which may itself start a run.
    const bool superseding = m_flight.isRunning();
    const std::optional<quint64> id =
        m_flight.request(platform::SingleFlight::inputsOf({token}), std::move(done), join);
    // No id means there is no new run to start here; done has already been handed to m_flight.
    if (!id)
        return;
    // With no token the shown state is cleared without calling Slack. The remembered user goes
    // too, so that presence is not later asked for the wrong account. The run was opened by
    // request() above, so it still has to be finished.
    if (token.isEmpty()) {
        setConversations({});
        setTotalUnread(0);
        setLastError(std::nullopt);
        m_cachedAuthUserId.reset();
        setPresenceIsKnown(false);
        // The run this one took over from no longer ends its loading.
        if (superseding)
            setLoading(false);
        m_flight.finish(*id);
        return;
    }
    setLoading(true);
    setLastError(std::nullopt);
    // Shared because each reply handler holds a copy; the run's data lives until the last of them
    // is gone.
    auto run = std::make_shared<RefreshRun>();
    run->id = *id;
    run->token = token;
    loadAuthIdentity(run);
}

void SlackManager::loadAuthIdentity(const std::shared_ptr<RefreshRun>& run)
{
    const auto identityOf = [](const QJsonObject& reply) {
        return SlackIdentity{stringOf(reply, QStringLiteral("team_id")), stringOf(reply, QStringLiteral("user_id"))};
    };
    call(QStringLiteral("auth.test"), run->token, {}, identityOf,
         [this, run](const std::expected<SlackIdentity, SlackAPIError>& reply) {
             // A newer run now owns the state. An outdated one must not go through endRefresh
             // either, as that would switch off the newer run's loading sign.
             if (!m_flight.isCurrent(run->id))
                 return;
             if (!reply) {
                 // Whose presence it would be is unknown now; a refused token has none to show.
                 setPresenceIsKnown(false);
                 return failRefresh(run, reply.error());
             }
             // Stored in the settings because openChannelInSlack needs it for its links, also
             // between refreshes.
             if (reply->teamId)
                 slackSettings::teamId.set(m_store, *reply->teamId);
             // Assigned even when empty, so a reply without a user does not leave the previous
             // account's id behind.
             m_cachedAuthUserId = reply->userId;
             loadConversations(run);
         });
}

void SlackManager::loadConversations(const std::shared_ptr<RefreshRun>& run)
{
    // users.conversations takes a form, so encodeSlackBody turns these values into text such as
    // "true" and "100".
    const QJsonObject body{{QStringLiteral("types"), QStringLiteral("public_channel,private_channel,im,mpim")},
                           {QStringLiteral("exclude_archived"), true},
                           {QStringLiteral("include_unread_counts"), true},
                           {QStringLiteral("limit"), 100}};
    call(QStringLiteral("users.conversations"), run->token, body, channelsOf,
         [this, run](const std::expected<std::optional<QList<SlackChannel>>, SlackAPIError>& reply) {
             if (!m_flight.isCurrent(run->id))
                 return;
             // There are two levels here: the outer one tells whether the call failed, the inner
             // one whether an accepted reply held a list. A failed call leaves the previous
             // conversations on show beside the error.
             if (!reply)
                 return failRefresh(run, reply.error());
             if (!*reply) {
                 // Nothing usable: an empty list, and the stored choice kept for when the list comes back.
                 setConversations({});
                 setTotalUnread(0);
                 return loadPresence(run);
             }
             run->channels = **reply;
             nameConversations(run);
         });
}

// Takes the conversations in the reply's order; a direct message's partner is looked up before the
// next conversation is taken, so the lookups run one after another.
void SlackManager::nameConversations(const std::shared_ptr<RefreshRun>& run)
{
    // Take a named channel, an unnamed direct message and another channel. The first is appended,
    // the second is appended at slot 1 without a name, and the function returns with next at 2.
    // When the partner's name arrives it goes into slot 1, and the nested call takes the third and
    // publishes.
    while (run->next < run->channels.size()) {
        const SlackChannel& channel = run->channels.at(run->next++);
        SlackConversationItem item;
        item.id = channel.id;
        const bool isIm = channel.isIm;
        const bool isMpim = channel.isMpim;
        item.unreadCount = channel.unreadCount;
        // A negative count is left out, so it cannot lower the total.
        if (item.unreadCount > 0)
            run->total += item.unreadCount;
        // A conversation flagged as both kinds counts as a direct message.
        item.kind = isIm ? SlackConversationItem::Kind::dm
                         : (isMpim ? SlackConversationItem::Kind::mpim : SlackConversationItem::Kind::channel);
        // Slack's own name wins, then the partner's, then a fixed label for groups, and last the
        // id, which also serves a direct message with no partner given.
        if (!channel.name.isEmpty()) {
            item.displayName = channel.name;
        } else if (isIm && channel.user) {
            // The item is appended before its name is known, to hold its place in the order, and
            // is found again by index.
            const qsizetype slot = run->items.size();
            run->items.append(item);
            resolveUserName(run->token, *channel.user, [this, run, slot](const QString& partner) {
                if (!m_flight.isCurrent(run->id))
                    return;
                run->items[slot].displayName = partner;
                nameConversations(run);
            });
            // The lookup's callback takes the rest of the list. With a cached name it has already
            // done so by now, and going on here would publish a second time.
            return;
        } else if (isMpim) {
            item.displayName = QStringLiteral("Group DM");
        } else {
            item.displayName = item.id;
        }
        run->items.append(item);
    }
    publishConversations(run);
}

void SlackManager::publishConversations(const std::shared_ptr<RefreshRun>& run)
{
    // The order matters: sorting comes first so that a fallback selection is the top row, and the
    // list is set before reconcileSelectedChannel, which searches it.
    sortSlackConversations(run->items);
    setConversations(run->items);
    setTotalUnread(run->total);
    reconcileSelectedChannel();
    loadPresence(run);
}

void SlackManager::reconcileSelectedChannel()
{
    if (m_conversations.isEmpty()) {
        if (slackSettings::selectedChannelId.get(m_store))
            slackSettings::selectedChannelId.set(m_store, std::nullopt);
        return;
    }
    // A stored choice that is still listed stays. With "C9" stored and C1 and C2 listed, C1 is
    // chosen; the same happens when nothing is stored. The empty list was dealt with above, so
    // first() has an element.
    if (!conversation(slackSettings::selectedChannelId.get(m_store)))
        slackSettings::selectedChannelId.set(m_store, m_conversations.first().id);
}

void SlackManager::loadPresence(const std::shared_ptr<RefreshRun>& run)
{
    // Without a user id there is nobody to ask about, and the run ends without an error.
    if (!m_cachedAuthUserId)
        return endRefresh(run);
    const auto awayOf = [](const QJsonObject& reply) {
        // Any other value, or none, reads as not away.
        return reply.value(QStringLiteral("presence")).toString() == u"away";
    };
    call(QStringLiteral("users.getPresence"), run->token, {{QStringLiteral("user"), *m_cachedAuthUserId}}, awayOf,
         [this, run](const std::expected<bool, SlackAPIError>& reply) {
             if (!m_flight.isCurrent(run->id))
                 return;
             // The conversations are already published at this point and stay; just the presence
             // becomes unknown.
             if (!reply) {
                 setPresenceIsKnown(false);
                 return failRefresh(run, reply.error());
             }
             // Set before the known flag, so a listener told that presence is known finds the
             // right value.
             setPresenceIsAway(*reply);
             setPresenceIsKnown(true);
             endRefresh(run);
         });
}

void SlackManager::failRefresh(const std::shared_ptr<RefreshRun>& run, const SlackAPIError& error)
{
    // The log gets the plain error text, the widget the friendlier one. The error is set before
    // the run ends, so whoever waits for the refresh can already read it.
    qCCritical(platform::lcSlack, "%s", qUtf8Printable(error.description()));
    setLastError(friendly(error));
    endRefresh(run);
}

void SlackManager::endRefresh(const std::shared_ptr<RefreshRun>& run)
{
    // Loading goes off before the run is finished, because a waiting callback may start another
    // refresh, whose loading sign would otherwise be switched off here.
    setLoading(false);
    m_flight.finish(run->id);
}

// Finds a partner's name, falling back to the user id, so a failed lookup never fails the refresh.
// done may run before this function returns, when the name is cached. Failures and replies without
// a user are not cached and are tried again next time; a user with no name is cached under the id.
void SlackManager::resolveUserName(const QString& token, const QString& userId,
                                   std::function<void(const QString&)> done)
{
    if (const auto cached = m_userNameCache.constFind(userId); cached != m_userNameCache.cend())
        return done(*cached);
    // The user's shown name: none when the reply names no user, empty when the user has no name.
    const auto nameOf = [](const QJsonObject& reply) -> std::optional<QString> {
        const QJsonValue user = reply.value(QStringLiteral("user"));
        if (!user.isObject())
            return std::nullopt;
        // The first field with text wins, so an empty real_name with name "ana" gives "ana".
        for (const QString& field : {QStringLiteral("real_name"), QStringLiteral("name")}) {
            const QJsonValue value = user.toObject().value(field);
            if (value.isString() && !value.toString().isEmpty())
                return value.toString();
        }
        return QString();
    };
    call(QStringLiteral("users.info"), token, {{QStringLiteral("user"), userId}}, nameOf,
         [this, userId, done = std::move(done)](const std::expected<std::optional<QString>, SlackAPIError>& reply) {
             if (!reply) {
                 qCDebug(platform::lcSlack, "users.info failed for %s", qUtf8Printable(userId));
                 return done(userId);
             }
             if (!*reply)
                 return done(userId);
             const QString name = (*reply)->isEmpty() ? userId : **reply;
             m_userNameCache.insert(userId, name);
             done(name);
         });
}

// ---- Actions ------------------------------------------------------------------------------------

void SlackManager::setPresence(bool away, std::function<void()> done)
{
    const QString token = trimmedToken();
    // The hold is null without a token, or when begin() grants none because a presence change is
    // still running. done is called in those cases too, so a caller waiting for it is not left
    // hanging.
    const platform::InFlight::Hold run = token.isEmpty() ? nullptr : m_inFlight.begin(kPresenceAction);
    if (!run) {
        if (done)
            done();
        return;
    }
    call(QStringLiteral("users.setPresence"), token,
         {{QStringLiteral("presence"), away ? QStringLiteral("away") : QStringLiteral("auto")}}, nothingKept,
         [this, away, run, done = std::move(done)](const std::expected<std::monostate, SlackAPIError>& reply) {
             run->end();
             // The reply confirms no more than "ok", so the requested value becomes the shown
             // state, and not before Slack has accepted it. "auto" is shown as not away.
             if (reply) {
                 setPresenceIsAway(away);
                 setPresenceIsKnown(true);
             } else
                 setLastError(friendly(reply.error()));
             if (done)
                 done();
         });
}

void SlackManager::sendMessage(const QString& conversationId, const QString& text, std::function<void(bool)> done)
{
    const QString token = trimmedToken();
    // The trimmed text is both tested and sent: "  hi " is posted as "hi", while a text of spaces
    // answers false without a call.
    const QString message = text.trimmed();
    // The send lasts until the refresh after it has ended: the draft is still in its field until then,
    // and a second Return must not post it again.
    const platform::InFlight::Hold run = token.isEmpty() || message.isEmpty() ? nullptr : m_inFlight.begin(kSendAction);
    if (!run) {
        if (done)
            done(false);
        return;
    }
    // The one way out after a send has begun. The hold ends before done runs, so a callback that
    // sends again is not turned away by this send.
    auto finish = [run, done = std::move(done)](bool posted) {
        run->end();
        if (done)
            done(posted);
    };
    call(QStringLiteral("chat.postMessage"), token,
         {{QStringLiteral("channel"), conversationId}, {QStringLiteral("text"), message}}, nothingKept,
         [this, finish](const std::expected<std::monostate, SlackAPIError>& reply) {
             // A failed post ends at once, with no refresh. After an accepted one, done receives
             // true when the following refresh ends, even if that refresh fails, since the message
             // is already posted.
             if (!reply) {
                 setLastError(friendly(reply.error()));
                 finish(false);
                 return;
             }
             // The unread counts then reflect the reply: a refresh that began before the post cannot.
             startRefresh([finish] { finish(true); }, platform::SingleFlight::Join::never);
         });
}

void SlackManager::openChannelInSlack(const QString& conversationId)
{
    // The team id was stored by an earlier refresh. Without one the user gets an error asking for
    // a refresh; unlike openSlackChannel, this does not fall back to starting Slack.
    const std::optional<QString> team = slackSettings::teamId.get(m_store);
    if (team && !team->isEmpty()) {
        if (const std::optional<QUrl> link = slackChannelDeepLink(*team, conversationId)) {
            if (m_application.openUrl)
                m_application.openUrl(*link);
            return;
        }
    }
    setLastError(SlackAPIError::missingTeam().description());
}

// ---- State --------------------------------------------------------------------------------------

void SlackManager::setConversations(const QList<SlackConversationItem>& conversations)
{
    // A periodic refresh that brings the same list signals nothing, which spares listeners
    // needless work. The new list is stored before the signal, so they read the new one.
    if (m_conversations == conversations)
        return;
    m_conversations = conversations;
    emit conversationsChanged();
}

void SlackManager::setPresenceIsAway(bool away)
{
    if (m_presenceIsAway == away)
        return;
    m_presenceIsAway = away;
    emit presenceIsAwayChanged();
}

void SlackManager::setPresenceIsKnown(bool known)
{
    if (m_presenceIsKnown == known)
        return;
    m_presenceIsKnown = known;
    emit presenceIsKnownChanged();
}

void SlackManager::setLoading(bool loading)
{
    // When one run takes over from another, loading is already on, so no signal goes out between
    // them.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void SlackManager::setLastError(const std::optional<QString>& error)
{
    // startRefresh clears the error first, so a refresh that fails again with the same text
    // signals twice: once for clearing, once for setting.
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void SlackManager::setTotalUnread(qint64 total)
{
    // Runs after setConversations, so a listener to conversationsChanged still finds the previous
    // total; follow totalUnreadChanged for the new one.
    if (m_totalUnread == total)
        return;
    m_totalUnread = total;
    emit totalUnreadChanged();
}

} // namespace tessarine::widgets::team

#include "moc_SlackManager.cpp"
