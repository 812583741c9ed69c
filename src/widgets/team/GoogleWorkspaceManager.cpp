/*
 * Keeps one Google account's email, events, mail, unread count and tasks current, and handles its
 * sign-in and tokens. A refresh goes from startRefresh through ensureAccessToken to runFetches,
 * which publishes the results together once the last fetch has settled. A browser sign-in goes
 * through exchangeAuthorizationCode to finishSignIn, which starts such a refresh. Late answers are
 * sorted out by two numbers: m_generation, raised by signOut, tells whether the sign-in is still
 * the same, and the run id from m_flight tells whether a cycle is still the one in charge.
 */
#include "widgets/team/GoogleWorkspaceManager.h"

#include "platform/clock/Clock.h"
#include "platform/log/LogCategories.h"
#include "platform/net/HttpClient.h"
#include "platform/words/TextUnits.h"
#include "platform/workspace/DesktopOpener.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTimer>

#include <array>

namespace tessarine::widgets::team {

namespace {

using platform::HttpError;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResult;

// A reply whose expires_in is absent or not a JSON number counts as one hour; a number sent as
// text falls back too.
double expiresIn(const QJsonObject& reply)
{
    const QJsonValue value = reply.value(QStringLiteral("expires_in"));
    return value.isDouble() ? value.toDouble() : 3600.0;
}

// The body must already be form-encoded; it is only turned into UTF-8 bytes here.
HttpRequest tokenRequest(const QUrl& endpoint, const QString& body)
{
    HttpRequest request(HttpMethod::Post, endpoint);
    request.timeout = std::chrono::seconds(60);
    // The body holds a refresh token or an authorization code, and perhaps the client secret.
    request.carriesCredentials = true;
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = body.toUtf8();
    return request;
}

// What the token endpoint answered, read on a worker: the reply's object and, for an error answer, the
// error it stands for.
struct TokenAnswer {
    // Set only when no HTTP answer came; the other fields then keep their defaults, so status is
    // 0. Test this one first.
    std::optional<GoogleWorkspaceAPIError> transport;
    int status = 0;
    std::optional<QJsonObject> object;
    // Filled for every answer, a 200 included, so it means something only once the caller has
    // judged the answer a failure.
    GoogleWorkspaceAPIError error;
    bool invalidGrant = false;
};

// Splits the result into no answer and an answer with a status. A failure of kind httpStatus that
// carries its response counts as an answer, so a 400 arrives here with status 400 and its body,
// not as a transport error. It runs on a worker and therefore touches no manager state.
TokenAnswer readTokenAnswer(const HttpResult& result)
{
    TokenAnswer answer;
    if (!result && (result.error().kind != HttpError::Kind::httpStatus || !result.error().response)) {
        answer.transport = GoogleWorkspaceAPIError::transport(result.error().message);
        return answer;
    }
    const platform::HttpResponse& response = result ? *result : *result.error().response;
    answer.status = response.status;
    answer.object = googleReplyObject(response.body);
    answer.error = GoogleWorkspaceAPIError::httpAnswer(response.status, response.body);
    // Searched in the raw text, so it is found even when the body is not a JSON object.
    answer.invalidGrant = googleReplyText(response.body).contains(QStringLiteral("invalid_grant"));
    return answer;
}

// Only a 401 leads to a token renewal; a 403, for example, is reported like any other failure.
bool isRefusal(const GoogleWorkspaceAPIError& error)
{
    return error.kind == GoogleWorkspaceAPIError::Kind::http && error.status == 401;
}

} // namespace

// One refresh cycle's five fetches, joined in a fixed order: profile, events, mail, unread count, tasks.
struct GoogleWorkspaceManager::Cycle {
    static constexpr int kCount = 5;
    // The sign-in this cycle began under; its results are published only while m_generation still
    // equals it.
    quint64 generation = 0;
    // Also true for a slot whose section is switched off: it counts as a success with an empty
    // result.
    std::array<bool, kCount> complete{};
    std::array<std::optional<GoogleWorkspaceAPIError>, kCount> failure{};
    std::array<GoogleCancellationToken, kCount> cancellations{};
    // The first slot not yet passed; all before it succeeded. If slot 2 fails while slot 0 is
    // still running, next stays 0 and the failure waits its turn, so the error reported does not
    // depend on which answer came first.
    int next = 0;
    // Once set, advance() ignores whatever still arrives.
    bool ended = false;

    // Stays empty when the profile could not be read, which does not fail the cycle.
    std::optional<QString> email;
    QList<GoogleWorkspaceCalendarEvent> events;
    QList<GoogleWorkspaceMailPreview> mail;
    qint64 unread = 0;
    QList<GoogleWorkspaceTaskItem> tasks;
};

// m_client is built from m_services, so m_services has to be initialised before it, and members
// are initialised in the order of their declaration.
GoogleWorkspaceManager::GoogleWorkspaceManager(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_client(m_services.http, m_services.endpoints, this)
{
    // An opener supplied by the caller is kept; the desktop's handler is only the default.
    if (!m_services.openBrowser)
        m_services.openBrowser = [](const QUrl& url) { return platform::openWithDesktopHandler(url); };
    // The token is read from the secret service without waiting; once it is there, say so and fetch.
    m_services.refreshTokens.setOnLoaded([manager = QPointer(this)] {
        // The load may finish after the manager is gone.
        if (!manager)
            return;
        emit manager->signedInChanged();
        manager->refreshWhenCredentialsArrive();
    });
    // The client secret comes from the secret store too, and may arrive after the first cycle.
    connect(&m_services.store, &settings::WidgetSettingsStore::credentialArrived, this, [this](const QString& key) {
        // The store announces other credentials through the same signal; those need no refresh
        // here.
        if (key == u"googleWorkspace.oauthClientSecret")
            refreshWhenCredentialsArrive();
    });
}

void GoogleWorkspaceManager::refreshWhenCredentialsArrive()
{
    // The token and the secret may arrive in the same turn: one cycle serves both.
    if (m_arrivalRefreshQueued)
        return;
    m_arrivalRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a credential that arrives while it runs can queue another
        // one.
        m_arrivalRefreshQueued = false;
        refresh();
    });
}

GoogleWorkspaceManager::~GoogleWorkspaceManager()
{
    // The token store must not keep a callback made for this manager.
    m_services.refreshTokens.setOnLoaded({});
}

void GoogleWorkspaceManager::startRefreshing()
{
    // A second call changes nothing; there is one timer per manager.
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start();
    // The timer first fires after a whole interval, so the first refresh is queued separately for
    // the next turn of the event loop.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

std::optional<QString> GoogleWorkspaceManager::loadRefreshToken() const
{
    return m_services.refreshTokens.load();
}

void GoogleWorkspaceManager::saveRefreshToken(const std::optional<QString>& token)
{
    // Has to be read before the save, which changes the answer.
    const bool wasSignedIn = isSignedIn();
    m_services.refreshTokens.save(token);
    // Replacing one token with another leaves isSignedIn() true, yet it is announced as well. Only
    // clearing a token that was not there stays silent.
    if (wasSignedIn != isSignedIn() || token)
        emit signedInChanged();
}

QString GoogleWorkspaceManager::trimmedClientId() const
{
    // An id pasted with a line break around it still works, and one made of blanks alone counts as
    // missing.
    return platform::trimmedWhitespaceAndNewlines(googleSettings::oauthClientId.get(m_services.store));
}

QString GoogleWorkspaceManager::trimmedClientSecret() const
{
    return platform::trimmedWhitespaceAndNewlines(m_services.store.googleWorkspaceOAuthClientSecret());
}

// Logs a failure as critical once and its direct repeats as debug, so the refresh timer does not
// fill the log during an outage. The failures A, A, B, A are logged as critical, debug, critical,
// critical, because only the last line is remembered.
void GoogleWorkspaceManager::fail(const GoogleWorkspaceAPIError& error)
{
    const QString line = error.logDescription();
    if (line == m_lastLoggedFailure) {
        qCDebug(platform::lcGoogleWorkspace, "%s (again)", qUtf8Printable(line));
    } else {
        qCCritical(platform::lcGoogleWorkspace, "%s", qUtf8Printable(line));
        m_lastLoggedFailure = line;
    }
    // Set on repeats too, since startRefresh cleared the error shown before.
    setLastError(error.description());
}

// MARK: refresh

void GoogleWorkspaceManager::refresh(std::function<void()> done)
{
    // A timer tick or a manual refresh may share a cycle already running with the same tokens and
    // client id.
    startRefresh(std::move(done), platform::SingleFlight::Join::sameInputs);
}

// Runs one cycle: settles who is in charge, checks the credentials, gets an access token and then
// starts the fetches. Every path that still owns the run must end the loading and call
// m_flight.finish(run), or later refreshes would find the flight still busy.
void GoogleWorkspaceManager::startRefresh(std::function<void()> done, platform::SingleFlight::Join join)
{
    const auto refreshToken = loadRefreshToken();
    const QString clientId = trimmedClientId();
    // The generation is part of the inputs, so a refresh after a sign-out differs from one before
    // it even if the same token is stored again.
    const QByteArray inputs = platform::SingleFlight::inputsOf(
        {refreshToken.value_or(QString()), clientId, trimmedClientSecret(), QString::number(m_generation)});
    // Read before request(), which may itself start a run.
    const bool superseding = m_flight.isRunning();
    // `done` now belongs to m_flight and must not be called here. Without an id, this call has no
    // cycle of its own to run.
    const std::optional<quint64> id = m_flight.request(inputs, std::move(done), join);
    if (!id)
        return;
    const quint64 run = *id;
    if (!refreshToken || clientId.isEmpty()) {
        // Without a refresh token the account's data is cleared and no error is shown. With a
        // token but no client id, the data stays on screen and only the error is set.
        if (!refreshToken) {
            setAccountEmail(std::nullopt);
            setUpcomingEvents({});
            setPriorityMail({});
            setTasks({});
            setUnreadInboxCount(0);
            setLastError(std::nullopt);
        } else {
            setLastError(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingClientId).description());
        }
        // The cycle this one took over from no longer ends its loading.
        if (superseding)
            setLoading(false);
        return m_flight.finish(run);
    }
    setLoading(true);
    setLastError(std::nullopt);
    const quint64 generation = m_generation;
    ensureAccessToken(
        clientId, *refreshToken, generation,
        [this, generation, run](const std::optional<GoogleWorkspaceAPIError>& error) {
            // Another cycle has taken over, and ending the loading is now its job.
            if (!m_flight.isCurrent(run))
                return;
            // Signed out while the token was on its way. The run is still ours and must be
            // finished, but nothing is reported; if the renewal itself ended the sign-in, it has
            // already shown the reason.
            if (generation != m_generation) {
                setLoading(false);
                return m_flight.finish(run);
            }
            if (error || !m_accessToken) {
                fail(error.value_or(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingRefreshToken)));
                setLoading(false);
                return m_flight.finish(run);
            }
            // False: this cycle still has its one renewal to spend.
            runFetches(generation, run, false);
        });
}

void GoogleWorkspaceManager::renewAfterRefusal(quint64 generation, Done next)
{
    // The refused token is never sent again, whatever the renewal brings.
    setAccessToken(std::nullopt, std::nullopt);
    const auto refreshToken = loadRefreshToken();
    const QString clientId = trimmedClientId();
    // These answers come at once, within this call, without a request.
    if (!refreshToken || clientId.isEmpty())
        return next(GoogleWorkspaceAPIError::of(!refreshToken ? GoogleWorkspaceAPIError::Kind::missingRefreshToken
                                                              : GoogleWorkspaceAPIError::Kind::missingClientId));
    // The last argument skips the expiry check and makes any 4xx from the token endpoint end the
    // sign-in; an ordinary renewal does that only for a 400 with invalid_grant.
    ensureAccessToken(clientId, *refreshToken, generation, std::move(next), true);
}

void GoogleWorkspaceManager::signOutAfterRefusal(const GoogleWorkspaceAPIError& error)
{
    // signOut clears the last error, so the reason has to be set after it.
    signOut();
    fail(error);
}

// Needs m_accessToken to be set; the callers check it. The fetches start without waiting for each
// other, and their callbacks share the cycle and keep it alive until the last one has gone.
void GoogleWorkspaceManager::runFetches(quint64 generation, quint64 run, bool renewed)
{
    auto cycle = std::make_shared<Cycle>();
    cycle->generation = generation;
    // A copy, so every fetch of the cycle uses the same token even if the member changes
    // meanwhile.
    const QString token = *m_accessToken;
    auto& store = m_services.store;

    // Settles the slots in order; the first failure ends the cycle and stops the fetches still running.
    auto advance = [this, cycle, run, renewed] {
        if (cycle->ended)
            return;
        // A cycle that another took over from publishes nothing and leaves the loading to it.
        if (!m_flight.isCurrent(run)) {
            cycle->ended = true;
            for (int i = 0; i < Cycle::kCount; ++i) {
                if (!cycle->complete[i] && cycle->cancellations[i])
                    cycle->cancellations[i]->cancel();
            }
            return;
        }
        // If slots 1 and 3 are complete while 0 is open, nothing moves. When 0 settles, next runs
        // through 0 and 1 and stops at 2.
        while (cycle->next < Cycle::kCount && cycle->complete[cycle->next]) {
            if (const std::optional<GoogleWorkspaceAPIError> failure = cycle->failure[cycle->next]) {
                cycle->ended = true;
                // A cancelled fetch never calls back, so these slots stay incomplete for good.
                for (int i = 0; i < Cycle::kCount; ++i) {
                    if (!cycle->complete[i] && cycle->cancellations[i])
                        cycle->cancellations[i]->cancel();
                }
                // A refusal that belongs to an earlier sign-in must not renew or end the present
                // one.
                if (isRefusal(*failure) && cycle->generation == m_generation) {
                    // The renewed token was refused as well. Ending the sign-in here keeps renewal
                    // and fetches from going round for ever.
                    if (renewed) {
                        signOutAfterRefusal(*failure);
                        setLoading(false);
                        return m_flight.finish(run);
                    }
                    // The API refused the token it was given (revoked, or expired early): one renewal,
                    // then the whole cycle again with the new token.
                    const quint64 generation = cycle->generation;
                    // The run stays open and the loading stays on during the renewal, so other
                    // refreshes still see one cycle.
                    return renewAfterRefusal(
                        generation, [this, generation, run](const std::optional<GoogleWorkspaceAPIError>& error) {
                            if (!m_flight.isCurrent(run))
                                return;
                            // If the renewal signed the account out, the generation has moved on
                            // and the reason is already shown, so it is not reported twice.
                            if (generation == m_generation && (error || !m_accessToken))
                                fail(error.value_or(
                                    GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingRefreshToken)));
                            if (generation != m_generation || error || !m_accessToken) {
                                setLoading(false);
                                return m_flight.finish(run);
                            }
                            // Starts over with a new Cycle; results already collected with the
                            // refused token are dropped.
                            runFetches(generation, run, true);
                        });
                }
                // After a sign-out the failure concerns nobody any more, but the run still has to
                // be finished.
                if (cycle->generation == m_generation)
                    fail(*failure);
                setLoading(false);
                return m_flight.finish(run);
            }
            ++cycle->next;
        }
        // The next slot in order is still open; its own answer will call advance() again.
        if (cycle->next < Cycle::kCount)
            return;
        cycle->ended = true;
        // After a sign-out the results are dropped, so the emptied widget is not filled again with
        // the old account's data.
        if (cycle->generation == m_generation) {
            // After a complete success, the same failure counts as new and is logged as critical
            // again.
            m_lastLoggedFailure.clear();
            auto& settings = m_services.store;
            setAccountEmail(cycle->email);
            // The switches are read again because they may have changed during the fetches. A
            // section switched off meanwhile is emptied; one switched on meanwhile was not fetched
            // and stays empty until the next refresh.
            setUpcomingEvents(googleSettings::showCalendar.get(settings) ? cycle->events
                                                                         : QList<GoogleWorkspaceCalendarEvent>());
            const bool showMail = googleSettings::showMail.get(settings);
            setPriorityMail(showMail ? cycle->mail : QList<GoogleWorkspaceMailPreview>());
            setUnreadInboxCount(showMail ? cycle->unread : 0);
            const bool showTasks = googleSettings::showTasks.get(settings);
            setTasks(showTasks ? cycle->tasks : QList<GoogleWorkspaceTaskItem>());
            // Without the tasks section there is no list to complete tasks in, and completeTask
            // relies on this id.
            if (!showTasks)
                setTasksListId(std::nullopt);
        }
        // Loading goes off first, so whatever finish() sets off already sees it ended.
        setLoading(false);
        m_flight.finish(run);
    };
    // Callers store their result in the cycle before this call, because settling the last open
    // slot publishes everything at once.
    auto settle = [cycle, advance](int slot, std::optional<GoogleWorkspaceAPIError> failure) {
        cycle->complete[slot] = true;
        cycle->failure[slot] = std::move(failure);
        advance();
    };
    for (auto& cancellation : cycle->cancellations)
        cancellation = std::make_shared<GoogleCancellation>();

    m_client.fetchAccountEmail(
        token,
        [cycle, settle](std::optional<QString> email) {
            // Slot 0 settles without a failure even when no address came; the account name is then
            // just missing.
            cycle->email = std::move(email);
            settle(0, std::nullopt);
        },
        cycle->cancellations[0]);

    if (googleSettings::showCalendar.get(store)) {
        m_client.fetchUpcomingEvents(
            token, googleSettings::maxEvents.get(store), m_services.clock.now(),
            [cycle, settle](const GoogleResult<QList<GoogleWorkspaceCalendarEvent>>& result) {
                if (result)
                    cycle->events = *result;
                settle(1, result ? std::nullopt : std::optional(result.error()));
            },
            cycle->cancellations[1]);
    } else {
        // Marked without calling advance(), as the call at the end covers it. With calendar, mail
        // and tasks all off, only the profile is waited for.
        cycle->complete[1] = true;
    }

    // One switch governs two slots, the mail list and the unread count, and a failure of either
    // fails the cycle.
    if (googleSettings::showMail.get(store)) {
        m_client.fetchPriorityMail(
            token, googleSettings::maxMail.get(store), gmailQuery(googleSettings::keyPeopleEmails.get(store)),
            [cycle, settle](const GoogleResult<QList<GoogleWorkspaceMailPreview>>& result) {
                if (result)
                    cycle->mail = *result;
                settle(2, result ? std::nullopt : std::optional(result.error()));
            },
            cycle->cancellations[2]);
        m_client.fetchUnreadInboxCount(
            token,
            [cycle, settle](const GoogleResult<qint64>& result) {
                if (result)
                    cycle->unread = *result;
                settle(3, result ? std::nullopt : std::optional(result.error()));
            },
            cycle->cancellations[3]);
    } else {
        cycle->complete[2] = true;
        cycle->complete[3] = true;
    }

    if (googleSettings::showTasks.get(store)) {
        m_client.fetchOpenTasks(
            token, googleSettings::maxTasks.get(store),
            [this, cycle](const QString& listId) {
                // Published before the cycle ends, unlike the other results. The check keeps a
                // late answer from restoring an id that a sign-out has cleared.
                if (cycle->generation == m_generation)
                    setTasksListId(listId);
            },
            [cycle, settle](const GoogleResult<QList<GoogleWorkspaceTaskItem>>& result) {
                if (result)
                    cycle->tasks = *result;
                settle(4, result ? std::nullopt : std::optional(result.error()));
            },
            cycle->cancellations[4]);
    } else {
        cycle->complete[4] = true;
    }
    advance();
}

// MARK: tokens

void GoogleWorkspaceManager::setAccess(const QString& token, double expiresInSeconds)
{
    // Kept as a point in time: a lifetime of 3599 s becomes now plus 3,599,000 ms.
    setAccessToken(token, m_services.clock.now().addMSecs(static_cast<qint64>(expiresInSeconds * 1000.0)));
}

// Calls `done` without an error once a token is usable, at once if the present one lasts long
// enough. It also reports no error when a sign-out came in between, so callers must compare the
// generation before they rely on m_accessToken.
void GoogleWorkspaceManager::ensureAccessToken(const QString& clientId, const QString& refreshToken, quint64 generation,
                                               Done done, bool afterRefusal)
{
    // The margin keeps a token from running out during the fetches. One that expires at 12:00:00
    // is last used just before 11:59:00; with exactly 60 s left it is renewed.
    if (!afterRefusal && m_accessToken && m_accessTokenExpiry
        && *m_accessTokenExpiry > m_services.clock.now().addSecs(60))
        return done(std::nullopt);
    QStringList body = formURLEncodedPairs({{QStringLiteral("client_id"), clientId},
                                            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                            {QStringLiteral("refresh_token"), refreshToken}});
    // The secret is optional, and an empty one is left out of the request altogether.
    if (const QString secret = trimmedClientSecret(); !secret.isEmpty())
        body += formURLEncodedPairs({{QStringLiteral("client_secret"), secret}});
    m_services.http.sendParsed(
        tokenRequest(m_services.endpoints.tokenEndpoint(), body.join(u'&')), readTokenAnswer,
        [this, generation, afterRefusal, done = std::move(done)](const TokenAnswer& answer) {
            // This token was asked for under a sign-in that has ended, so it is not stored.
            if (generation != m_generation)
                return done(std::nullopt);
            if (answer.transport)
                return done(*answer.transport);
            // An access token is accepted from a 200 only; any other status goes on to the error
            // handling below.
            const auto& object = answer.status == 200 ? answer.object : std::nullopt;
            const QJsonValue access = object ? object->value(QStringLiteral("access_token")) : QJsonValue();
            if (access.isString()) {
                setAccess(access.toString(), expiresIn(*object));
                return done(std::nullopt);
            }
            const GoogleWorkspaceAPIError& error = answer.error;
            // A 400 without invalid_grant, such as one for a wrong client id, leaves the sign-in
            // in place.
            const bool revoked = answer.status == 400 && answer.invalidGrant;
            // After the API refused a token, Google refusing a new one too means the sign-in is gone.
            const bool refusedAgain = afterRefusal && answer.status >= 400 && answer.status < 500;
            // After a refusal, a 403 here signs out while a 503 does not, since a server fault
            // says nothing about the sign-in.
            if (revoked || refusedAgain) {
                // Google no longer honours the token: signed out, and the reason stays on screen. The
                // sign-out starts a new generation, so the caller drops its own work quietly.
                signOutAfterRefusal(error);
            }
            done(error);
        },
        this);
}

// The verifier must be the one whose challenge went into the authorization URL, and redirectUri
// the same address as there, or the token endpoint turns the code down.
void GoogleWorkspaceManager::exchangeAuthorizationCode(const QString& code, const QString& verifier,
                                                       const QString& clientId, const QString& redirectUri,
                                                       quint64 generation, Done done)
{
    QList<std::pair<QString, QString>> fields{{QStringLiteral("client_id"), clientId},
                                              {QStringLiteral("code"), code},
                                              {QStringLiteral("code_verifier"), verifier},
                                              {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                              {QStringLiteral("redirect_uri"), redirectUri}};
    if (const QString secret = trimmedClientSecret(); !secret.isEmpty())
        fields.append({QStringLiteral("client_secret"), secret});
    m_services.http.sendParsed(
        tokenRequest(m_services.endpoints.tokenEndpoint(), formURLEncodedPairs(fields).join(u'&')), readTokenAnswer,
        [this, generation, done = std::move(done)](const TokenAnswer& answer) {
            // Unlike a renewal, failures are passed on here before the generation is compared;
            // finishSignIn decides whether to show them.
            if (answer.transport)
                return done(*answer.transport);
            const auto& object = answer.object;
            if (answer.status != 200 || !object)
                return done(answer.error);
            // Even a 200 may carry an error field; its description is preferred to the bare error
            // code.
            const QJsonValue error = object->value(QStringLiteral("error"));
            if (error.isString()) {
                const QJsonValue description = object->value(QStringLiteral("error_description"));
                return done(GoogleWorkspaceAPIError::tokenExchange(description.isString() ? description.toString()
                                                                                          : error.toString()));
            }
            // Signed out while the exchange ran: the new tokens are discarded without an error.
            if (generation != m_generation)
                return done(std::nullopt);
            const QJsonValue received = object->value(QStringLiteral("refresh_token"));
            // A repeated consent may bring no new refresh token. A stored one is then kept, and
            // only when there is none either does the sign-in fail.
            const auto refreshToken = received.isString() ? std::optional(received.toString()) : loadRefreshToken();
            if (!refreshToken) {
                return done(GoogleWorkspaceAPIError::tokenExchange(
                    QStringLiteral(
                        "No refresh token. Remove the app’s Google access at %1/permissions and try Sign in again.")
                        .arg(m_services.endpoints.accountSettingsHost)));
            }
            saveRefreshToken(refreshToken);
            const QJsonValue access = object->value(QStringLiteral("access_token"));
            // A missing access token is no failure, as the refresh that follows can get one with
            // the refresh token just saved.
            if (access.isString())
                setAccess(access.toString(), expiresIn(*object));
            done(std::nullopt);
        },
        this);
}

// MARK: sign-in and sign-out

QString GoogleWorkspaceManager::pendingRedirectUri() const
{
    // Empty again as soon as the redirect has arrived, before the code is exchanged.
    return m_pendingAuthSession ? m_pendingAuthSession->redirectUri() : QString();
}

// Opens the consent page in the browser and waits for its redirect on a local listener. Failures
// and the end of the wait both reach finishSignIn, apart from a missing client id and an address
// that cannot be built, which are settled here.
void GoogleWorkspaceManager::startBrowserSignIn(std::function<void()> done)
{
    const QString clientId = trimmedClientId();
    if (clientId.isEmpty()) {
        setLastError(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingClientId).description());
        if (done)
            done();
        return;
    }
    setSigningIn(true);
    setLastError(std::nullopt);
    const quint64 generation = m_generation;
    // The verifier stays in this process until the exchange; only its challenge goes into the
    // browser's address. The state goes to both the listener and the address.
    const QString verifier = makeCodeVerifier();
    const QString state = makeOAuthState();

    if (m_pendingAuthSession)
        m_pendingAuthSession->deleteLater();
    auto* listener = new GoogleLoopbackListener(state, m_signInTimeout, this);
    // Has to succeed before the address is built, because the redirect address in it is read from
    // the listener.
    if (!listener->listen()) {
        listener->deleteLater();
        return finishSignIn(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::badOAuthRedirect), generation,
                            std::move(done));
    }
    const QString redirectUri = listener->redirectUri();
    const auto url =
        buildAuthorizationURL(m_services.endpoints, clientId, redirectUri, makeCodeChallenge(verifier), state);
    if (!url) {
        listener->deleteLater();
        setLastError(QStringLiteral("Could not build sign-in URL."));
        setSigningIn(false);
        if (done)
            done();
        return;
    }
    m_pendingAuthSession = listener;
    // Connected before the browser opens, so that even a redirect that comes at once finds its
    // handler.
    connect(listener, &GoogleLoopbackListener::finished, this,
            [this, listener, verifier, clientId, redirectUri, generation, done](const GoogleRedirectOutcome& outcome) {
                // A newer sign-in may have put its own listener here, which must stay.
                if (m_pendingAuthSession == listener)
                    m_pendingAuthSession = nullptr;
                // Deleted later, not now, because the listener is still in the middle of emitting
                // this signal.
                listener->deleteLater();
                if (!outcome.code)
                    return finishSignIn(GoogleWorkspaceAPIError::of(outcome.failure), generation, done);
                exchangeAuthorizationCode(
                    *outcome.code, verifier, clientId, redirectUri, generation,
                    [this, generation, done](const std::optional<GoogleWorkspaceAPIError>& error) {
                        finishSignIn(error, generation, done);
                    });
            });
    if (!m_services.openBrowser(*url)) {
        // No browser to sign in with: a failed start, not a cancel.
        disconnect(listener, nullptr, this, nullptr);
        m_pendingAuthSession = nullptr;
        // With the handler disconnected, this cancel cannot end the same sign-in a second time.
        listener->cancel();
        listener->deleteLater();
        finishSignIn(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::badOAuthRedirect), generation,
                     std::move(done));
    }
}

void GoogleWorkspaceManager::finishSignIn(const std::optional<GoogleWorkspaceAPIError>& error, quint64 generation,
                                          std::function<void()> done)
{
    // After a success this runs only when the first refresh has ended, so the signing-in state
    // lasts until the account's data is there.
    auto end = [this, done] {
        setSigningIn(false);
        if (done)
            done();
    };
    if (error) {
        // A cancel is the user's own choice and shows no error, and a failure from before a
        // sign-out is dropped too.
        if (error->kind != GoogleWorkspaceAPIError::Kind::oauthCancelled && generation == m_generation)
            fail(*error);
        return end();
    }
    if (generation != m_generation)
        return end();
    // A cycle already running began with the earlier credentials, so it is not joined.
    startRefresh(end, platform::SingleFlight::Join::never);
}

void GoogleWorkspaceManager::cancelSignIn()
{
    // Once the redirect has arrived there is no pending session, and a cancel no longer has any
    // effect.
    if (m_pendingAuthSession)
        m_pendingAuthSession->cancel();
}

// Clears the local state only; no request goes to Google. A cycle still running is not stopped
// here: it notices the new generation, publishes nothing and ends its own loading.
void GoogleWorkspaceManager::signOut()
{
    // Raised before anything is cleared, so listeners to the signals below and answers still on
    // their way already meet the new generation.
    ++m_generation;
    saveRefreshToken(std::nullopt);
    setAccessToken(std::nullopt, std::nullopt);
    setAccountEmail(std::nullopt);
    setUpcomingEvents({});
    setPriorityMail({});
    setUnreadInboxCount(0);
    setTasks({});
    setTasksListId(std::nullopt);
    setCompletingTaskIds({});
    setLastError(std::nullopt);
}

// MARK: completing a task

void GoogleWorkspaceManager::completeTask(const GoogleWorkspaceTaskItem& task, std::function<void()> done)
{
    // Wraps the optional callback, so each early return below can end the call the same way.
    auto finish = [done] {
        if (done)
            done();
    };
    const auto refreshToken = loadRefreshToken();
    if (!refreshToken) {
        setLastError(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingRefreshToken).description());
        return finish();
    }
    const QString clientId = trimmedClientId();
    if (clientId.isEmpty()) {
        setLastError(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingClientId).description());
        return finish();
    }
    // The id comes from a refresh with the tasks section on, so until one has found the list
    // nothing can be completed.
    if (!m_tasksListId || m_tasksListId->isEmpty()) {
        setLastError(QStringLiteral("No default Google Tasks list found."));
        return finish();
    }
    // Copied, as a refresh or a sign-out may change the member while the request is on its way.
    const QString listId = *m_tasksListId;
    const QString taskId = task.id;
    // A second tick while the first is on its way is turned away.
    const platform::InFlight::Hold run = m_completions.begin(taskId);
    // The caller's callback still runs, but no error is set.
    if (!run)
        return finish();
    QSet<QString> completing = m_completingTaskIds;
    completing.insert(taskId);
    setCompletingTaskIds(completing);
    setLoading(true);
    setLastError(std::nullopt);
    const quint64 generation = m_generation;

    // Every path from here on must end with this, or the task would stay marked as being completed
    // and could not be ticked again.
    auto end = [this, taskId, finish, run] {
        run->end();
        // Taken afresh, since other completions may have started or ended: with A and B on their
        // way, the end of A leaves B marked.
        QSet<QString> remaining = m_completingTaskIds;
        remaining.remove(taskId);
        setCompletingTaskIds(remaining);
        setLoading(false);
        finish();
    };
    // One renewal when the API refuses the token, as for a refresh.
    auto send = std::make_shared<std::function<void(bool)>>();
    *send = [this, generation, listId, taskId, end, weakSend = std::weak_ptr(send)](bool renewed) {
        // Held by the answer's handler only, so a retry can run it once more.
        m_client.sendTaskCompletion(
            *m_accessToken, listId, taskId, m_services.clock.now(),
            [this, generation, end, renewed, self = weakSend.lock()](const GoogleResult<bool>& result) {
                // signOut has already emptied the state; only this call's own marks and callback
                // are left to settle.
                if (generation != m_generation)
                    return end();
                if (!result && isRefusal(result.error())) {
                    // The renewed token was refused too, so the sign-in ends, as in a refresh
                    // cycle.
                    if (renewed) {
                        signOutAfterRefusal(result.error());
                        return end();
                    }
                    // The repeat passes true for `renewed`, so the same completion is sent at most
                    // twice.
                    return renewAfterRefusal(generation, [this, generation, end, again = self](
                                                             const std::optional<GoogleWorkspaceAPIError>& error) {
                        // Also the case when the renewal itself signed out; its reason is already
                        // shown.
                        if (generation != m_generation)
                            return end();
                        if (error || !m_accessToken || !again) {
                            fail(error.value_or(
                                GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingRefreshToken)));
                            return end();
                        }
                        (*again)(true);
                    });
                }
                if (!result) {
                    fail(result.error());
                    return end();
                }
                // A cycle that began before the completion would still list the task.
                startRefresh(end, platform::SingleFlight::Join::never);
            });
    };
    // This handler keeps `send` alive until the token is there. From the first request on, the
    // answer's handler holds it, and the function itself has only a weak reference, so it does not
    // keep itself alive.
    ensureAccessToken(
        clientId, *refreshToken, generation,
        [this, generation, end, send](const std::optional<GoogleWorkspaceAPIError>& error) {
            // Checked before the token, because a sign-out in between is reported here without an
            // error.
            if (generation != m_generation)
                return end();
            if (error || !m_accessToken) {
                fail(error.value_or(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingRefreshToken)));
                return end();
            }
            (*send)(false);
        });
}

// MARK: change-only setters

void GoogleWorkspaceManager::setAccountEmail(const std::optional<QString>& value)
{
    // Like the setters below, compares first, so a periodic refresh that brings the same data
    // sends no signal.
    if (m_accountEmail == value)
        return;
    m_accountEmail = value;
    emit accountEmailChanged();
}

void GoogleWorkspaceManager::setUpcomingEvents(const QList<GoogleWorkspaceCalendarEvent>& value)
{
    if (m_upcomingEvents == value)
        return;
    // Stored before the signal, so a listener that reads the list back gets the new one.
    m_upcomingEvents = value;
    emit upcomingEventsChanged();
}

void GoogleWorkspaceManager::setPriorityMail(const QList<GoogleWorkspaceMailPreview>& value)
{
    if (m_priorityMail == value)
        return;
    m_priorityMail = value;
    emit priorityMailChanged();
}

void GoogleWorkspaceManager::setUnreadInboxCount(qint64 value)
{
    if (m_unreadInboxCount == value)
        return;
    m_unreadInboxCount = value;
    emit unreadInboxCountChanged();
}

void GoogleWorkspaceManager::setTasks(const QList<GoogleWorkspaceTaskItem>& value)
{
    if (m_tasks == value)
        return;
    m_tasks = value;
    emit tasksChanged();
}

void GoogleWorkspaceManager::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void GoogleWorkspaceManager::setLastError(const std::optional<QString>& value)
{
    if (m_lastError == value)
        return;
    m_lastError = value;
    emit lastErrorChanged();
}

void GoogleWorkspaceManager::setSigningIn(bool value)
{
    if (m_isSigningIn == value)
        return;
    m_isSigningIn = value;
    emit isSigningInChanged();
}

void GoogleWorkspaceManager::setCompletingTaskIds(const QSet<QString>& value)
{
    // Takes the whole set: callers change a copy and pass it in, which lets the comparison see the
    // difference.
    if (m_completingTaskIds == value)
        return;
    m_completingTaskIds = value;
    emit completingTaskIdsChanged();
}

void GoogleWorkspaceManager::setAccessToken(const std::optional<QString>& token, const std::optional<QDateTime>& expiry)
{
    // Token and expiry change as a pair with one signal, so listeners never see a new token with
    // the old expiry. A new expiry for the same token is announced too.
    if (m_accessToken == token && m_accessTokenExpiry == expiry)
        return;
    m_accessToken = token;
    m_accessTokenExpiry = expiry;
    emit accessTokenChanged();
}

void GoogleWorkspaceManager::setTasksListId(const std::optional<QString>& value)
{
    // Called in the middle of a cycle as well as at its end, so the same id usually comes in again
    // and stops here.
    if (m_tasksListId == value)
        return;
    m_tasksListId = value;
    emit tasksListIdChanged();
}

} // namespace tessarine::widgets::team

#include "moc_GoogleWorkspaceManager.cpp"
