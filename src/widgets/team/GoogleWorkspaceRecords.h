#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessarine::widgets::team {

struct GoogleWorkspaceCalendarEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    std::optional<QUrl> htmlLink;
    std::optional<QUrl> meetOrHangoutLink;
    friend bool operator==(const GoogleWorkspaceCalendarEvent&, const GoogleWorkspaceCalendarEvent&) = default;
};

struct GoogleWorkspaceMailPreview {
    QString id;
    QString subject;
    QString fromLine;
    QString snippet;
    friend bool operator==(const GoogleWorkspaceMailPreview&, const GoogleWorkspaceMailPreview&) = default;
};

struct GoogleWorkspaceTaskItem {
    QString id;
    QString title;
    std::optional<QDateTime> due;
    std::optional<QString> notes;
    std::optional<QUrl> webLink;
    friend bool operator==(const GoogleWorkspaceTaskItem&, const GoogleWorkspaceTaskItem&) = default;
};

size_t qHash(const GoogleWorkspaceCalendarEvent& event, size_t seed = 0);
size_t qHash(const GoogleWorkspaceMailPreview& mail, size_t seed = 0);
size_t qHash(const GoogleWorkspaceTaskItem& task, size_t seed = 0);

// The Google errors with their fixed user texts; `transport` carries the network layer's own text.
struct GoogleWorkspaceAPIError {
    enum class Kind {
        http,
        tokenExchange,
        missingClientId,
        missingRefreshToken,
        badOAuthRedirect,
        oauthCancelled,
        json,
        transport,
        // Texts of their own that are not one of the cases above.
        other
    };
    Kind kind = Kind::json;
    int status = 0;
    // Short enough for a tooltip: a server's page or raw JSON never lands here.
    QString message;
    // For the log only: an excerpt of what the server answered.
    std::optional<QString> detail;

    static GoogleWorkspaceAPIError http(int status, const QString& message)
    {
        return {Kind::http, status, message, std::nullopt};
    }
    // An error answer: Google's own message taken from its JSON when there is one, else a short plain
    // text; the log gets an excerpt of the body.
    static GoogleWorkspaceAPIError httpAnswer(int status, const QByteArray& body);
    static GoogleWorkspaceAPIError tokenExchange(const QString& message)
    {
        return {Kind::tokenExchange, 0, message, std::nullopt};
    }
    static GoogleWorkspaceAPIError of(Kind kind) { return {kind, 0, {}, std::nullopt}; }
    static GoogleWorkspaceAPIError transport(const QString& text) { return {Kind::transport, 0, text, std::nullopt}; }
    static GoogleWorkspaceAPIError otherText(const QString& text) { return {Kind::other, 0, text, std::nullopt}; }

    // The text the views show.
    QString description() const;
    // The text the log gets: the case and its payload, with any user info in an address masked, and the
    // excerpt of the answer when there is one.
    QString logDescription() const;
    friend bool operator==(const GoogleWorkspaceAPIError&, const GoogleWorkspaceAPIError&) = default;

private:
    QString logCase() const;
};

// Where the widget's requests and pages go. Google's public hosts unless the environment points them
// elsewhere (TESSARINE_GOOGLE_ACCOUNTS_URL, TESSARINE_GOOGLE_OAUTH_URL, TESSARINE_GOOGLE_API_URL).
struct GoogleEndpoints {
    QUrl accountsBase{QStringLiteral("https://accounts.google.com")};
    QUrl oauthBase{QStringLiteral("https://oauth2.googleapis.com")};
    QUrl gmailBase{QStringLiteral("https://gmail.googleapis.com")};
    QUrl calendarBase{QStringLiteral("https://www.googleapis.com")};
    QUrl tasksBase{QStringLiteral("https://tasks.googleapis.com")};
    QString gmailWebHost = QStringLiteral("mail.google.com");
    QString calendarWebHost = QStringLiteral("calendar.google.com");
    QString tasksWebHost = QStringLiteral("tasks.google.com");
    QString meetWebHost = QStringLiteral("meet.google.com");
    QString accountSettingsHost = QStringLiteral("myaccount.google.com");

    static GoogleEndpoints fromEnvironment();
    QUrl authorizationEndpoint() const;
    QUrl tokenEndpoint() const;
};

// A reply body as text; empty when it is not valid UTF-8.
QString googleReplyText(const QByteArray& body);
// The message of an error answer fit for a tooltip: "error.message" of an API error, the
// "error_description" (else "error") of a token endpoint's, else a short plain text; empty otherwise.
QString googleErrorMessage(const QByteArray& body);
// A reply body as a JSON object; none when it is not one.
std::optional<QJsonObject> googleReplyObject(const QByteArray& body);

// Trimmed of white space and line breaks; none when nothing is left.
std::optional<QString> trimmedNonEmpty(const QString& text);
// Trimmed, and cut to 15 user-perceived characters followed by "…" when longer.
QString googleShortenedTitle(const QString& title);
// The Gmail search for the key-people text: "is:unread (from:a OR from:b)", or the inbox's unread.
QString gmailQuery(const QString& keyPeopleEmails);
// Internet date-time ("2025-03-01T09:30:00Z", fractions and offsets allowed), as UTC.
std::optional<QDateTime> parseInternetDateTime(const QString& text);
// An event's "start" or "end" object: a "dateTime" in UTC (with or without fractions), else a "date"
// at local midnight of that day.
std::optional<QDateTime> parseEventDate(const QJsonObject& object);
// A task's "due": the day it names (the date of an ISO date-time in UTC, else a date only), at local
// midnight of that day.
std::optional<QDateTime> parseTaskDue(const QString& text);
// "2025-03-01T09:30:00Z".
QString googleInternetDateTime(const QDateTime& instant);
// Any "scheme://user:pass@" in the text becomes "scheme://***@".
QString scrubUrlUserInfo(const QString& text);

// The shared formatters of the views: the short local time of day, and a due day as "EEE M/d".
QString workspaceTime(const QDateTime& instant);
QString workspaceDue(const QDateTime& instant);

} // namespace tessarine::widgets::team
