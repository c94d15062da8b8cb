// Accepting and reading hand-over connections without blocking the event loop.
#include "app/core/HandOverServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace pelisca {

// Reads messages from socket notifiers on the event loop of the thread that made the server, and
// relies on the listening socket being non-blocking. Accept enters each admitted connection in
// connections_ under its descriptor, Read gathers bytes until CheckHandOver gives a verdict, and
// Drop ends the connection after a verdict, an error or the idle limit. A dropped one is closed at
// once but stays in retired_ until the next Accept or the destructor.
struct HandOverServer::Listener {
    QSocketNotifier notifier;
    explicit Listener(int fd) : notifier(fd, QSocketNotifier::Read) {}
};

struct HandOverServer::Connection {
    int fd;
    std::string received;
    QSocketNotifier notifier;
    QTimer idle;
    explicit Connection(int descriptor) : fd(descriptor), notifier(descriptor, QSocketNotifier::Read) {}
    ~Connection() { Close(); }
    // Runs twice for a dropped connection, from Drop and from the destructor; the -1 left in fd
    // keeps the second run from closing a number the system has since given out again.
    void Close()
    {
        notifier.setEnabled(false);
        idle.stop();
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    }
};

namespace {

// A failed query counts as another user, so the connection is refused.
bool PeerIsUser(int fd, uid_t uid)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == uid;
}

}

HandOverServer::HandOverServer(int listeningFd, uid_t allowedUid, Receiver receiver, int idleLimitMs)
    : listeningFd_(listeningFd), allowedUid_(allowedUid), receiver_(std::move(receiver)), idleLimitMs_(idleLimitMs),
      listener_(std::make_unique<Listener>(listeningFd))
{
    QObject::connect(&listener_->notifier, &QSocketNotifier::activated, [this] { Accept(); });
}

HandOverServer::~HandOverServer()
{
    // Notifiers go before the descriptors they watch are closed, hence the listening socket comes
    // last.
    connections_.clear();
    retired_.clear();
    listener_.reset();
    ::close(listeningFd_);
}

void HandOverServer::Accept()
{
    retired_.clear();
    // Takes every waiting connection in one go; an empty queue ends the loop with EAGAIN.
    for (;;) {
        const int fd = ::accept4(listeningFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!PeerIsUser(fd, allowedUid_)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>(fd);
        QObject::connect(&connection->notifier, &QSocketNotifier::activated, [this, fd] { Read(fd); });
        connection->idle.setSingleShot(true);
        QObject::connect(&connection->idle, &QTimer::timeout, [this, fd] { Drop(fd); });
        connection->idle.start(idleLimitMs_);
        connections_[fd] = std::move(connection);
    }
}

void HandOverServer::Read(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Zero means the peer closed before its message was whole. With 65,000 bytes held, 536
        // more are kept and 537 are refused.
        if (got <= 0 || connection.received.size() + static_cast<size_t>(got) > kHandOverLimit) {
            Drop(fd);
            return;
        }
        connection.received.append(buffer, static_cast<size_t>(got));
        if (CheckHandOver(connection.received) != HandOverStatus::incomplete)
            break;
    }
    const HandOverStatus status = CheckHandOver(connection.received);
    if (status == HandOverStatus::incomplete) {
        // Starting a running timer begins it anew, so the limit counts from the latest read, not
        // from the accept.
        connection.idle.start(idleLimitMs_);
        return;
    }
    const std::optional<HandOver> handOver =
        status == HandOverStatus::complete ? DecodeHandOver(connection.received) : std::nullopt;
    if (handOver) {
        const char ack = 1;
        (void)::send(fd, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // The receiver runs last, on its own decoded copy, when the connection is already closed and
    // out of the map.
    Drop(fd);
    if (handOver)
        receiver_(*handOver);
}

void HandOverServer::Drop(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    // Closed now and deleted later: this may run inside one of the connection's own signals.
    found->second->Close();
    retired_.push_back(std::move(found->second));
    connections_.erase(found);
}

}
