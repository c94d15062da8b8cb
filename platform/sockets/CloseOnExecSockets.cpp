// Close-on-exec TCP sockets for Asio: made and accepted with the flag by the system calls themselves, then handed to
// Asio's objects.
#include "platform/sockets/CloseOnExecSockets.h"

#include "platform/descriptors/Descriptor.h"

#include <boost/asio/error.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

namespace platform {

namespace {

using boost::asio::ip::tcp;

// Creates or accepts a socket by system call with close-on-exec already set, holds it in a
// Descriptor, and hands it to an Asio object. Ownership moves only once Asio has accepted the
// handle; until then the Descriptor keeps it, so failures leave nothing open. Errors travel
// through the error argument.
boost::system::error_code lastError() { return {errno, boost::system::system_category()}; }

template <typename Object>
void assignNew(Object& object, const tcp& protocol, boost::system::error_code& error)
{
    Descriptor made(::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol()));
    if (made.get() < 0) {
        error = lastError();
        return;
    }
    object.assign(protocol, made.get(), error);
    // Releasing after a failed assign would leak the socket; not releasing after a good one would
    // close it under the Asio object.
    if (!error)
        made.release();
}

// The connection left before it was taken, or the wait woke without one.
bool noneWaiting(int code)
{
    return code == EAGAIN || code == EWOULDBLOCK || code == ECONNABORTED || code == EPROTO || code == EINTR;
}

}

void openCloseOnExec(tcp::acceptor& acceptor, const tcp& protocol, boost::system::error_code& error)
{
    assignNew(acceptor, protocol, error);
}

void openCloseOnExec(tcp::socket& socket, const tcp& protocol, boost::system::error_code& error)
{
    assignNew(socket, protocol, error);
}

bool acceptCloseOnExec(tcp::acceptor& acceptor, tcp::socket& peer, boost::system::error_code& error)
{
    error.clear();
    Descriptor taken(::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC));
    if (taken.get() < 0) {
        // errno is read before any other call can change it. The codes for "none waiting" leave
        // error clear, so the caller can tell them from a real failure.
        if (!noneWaiting(errno))
            error = lastError();
        return false;
    }
    // The new socket has the listener's address family, which assign needs to be told; on an error
    // here the assign is skipped.
    const tcp protocol = acceptor.local_endpoint(error).protocol();
    if (!error)
        peer.assign(protocol, taken.get(), error);
    if (error)
        return false;
    taken.release();
    return true;
}

void keepFromChildren(tcp::socket& socket, boost::system::error_code& error)
{
    error.clear();
    // F_SETFD sets descriptor flags, not the status flags, so a non-blocking mode is kept.
    if (::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC) != 0)
        error = lastError();
}

}
