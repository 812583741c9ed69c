/*
 * Supplies the parts of a Google sign-in through the browser and keeps the refresh token it
 * yields. The helpers make the random verifier, its challenge and the state, and put them into the
 * authorization address. The listener then waits on a local port for the browser's redirect and
 * emits one outcome, by redirect, timeout or cancel. listen() must succeed before redirectUri() is
 * read, because the port is known only then. The token store answers from memory and reads or
 * writes the keyring in the background.
 */
#include "widgets/team/GoogleOAuth.h"

#include "platform/log/LogCategories.h"
#include "platform/secrets/SecretStore.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace tessarine::widgets::team {

namespace {

QString base64Url(const QByteArray& bytes)
{
    // The URL alphabet without padding needs no further escaping inside an address.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The buffer starts uninitialized, so it has to be filled to its end here. The bytes come from
    // the system's random source, as a verifier or state must not be guessable.
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

QString googleOAuthScopes()
{
    static const QString scopes = QStringLiteral("https://www.googleapis.com/auth/calendar.readonly "
                                                 "https://www.googleapis.com/auth/gmail.readonly "
                                                 "https://www.googleapis.com/auth/tasks");
    return scopes;
}

QString makeCodeVerifier()
{
    // 32 bytes become 43 characters, the shortest verifier that PKCE allows; fewer bytes would be
    // refused.
    return base64Url(randomBytes(32));
}

QString makeCodeChallenge(const QString& verifier)
{
    // The hash is taken over the verifier's text, not over the random bytes behind it, since the
    // server repeats it on the text it is sent.
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString makeOAuthState()
{
    return base64Url(randomBytes(32));
}

QString formURLEncode(const QString& value)
{
    // A space becomes %20 and not a plus sign, so "a b&c" turns into "a%20b%26c".
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QStringList formURLEncodedPairs(const QList<std::pair<QString, QString>>& fields)
{
    QStringList pairs;
    pairs.reserve(fields.size());
    // Only the values are encoded. The names go in as they are, so they must be plain words
    // without reserved characters.
    for (const auto& [name, value] : fields)
        pairs.append(name + u'=' + formURLEncode(value));
    return pairs;
}

std::optional<QUrl> buildAuthorizationURL(const GoogleEndpoints& endpoints, const QString& clientId,
                                          const QString& redirectUri, const QString& codeChallenge,
                                          const QString& state)
{
    QUrl url = endpoints.authorizationEndpoint();
    // An endpoint without a host would give an address the browser cannot open, so no address is
    // returned.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    QUrlQuery query;
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), googleOAuthScopes()},
        {QStringLiteral("code_challenge"), codeChallenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("state"), state},
    };
    // Every value fully encoded: a client id or address cannot add items of its own.
    QStringList encoded;
    for (const auto& [name, value] : items)
        encoded.append(name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // This replaces a query the endpoint may already have. Strict mode takes the encoded text as
    // it stands, and text it cannot parse makes the address invalid, which the next check catches.
    url.setQuery(encoded.join(u'&'), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

GoogleLoopbackListener::GoogleLoopbackListener(QString expectedState, std::chrono::milliseconds timeout,
                                               QObject* parent)
    : QObject(parent), m_state(std::move(expectedState)), m_server(new QTcpServer(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(timeout);
    // Running out of time ends the sign-in with the same outcome as cancel().
    connect(m_timer, &QTimer::timeout, this, [this] {
        finish({std::nullopt, GoogleWorkspaceAPIError::Kind::oauthCancelled});
    });
    connect(m_server, &QTcpServer::newConnection, this, &GoogleLoopbackListener::onNewConnection);
}

GoogleLoopbackListener::~GoogleLoopbackListener() = default;

bool GoogleLoopbackListener::listen()
{
    // Bound to the loopback address, so other machines cannot connect. Port 0 lets the system
    // choose a free one.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    m_timer->start();
    return true;
}

QString GoogleLoopbackListener::redirectUri() const
{
    // The port is 0 before listen() and again after finish() closes the server, so the address has
    // to be read in between.
    return QStringLiteral("http://127.0.0.1:%1/oauth2redirect").arg(m_server->serverPort());
}

void GoogleLoopbackListener::cancel()
{
    finish({std::nullopt, GoogleWorkspaceAPIError::Kind::oauthCancelled});
}

void GoogleLoopbackListener::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void GoogleLoopbackListener::onReadyRead(QTcpSocket* socket)
{
    // Bytes that arrive after the answer are ignored, so a connection is answered once.
    if (socket->property("answered").toBool())
        return;
    // A request may come in pieces, so what has arrived so far is kept on the socket itself and
    // connections do not mix.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        answer(socket, 431, "Request Header Fields Too Large", QStringLiteral("Request too large."));
        return;
    }
    socket->setProperty("buffer", buffer);
    // The blank line ends the headers. Until it is there, the request line might still be
    // incomplete.
    if (!buffer.contains("\r\n\r\n"))
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts[0] != "GET") {
        answer(socket, 404, "Not Found", QStringLiteral("Not found."));
        return;
    }
    const QUrl target(QString::fromLatin1(parts[1]));
    // Other paths, such as a browser's request for a page icon, get a 404 and leave the sign-in
    // waiting. So does a second redirect after the outcome is settled.
    if (target.path() != QStringLiteral("/oauth2redirect") || m_finished) {
        answer(socket, 404, "Not Found", QStringLiteral("Not found."));
        return;
    }
    const QUrlQuery query(target);
    GoogleRedirectOutcome outcome;
    const bool stateMatches = query.hasQueryItem(QStringLiteral("state"))
                              && query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == m_state;
    if (stateMatches && query.hasQueryItem(QStringLiteral("code"))) {
        // With several code items the first one counts. A refusal by the user carries no code and
        // so ends the sign-in without one.
        const auto items = query.queryItems(QUrl::FullyDecoded);
        for (const auto& [name, value] : items) {
            if (name == QStringLiteral("code")) {
                outcome.code = value;
                break;
            }
        }
    }
    // A callback without this sign-in's `state` may come from anyone on this machine: it ends the
    // sign-in without a code, never with one.
    answer(socket, 200, "OK",
           outcome.code ? QStringLiteral("Sign-in complete. You can close this window.")
                        : QStringLiteral("Sign-in did not complete. You can close this window and try again."));
    // Comes after the answer because a receiver of the signal may delete this listener.
    finish(std::move(outcome));
}

void GoogleLoopbackListener::answer(QTcpSocket* socket, int status, const QByteArray& reason, const QString& text)
{
    // Set before writing, so a later read on this socket stops at the check in onReadyRead().
    socket->setProperty("answered", true);
    const QByteArray body =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tessarine</title></head><body><p>"
        + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    socket->flush();
    // The answer must reach the browser even when the listener goes away right after it.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Closes only after the waiting bytes are written; the disconnected signal then deletes the
    // socket, which no longer has a parent to do so.
    socket->disconnectFromHost();
}

void GoogleLoopbackListener::finish(GoogleRedirectOutcome outcome)
{
    // Redirect, timeout and cancel can follow one another. The first to arrive decides, and the
    // signal goes out once.
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    m_server->close();
    emit finished(outcome);
}

std::optional<QString> GoogleRefreshTokenStore::load()
{
    // A token the keyring did not take comes before the stored one for the rest of the run.
    if (m_sessionToken)
        return m_sessionToken->isEmpty() ? std::optional<QString>() : m_sessionToken;
    // Starts a read only when none is out and the answer is unknown. If the read is answered
    // inside the call, this same load returns the token; otherwise it returns nothing for now and
    // m_onLoaded tells when the token is there.
    if (!m_known && !m_reading)
        startRead(true);
    return m_known ? m_token : std::nullopt;
}

void GoogleRefreshTokenStore::startRead(bool insideLoad)
{
    // Both flags are set before the call, since the answer may come while readLater() is still
    // running.
    m_reading = true;
    m_inLoad = insideLoad;
    m_secrets.readLater(QString::fromLatin1(kAccount), &m_lifetime,
                        [this](std::optional<QString> value, platform::SecretStore::Status status) {
                            m_reading = false;
                            using Status = platform::SecretStore::Status;
                            // An unanswered read is asked again; a refused one (a locked keyring the
                            // user did not open) waits for the next load, so nobody is pressed.
                            if (status == Status::Unavailable)
                                return retryLater();
                            if (status != Status::Ok && status != Status::NotFound)
                                return;
                            // A save made while the read was out is newer than its answer.
                            if (m_known)
                                return;
                            // An entry that was not found settles the matter too: later loads
                            // return nothing without asking the keyring again.
                            m_known = true;
                            if (value && !value->isEmpty())
                                m_token = std::move(value);
                            // An answer given inside load is load's own result: nothing changed for
                            // anyone who asked before.
                            if (m_token && !m_inLoad && m_onLoaded)
                                m_onLoaded();
                        });
    // Cleared once the call returns, so an answer that comes later counts as news and is
    // announced.
    m_inLoad = false;
}

void GoogleRefreshTokenStore::retryLater()
{
    // One retry waits at a time, and the count is not reset, so the limit holds for the life of
    // the store.
    if (m_known || m_retryPending || m_retries >= kMaxRetries)
        return;
    // The wait doubles each time: one, two, then four times the first delay, up to the longest
    // allowed.
    const auto delay = std::min<std::chrono::milliseconds>(kFirstRetry * (1LL << m_retries), kLongestRetry);
    ++m_retries;
    m_retryPending = true;
    m_retry(delay, &m_lifetime, [this] {
        m_retryPending = false;
        // A save or a new load may have come during the wait, so the need for a read is checked
        // again.
        if (!m_known && !m_reading && !m_sessionToken)
            startRead(false);
    });
}

void GoogleRefreshTokenStore::save(const std::optional<QString>& token)
{
    // The memory state changes before the keyring is asked, so a load right after this call sees
    // the new token, or none after a sign-out.
    m_sessionToken.reset();
    m_known = true;
    m_token.reset();
    if (token && !token->isEmpty())
        m_token = *token;
    // Written without waiting: a keyring that asks the user first may take minutes. The token is the
    // answer from now on; should the keyring not take it, it is kept for this run.
    const quint64 save = ++m_saves;
    m_secrets.writeLater(QString::fromLatin1(kAccount), m_token, &m_lifetime,
                         [this, save, kept = m_token](platform::SecretStore::Status status) {
                             using Status = platform::SecretStore::Status;
                             // Only the newest save may act on its result: if save 1 fails after
                             // save 2 was made, the failure is ignored. Removing an entry that is
                             // not there counts as done.
                             if (save != m_saves || status == Status::Ok || (!kept && status == Status::NotFound))
                                 return;
                             qCCritical(platform::lcGoogleWorkspace, "Keychain save failed: %d",
                                        static_cast<int>(status));
                             if (kept && m_token == kept)
                                 m_sessionToken = kept;
                         });
}

} // namespace tessarine::widgets::team

#include "moc_GoogleOAuth.cpp"
