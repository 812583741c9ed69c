#include "platform/instance/SessionBus.h"

#include "platform/instance/SocketWait.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QList>
#include <QLoggingCategory>
#include <QUrl>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSessionBus, "tessarine.instance", QtInfoMsg)

namespace tessarine::platform {

namespace {

// The socket a "unix:path=..." or "unix:abstract=..." address names; nullopt for other transports.
std::optional<sockaddr_un> unixSocketOf(const QByteArray& address, socklen_t* length)
{
    // libdbus tries the listed addresses in order; the first one is the one it waits on.
    const QByteArray first = address.split(';').value(0);
    if (!first.startsWith("unix:"))
        return std::nullopt;
    for (const QByteArray& pair : first.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = pair.left(equals);
        const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
        const bool abstract = key == "abstract";
        if ((key != "path" && !abstract) || value.isEmpty())
            continue;
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        if (value.size() + offset >= sizeof socketAddress.sun_path)
            return std::nullopt;
        std::memcpy(socketAddress.sun_path + offset, value.constData(), static_cast<std::size_t>(value.size()));
        *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset
                                         + static_cast<std::size_t>(value.size()) + (abstract ? 0 : 1));
        return socketAddress;
    }
    return std::nullopt;
}

} // namespace

bool sessionBusAnswers(const QByteArray& address, int timeoutMs)
{
    socklen_t length = 0;
    const std::optional<sockaddr_un> socketAddress = unixSocketOf(address, &length);
    if (!socketAddress)
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    bool answers = true;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*socketAddress), length) == 0) {
        // An AUTH without a mechanism asks the bus only for the list it accepts: any reply, or the
        // connection closing, is an answer.
        static constexpr char kGreeting[] = "\0AUTH\r\n";
        answers = waitOnSocket(fd, POLLOUT, deadline)
                  && ::send(fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL) == sizeof kGreeting - 1
                  && waitOnSocket(fd, POLLIN, deadline);
    } else if (errno == EAGAIN) {
        // A full backlog: nobody is taking connections.
        answers = false;
    }
    ::close(fd);
    return answers;
}

void avoidSilentSessionBus(int timeoutMs)
{
    static constexpr char kVariable[] = "DBUS_SESSION_BUS_ADDRESS";
    const QByteArray address = qgetenv(kVariable);
    if (address.isEmpty() || sessionBusAnswers(address, timeoutMs))
        return;
    qCWarning(lcSessionBus, "The session bus did not answer within %d ms; running without it", timeoutMs);
    // An address libdbus cannot parse fails at once; Qt keeps that first session connection for the
    // whole run, so only its attempt may see it.
    qputenv(kVariable, "disabled:");
    [[maybe_unused]] const bool connected = QDBusConnection::sessionBus().isConnected();
    qputenv(kVariable, address);
}

} // namespace tessarine::platform
