#include "support/FakeTimerQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/SecretsAnsweringLater.h"
#include "platform/secrets/SecretStore.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleOAuth.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

TEST(GooglePkce, VerifierIsUnpaddedBase64UrlAndChallengeIsItsSha256)
{
    for (int i = 0; i < 20; ++i) {
        const QString verifier = makeCodeVerifier();
        EXPECT_EQ(verifier.size(), 43);
        EXPECT_FALSE(verifier.contains(u'=') || verifier.contains(u'+') || verifier.contains(u'/'))
            << verifier.toStdString();
    }
    // The example pair of the PKCE standard.
    EXPECT_EQ(makeCodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // At least 128 bits of state, and never the same twice.
    const QString state = makeOAuthState();
    EXPECT_GE(state.size(), 22);
    EXPECT_NE(state, makeOAuthState());
}

TEST(GoogleForm, EncodesEverythingButTheUnreservedCharacters)
{
    const struct {
        QString value;
        QString encoded;
    } cases[] = {
        {QStringLiteral("abcXYZ019-._~"), QStringLiteral("abcXYZ019-._~")},
        {QStringLiteral("a b&c=d+e/f:g"), QStringLiteral("a%20b%26c%3Dd%2Be%2Ff%3Ag")},
        {QStringLiteral("é"), QStringLiteral("%C3%A9")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formURLEncode(c.value), c.encoded) << c.value.toStdString();
    EXPECT_EQ(formURLEncodedPairs({{QStringLiteral("client_id"), QStringLiteral("x y")},
                                   {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}),
              QStringList({QStringLiteral("client_id=x%20y"), QStringLiteral("grant_type=refresh_token")}));
}

TEST(GoogleAuthorizationUrl, CarriesTheNineItemsInOrder)
{
    GoogleEndpoints endpoints;
    endpoints.accountsBase = QUrl(QStringLiteral("http://127.0.0.1:4000"));
    const auto url = buildAuthorizationURL(endpoints, QStringLiteral("id&evil=1"),
                                           QStringLiteral("http://127.0.0.1:5/oauth2redirect"), QStringLiteral("CH"),
                                           QStringLiteral("ST"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), QStringLiteral("/o/oauth2/v2/auth"));
    EXPECT_TRUE(url->query(QUrl::FullyEncoded)
                    .contains(QStringLiteral("scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.readonly%20")));
    const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto& item : items)
        names.append(item.first);
    EXPECT_EQ(names, QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "access_type", "prompt", "state"}));
    EXPECT_EQ(items[0].second, QStringLiteral("id&evil=1"));
    EXPECT_EQ(items[1].second, QStringLiteral("http://127.0.0.1:5/oauth2redirect"));
    EXPECT_EQ(items[3].second, googleOAuthScopes());
    EXPECT_EQ(googleOAuthScopes().split(u' ').size(), 3);
    EXPECT_EQ(items[5].second, QStringLiteral("S256"));
    EXPECT_EQ(items[8].second, QStringLiteral("ST"));
}

// The browser's side of the redirect: a GET of the address, the answer's status.
int browse(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(tessarine::testing::kEventBoundMs))
        return -1;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

TEST(GoogleLoopbackListener, AnswersOnlyItsPathAndTakesOneCallback)
{
    const struct {
        const char* query;
        std::optional<QString> code;
    } cases[] = {
        {"?code=C-1&state=S", QStringLiteral("C-1")},
        {"?state=S&code=", QString()},
        {"?error=access_denied&state=S", std::nullopt},
        {"?code=C-1&state=WRONG", std::nullopt},
        {"?code=C-1", std::nullopt},
    };
    for (const auto& c : cases) {
        GoogleLoopbackListener listener(QStringLiteral("S"), std::chrono::seconds(30));
        ASSERT_TRUE(listener.listen());
        const QUrl redirect(listener.redirectUri());
        EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(redirect.path(), QStringLiteral("/oauth2redirect"));
        QSignalSpy finished(&listener, &GoogleLoopbackListener::finished);

        QUrl favicon = redirect;
        favicon.setPath(QStringLiteral("/favicon.ico"));
        EXPECT_EQ(browse(favicon), 404);
        EXPECT_EQ(finished.count(), 0);

        EXPECT_EQ(browse(QUrl(listener.redirectUri() + QString::fromLatin1(c.query))), 200) << c.query;
        ASSERT_EQ(finished.count(), 1);
        const auto outcome = finished.at(0).at(0).value<GoogleRedirectOutcome>();
        EXPECT_EQ(outcome.code, c.code) << c.query;
        if (!c.code) {
            EXPECT_EQ(outcome.failure, GoogleWorkspaceAPIError::Kind::badOAuthRedirect);
        }
        // It stopped listening after the one callback.
        QTcpSocket again;
        again.connectToHost(redirect.host(), redirect.port());
        EXPECT_FALSE(again.waitForConnected(1000));
    }
}

TEST(GoogleLoopbackListener, TimeOutAndCancelEndAsACancelledSignIn)
{
    for (bool cancelled : {false, true}) {
        GoogleLoopbackListener listener(QStringLiteral("S"), std::chrono::milliseconds(cancelled ? 30000 : 50));
        ASSERT_TRUE(listener.listen());
        QSignalSpy finished(&listener, &GoogleLoopbackListener::finished);
        if (cancelled)
            listener.cancel();
        ASSERT_TRUE(finished.count() == 1 || finished.wait(tessarine::testing::kEventBoundMs));
        const auto outcome = finished.at(0).at(0).value<GoogleRedirectOutcome>();
        EXPECT_FALSE(outcome.code);
        EXPECT_EQ(outcome.failure, GoogleWorkspaceAPIError::Kind::oauthCancelled);
    }
}

TEST(GoogleLoopbackListener, RefusesAnOversizedRequest)
{
    GoogleLoopbackListener listener(QStringLiteral("S"), std::chrono::seconds(30));
    ASSERT_TRUE(listener.listen());
    QSignalSpy finished(&listener, &GoogleLoopbackListener::finished);
    QTcpSocket socket;
    const QUrl redirect(listener.redirectUri());
    socket.connectToHost(redirect.host(), redirect.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("GET /oauth2redirect?code=x&state=S&pad=" + QByteArray(GoogleLoopbackListener::kMaxRequestBytes, 'a'));
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 431"));
    EXPECT_EQ(finished.count(), 0);
}

TEST(GoogleRefreshTokens, EmptyDeletesAndNoServiceKeepsItForThisRunOnly)
{
    platform::InMemorySecretStore secrets;
    GoogleRefreshTokenStore tokens(secrets);
    tokens.save(QStringLiteral("RT"));
    EXPECT_EQ(tokens.load(), QStringLiteral("RT"));
    EXPECT_EQ(secrets.read(QStringLiteral("oauthRefreshToken")), QStringLiteral("RT"));
    tokens.save(QString());
    EXPECT_FALSE(tokens.load());
    EXPECT_FALSE(secrets.read(QStringLiteral("oauthRefreshToken")));

    secrets.setAvailable(false);
    tokens.save(QStringLiteral("RT-2"));
    EXPECT_TRUE(tokens.isKeptForSessionOnly());
    EXPECT_EQ(tokens.load(), QStringLiteral("RT-2"));
    tokens.save(std::nullopt);
    EXPECT_FALSE(tokens.load());
    EXPECT_FALSE(tokens.isKeptForSessionOnly());
}

TEST(GoogleRefreshTokens, ASaveBeatsAReadStillOutAndAFailedReadIsAskedAgain)
{
    platform::InMemorySecretStore secrets;
    ASSERT_EQ(secrets.write(QStringLiteral("oauthRefreshToken"), QStringLiteral("RT-old")),
              platform::SecretStore::Status::Ok);
    ::tessarine::testing::SecretsAnsweringLater keyring(secrets);
    int loaded = 0;
    {
        GoogleRefreshTokenStore tokens(keyring);
        tokens.setOnLoaded([&] { ++loaded; });
        EXPECT_FALSE(tokens.load());
        tokens.save(QStringLiteral("RT-new"));
        keyring.answerAll();
        EXPECT_EQ(tokens.load(), QStringLiteral("RT-new"));
        EXPECT_EQ(loaded, 0);
    }

    secrets.setReadable(false);
    GoogleRefreshTokenStore tokens(keyring);
    tokens.setOnLoaded([&] { ++loaded; });
    EXPECT_FALSE(tokens.load());
    keyring.answerAll();
    EXPECT_FALSE(tokens.isKnown());
    secrets.setReadable(true);
    EXPECT_FALSE(tokens.load());
    ASSERT_EQ(keyring.pendingReads(), 1);
    keyring.answerAll();
    EXPECT_EQ(tokens.load(), QStringLiteral("RT-new"));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(keyring.waitingReads, 0);
}

// A keyring still starting at login leaves the read unanswered: the store asks again by itself, a
// little later each time up to a minute apart, and says so once the token is there. A keyring that
// never answers is asked a bounded number of times; one that refuses the read is not pressed again.
TEST(GoogleRefreshTokens, AnUnansweredReadIsAskedAgainByItself)
{
    using namespace std::chrono_literals;
    using Delays = QList<std::chrono::milliseconds>;
    platform::InMemorySecretStore secrets;
    ASSERT_EQ(secrets.write(QStringLiteral("oauthRefreshToken"), QStringLiteral("RT")),
              platform::SecretStore::Status::Ok);
    platform::FakeClock clock;
    {
        ::tessarine::testing::FakeTimerQueue timers(clock);
        secrets.setAvailable(false);
        GoogleRefreshTokenStore tokens(secrets, timers.scheduler());
        int loaded = 0;
        tokens.setOnLoaded([&] { ++loaded; });
        EXPECT_FALSE(tokens.load());
        EXPECT_EQ(timers.requestedDelays(), Delays{2s});
        timers.advance(2s);
        EXPECT_EQ(timers.requestedDelays(), (Delays{2s, 4s}));
        secrets.setAvailable(true);
        timers.advance(4s);
        EXPECT_EQ(loaded, 1) << "nobody asked, yet the token is announced";
        EXPECT_EQ(tokens.load(), QStringLiteral("RT"));
        EXPECT_EQ(timers.pendingCount(), 0);
    }
    {
        ::tessarine::testing::FakeTimerQueue timers(clock);
        secrets.setAvailable(false);
        GoogleRefreshTokenStore tokens(secrets, timers.scheduler());
        EXPECT_FALSE(tokens.load());
        timers.advance(1h);
        EXPECT_EQ(timers.requestedDelays(), (Delays{2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
        EXPECT_EQ(timers.pendingCount(), 0);
    }
    {
        ::tessarine::testing::FakeTimerQueue timers(clock);
        secrets.setAvailable(true);
        secrets.setReadable(false);
        GoogleRefreshTokenStore tokens(secrets, timers.scheduler());
        EXPECT_FALSE(tokens.load());
        EXPECT_TRUE(timers.requestedDelays().isEmpty());
    }
}

TEST(GoogleErrors, TextsAndLogsWithoutUserInfo)
{
    using Kind = GoogleWorkspaceAPIError::Kind;
    EXPECT_EQ(GoogleWorkspaceAPIError::http(403, QStringLiteral("nope")).description(),
              QStringLiteral("Google API error (403): nope"));
    EXPECT_EQ(GoogleWorkspaceAPIError::tokenExchange(QStringLiteral("bad")).description(),
              QStringLiteral("Token error: bad"));
    EXPECT_EQ(GoogleWorkspaceAPIError::of(Kind::missingClientId).description(),
              QStringLiteral("Add your OAuth client ID in Settings."));
    EXPECT_EQ(GoogleWorkspaceAPIError::of(Kind::missingRefreshToken).description(),
              QStringLiteral("Sign in with Google in Settings."));
    EXPECT_EQ(GoogleWorkspaceAPIError::of(Kind::badOAuthRedirect).description(),
              QStringLiteral("OAuth redirect did not include an authorization code."));
    EXPECT_EQ(GoogleWorkspaceAPIError::of(Kind::oauthCancelled).description(),
              QStringLiteral("Sign-in was cancelled."));
    EXPECT_EQ(GoogleWorkspaceAPIError::of(Kind::json).description(),
              QStringLiteral("Unexpected response from Google."));
    const auto transport =
        GoogleWorkspaceAPIError::transport(QStringLiteral("Error transferring https://ada:s3cret@proxy.example/x"));
    EXPECT_EQ(transport.logDescription(), QStringLiteral("Error transferring https://***@proxy.example/x"));
    EXPECT_EQ(scrubUrlUserInfo(QStringLiteral("no address here")), QStringLiteral("no address here"));
}

} // namespace
} // namespace tessarine::widgets::team
