#pragma once

#include "platform/net/HttpClient.h"
#include "widgets/team/GoogleWorkspaceRecords.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::widgets::team {

template <typename T>
using GoogleResult = std::expected<T, GoogleWorkspaceAPIError>;
template <typename T>
using GoogleCallback = std::function<void(const GoogleResult<T>&)>;

// Stops a fetch that is no longer wanted: its request in flight is aborted and its callback never runs.
class GoogleCancellation {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    void track(platform::HttpCall* call) { m_call = call; }

private:
    bool m_cancelled = false;
    QPointer<platform::HttpCall> m_call;
};
using GoogleCancellationToken = std::shared_ptr<GoogleCancellation>;

// The widget's six calls to the Gmail, Calendar and Tasks APIs and the reading of their replies. Each
// request carries the access token, waits at most 60 s, reads the first page only and is never retried.
// Ids from replies go into addresses as one encoded path segment each. Nothing here logs.
class GoogleRESTClient {
public:
    GoogleRESTClient(platform::HttpClient& http, GoogleEndpoints endpoints, QObject* context = nullptr)
        : m_http(http), m_endpoints(std::move(endpoints)), m_context(context)
    {
    }

    const GoogleEndpoints& endpoints() const { return m_endpoints; }
    // 60 s unless a test wants a shorter wait.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Any failure gives none.
    void fetchAccountEmail(const QString& token, std::function<void(std::optional<QString>)> done,
                           const GoogleCancellationToken& cancellation = {});
    // Events of the primary calendar from `now` to 7 days later, at most `maxEvents` (clamped 1...20).
    void fetchUpcomingEvents(const QString& token, qint64 maxEvents, const QDateTime& now,
                             GoogleCallback<QList<GoogleWorkspaceCalendarEvent>> done,
                             const GoogleCancellationToken& cancellation = {});
    // Unread mail for the query, at most `maxMail` (clamped 1...10); the messages' headers are asked one
    // after another.
    void fetchPriorityMail(const QString& token, qint64 maxMail, const QString& query,
                           GoogleCallback<QList<GoogleWorkspaceMailPreview>> done,
                           const GoogleCancellationToken& cancellation = {});
    void fetchUnreadInboxCount(const QString& token, GoogleCallback<qint64> done,
                               const GoogleCancellationToken& cancellation = {});
    // The default list's open tasks (at most `maxTasks`, clamped 1...20). `listIdFound` hears the
    // default list's id before its tasks are asked for. Fails only on a transport failure.
    void fetchOpenTasks(const QString& token, qint64 maxTasks, std::function<void(const QString&)> listIdFound,
                        GoogleCallback<QList<GoogleWorkspaceTaskItem>> done,
                        const GoogleCancellationToken& cancellation = {});
    void sendTaskCompletion(const QString& token, const QString& listId, const QString& taskId, const QDateTime& now,
                            GoogleCallback<bool> done, const GoogleCancellationToken& cancellation = {});

    // Reply readers, for tests and benchmarks.
    static QList<GoogleWorkspaceCalendarEvent> parseEvents(const QJsonObject& reply);
    static GoogleWorkspaceMailPreview parseMessage(const QString& id, const QJsonObject& reply);
    static QList<GoogleWorkspaceTaskItem> parseTasks(const QJsonObject& reply);

private:
    // `read` turns the answer into what the caller needs, on a worker; `done` gets that on the main thread.
    template <typename T>
    void send(platform::HttpRequest request, const GoogleCancellationToken& cancellation,
              std::function<T(const platform::HttpResult&)> read, std::function<void(T)> done);
    void fetchMessages(const QString& token, QStringList ids, QList<GoogleWorkspaceMailPreview> collected,
                       GoogleCallback<QList<GoogleWorkspaceMailPreview>> done,
                       const GoogleCancellationToken& cancellation);

    platform::HttpClient& m_http;
    GoogleEndpoints m_endpoints;
    QPointer<QObject> m_context;
    std::chrono::milliseconds m_timeout = std::chrono::seconds(60);
};

} // namespace tessarine::widgets::team
