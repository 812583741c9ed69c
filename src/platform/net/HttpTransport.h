#pragma once

#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {

// What HttpClient needs of the network stack, kept free of it: the toolkit's network library and what it
// pulls in (TLS, proxies, Kerberos) sit in a library of their own that is loaded with the first request,
// so a start that sends none never maps them. Plain abstract classes, so the loaded library needs
// nothing of this one.

// One request on the wire. Its events come on the main thread, and `finished` may come from inside
// abort().
class HttpExchange {
public:
    struct Events {
        std::function<void(const QUrl& target)> redirected;
        std::function<void()> readyRead;
        std::function<void()> finished;
    };

    virtual ~HttpExchange() = default;

    // The address asked, or the last hop's after redirects.
    virtual QUrl url() const = 0;
    // Once the status line has arrived.
    virtual std::optional<int> status() const = 0;
    virtual HttpHeaders headers() const = 0;
    virtual QByteArray readAll() = 0;
    // The exchange broke off (connection, TLS, an abort), whatever the status said.
    virtual bool failed() const = 0;
    virtual QString errorString() const = 0;
    virtual void abort() = 0;
    // From inside `redirected`: follow it. Without this call the redirect is not followed.
    virtual void allowRedirect() = 0;
    // Stops the events and frees the exchange once control is back in the event loop, so it may be
    // called from inside one of its own events.
    virtual void dispose() = 0;
};

struct HttpExchangeDisposer {
    void operator()(HttpExchange* exchange) const
    {
        if (exchange)
            exchange->dispose();
    }
};
using HttpExchangeHandle = std::unique_ptr<HttpExchange, HttpExchangeDisposer>;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // Sends `method` to `target` with the headers as given and the body when there is one; a redirect
    // waits for allowRedirect(). At most `readBufferBytes` wait unread before reading pauses.
    virtual HttpExchangeHandle start(HttpMethod method, const QUrl& target, const HttpHeaders& headers,
                                     const QByteArray& body, qint64 readBufferBytes, HttpExchange::Events events) = 0;
};

// The library's entry point: a new transport, or null.
using HttpTransportEntry = HttpTransport* (*)();
inline constexpr char kHttpTransportEntryName[] = "tessarine_http_transport";
// Maps what the first secure connection would: any thread.
using HttpTransportPrepare = void (*)();
inline constexpr char kHttpTransportPrepareName[] = "tessarine_http_prepare";

// Loads the network library the first time; null, with the reason in `error`, when it cannot be.
std::unique_ptr<HttpTransport> loadHttpTransport(QString* error);
// Maps the library alone (any thread); its handle, or null.
void* loadHttpTransportLibrary();
// Maps the library and prepares it on a worker, once per process; the first request waits for it.
class BackgroundLoad;
BackgroundLoad& httpTransportLoad();

} // namespace tessarine::platform
