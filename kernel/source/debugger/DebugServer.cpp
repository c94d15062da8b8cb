// The debugger's HTTP server on non-blocking sockets and poll.
#include "kernel/source/debugger/DebugServer.h"

#include "kernel/source/debugger/HttpRequestReader.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kernel::debugger {

namespace {

using Clock = std::chrono::steady_clock;

const char* const responseHeader = "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: text/x-lua\r\n\r\n";
const char* const refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const char* const badRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const char* const continueLine = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr size_t longestHeader = 16 * 1024;
// A longer body is refused rather than kept.
constexpr size_t longestBody = 16 * 1024 * 1024;
constexpr size_t readPiece = 64 * 1024;
// A client silent this long is dropped; a request must be whole, and its answer taken, within the deadline.
constexpr auto silenceAllowed = std::chrono::seconds(1);
constexpr auto requestDeadline = std::chrono::seconds(5);
// Connections still sending beyond these give way to a newer one, the longest silent first.
constexpr size_t sendersKept = 4;
constexpr size_t connectionsHeld = 32;
// After the process ran out of descriptors, accepting waits this long.
constexpr auto acceptPause = std::chrono::milliseconds(100);

bool isPort(const char* text)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 5 || std::strspn(text, "0123456789") != length)
        return false;
    return std::atoi(text) <= 65535;
}

// %XX as the byte; in a query "+" is a blank too.
std::string decoded(const std::string& text, bool query)
{
    std::vector<char> out(text.size() + 1);
    const int written = mg_url_decode(text.data(), static_cast<int>(text.size()), out.data(),
        static_cast<int>(out.size()), query ? 1 : 0);
    return written < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(written));
}

// An answer of the debugger's form for a request that never reached it.
std::string errorResponse(const char* text)
{
    return std::string("return {\n\t\"") + text + "\",\n\tmessage = \"error\",\n}";
}

bool startsIgnoringCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && std::equal(prefix, prefix + length, text.begin(), [](char p, char c) {
        return p == std::tolower(static_cast<unsigned char>(c));
    });
}

// A request a web page makes carries one of these fields: a script's request an Origin, an image
// or a form no Origin but the Sec-Fetch fields or a Referer. A debugging client sends none.
bool sentByBrowser(const HttpRequest& request)
{
    return std::any_of(request.fields.begin(), request.fields.end(), [](const auto& field) {
        const std::string& name = field.first;
        return (name.size() == 6 && startsIgnoringCase(name, "origin"))
            || (name.size() == 7 && startsIgnoringCase(name, "referer")) || startsIgnoringCase(name, "sec-fetch-");
    });
}

// Only a client on this machine that names the debugger's own address may talk to it: a page
// reaching the port through a name that resolves to the loopback address sends that name as Host.
bool fromLocalClient(const HttpRequest& request, int port)
{
    if (sentByBrowser(request))
        return false;
    const std::string* host = request.field("Host");
    const size_t colon = host ? host->rfind(':') : std::string::npos;
    if (colon == std::string::npos)
        return false;
    const std::string name = host->substr(0, colon);
    return (name == "127.0.0.1" || (name.size() == 9 && startsIgnoringCase(name, "localhost")))
        && host->compare(colon + 1, std::string::npos, std::to_string(port)) == 0;
}

// Runs the handler on a thread of its own: script code posted to the debugger may nest deeply, and
// a thread of its own has a stack as large as the main thread's.
std::string answerOnOwnThread(const RequestHandler& handler, const HttpRequest& request)
{
    const size_t question = request.target.find('?');
    const std::string path = decoded(request.target.substr(0, question), false);
    const std::string query = question == std::string::npos ? std::string() : decoded(request.target.substr(question + 1), true);
    const bool posted = request.method == "POST";
    std::string response;
    std::thread answering([&] {
        try {
            response = handler(path, query, posted ? &request.body : nullptr);
        } catch (...) {
            response = errorResponse("The request failed.");
        }
    });
    answering.join();
    return response;
}

struct Connection {
    enum class Phase { reading, ready, answering, done };

    explicit Connection(int socket_, Clock::time_point now) : socket(socket_), heard(now), deadline(now + requestDeadline) {}

    int socket;
    Phase phase = Phase::reading;
    HttpRequestReader reader{longestHeader, longestBody};
    bool headerChecked = false;
    Clock::time_point heard;     // the last bytes, or the connection
    Clock::time_point deadline;  // for the whole request, then for the answer
    uint64_t readyOrder = 0;     // requests are answered in the order they became complete
    std::string answer;
    size_t sent = 0;
};

// The server's thread: the connections and what happens to them.
class ServerLoop {
public:
    ServerLoop(const RequestHandler& handler, int listener, int wake, int port)
        : handler_(handler), listener_(listener), wake_(wake), port_(port)
    {
    }
    ~ServerLoop()
    {
        for (Connection& connection : connections_)
            ::close(connection.socket);
    }

    void run()
    {
        while (!stopping_ || anyIn(Connection::Phase::answering)) {
            wait();
            expire(Clock::now());
            connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                   [](const Connection& c) { return c.phase == Connection::Phase::done; }),
                connections_.end());
            if (!stopping_)
                answerNext();
        }
    }

private:
    bool anyIn(Connection::Phase phase) const
    {
        return std::any_of(connections_.begin(), connections_.end(), [phase](const Connection& c) { return c.phase == phase; });
    }

    bool accepting(Clock::time_point now) const
    {
        return !stopping_ && connections_.size() < connectionsHeld && now >= acceptPausedUntil_;
    }

    // Polls the wake-up, the port and the connections until something happens or a time runs out.
    void wait()
    {
        const Clock::time_point now = Clock::now();
        std::vector<pollfd> polled{{wake_, POLLIN, 0}, {listener_, short(accepting(now) ? POLLIN : 0), 0}};
        for (const Connection& c : connections_) {
            const short events = c.phase == Connection::Phase::reading ? POLLIN
                : c.phase == Connection::Phase::answering               ? POLLOUT
                                                                        : 0;
            polled.push_back({c.socket, events, 0});
        }
        if (::poll(polled.data(), polled.size(), timeout(now)) <= 0)
            return;
        if (polled[0].revents)
            stop();
        const size_t known = connections_.size();
        for (size_t i = 0; i < known; ++i)
            if (polled[i + 2].revents)
                serve(connections_[i]);
        if (polled[1].revents)
            acceptWaiting();
    }

    // Until the first time runs out, at most a second; none when a request waits for its answer.
    int timeout(Clock::time_point now) const
    {
        if (!stopping_ && anyIn(Connection::Phase::ready))
            return 0;
        Clock::time_point next = now + std::chrono::seconds(1);
        if (!stopping_ && connections_.size() < connectionsHeld && acceptPausedUntil_ > now)
            next = std::min(next, acceptPausedUntil_);
        for (const Connection& c : connections_) {
            if (c.phase == Connection::Phase::reading)
                next = std::min({next, c.heard + silenceAllowed, c.deadline});
            else if (c.phase == Connection::Phase::answering)
                next = std::min(next, c.deadline);
        }
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
    }

    void stop()
    {
        char drained[16];
        while (::read(wake_, drained, sizeof drained) > 0) {
        }
        stopping_ = true;
        for (Connection& c : connections_)
            if (c.phase != Connection::Phase::answering)
                close(c);
    }

    void acceptWaiting()
    {
        while (accepting(Clock::now())) {
            const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (socket < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil_ = Clock::now() + acceptPause;
                return;
            }
            connections_.emplace_back(socket, Clock::now());
            // What the client sent already is read at once, so that it is no idle sender to give way.
            read(connections_.back());
            makeRoomForNewest();
        }
    }

    // Beyond the senders kept, the one silent the longest goes.
    void makeRoomForNewest()
    {
        std::vector<Connection*> senders;
        for (Connection& c : connections_)
            if (c.phase == Connection::Phase::reading)
                senders.push_back(&c);
        if (senders.size() <= sendersKept)
            return;
        senders.pop_back();
        close(**std::min_element(senders.begin(), senders.end(),
            [](const Connection* a, const Connection* b) { return a->heard < b->heard; }));
    }

    void serve(Connection& c)
    {
        if (c.phase == Connection::Phase::reading)
            read(c);
        else if (c.phase == Connection::Phase::answering)
            send(c);
    }

    void read(Connection& c)
    {
        char piece[readPiece];
        for (;;) {
            const ssize_t got = ::recv(c.socket, piece, sizeof piece, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return close(c);
            if (got < 0)
                return;
            c.heard = Clock::now();
            if (!received(c, c.reader.take(piece, static_cast<size_t>(got))))
                return;
        }
    }

    // What the progress of the request asks for; false once nothing more is read.
    bool received(Connection& c, HttpRequestReader::Progress progress)
    {
        using Progress = HttpRequestReader::Progress;
        if (progress == Progress::header)
            return true;
        const char* refused = nullptr;
        if (progress == Progress::malformed || progress == Progress::headerTooLarge)
            refused = badRequest;
        else if (!c.headerChecked && !fromLocalClient(c.reader.request(), port_))
            refused = refusal;
        if (refused) {
            respond(c, refused);
            return false;
        }
        if (progress == Progress::bodyTooLarge) {
            respond(c, responseHeader + errorResponse("The request body is too long."));
            return false;
        }
        if (!c.headerChecked && c.reader.expectsContinue())
            ::send(c.socket, continueLine, std::strlen(continueLine), MSG_NOSIGNAL);
        c.headerChecked = true;
        if (progress != Progress::complete)
            return true;
        c.phase = Connection::Phase::ready;
        c.readyOrder = ++readyCount_;
        return false;
    }

    void respond(Connection& c, std::string answer)
    {
        c.phase = Connection::Phase::answering;
        c.answer = std::move(answer);
        c.deadline = Clock::now() + requestDeadline;
        send(c);
    }

    void send(Connection& c)
    {
        while (c.sent < c.answer.size()) {
            const ssize_t put = ::send(c.socket, c.answer.data() + c.sent, c.answer.size() - c.sent, MSG_NOSIGNAL);
            if (put < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    close(c);
                return;
            }
            c.sent += static_cast<size_t>(put);
        }
        ::shutdown(c.socket, SHUT_WR);
        close(c);
    }

    void close(Connection& c)
    {
        if (c.phase == Connection::Phase::done)
            return;
        ::close(c.socket);
        c.phase = Connection::Phase::done;
    }

    void expire(Clock::time_point now)
    {
        for (Connection& c : connections_) {
            if ((c.phase == Connection::Phase::reading && (now - c.heard > silenceAllowed || now > c.deadline))
                || (c.phase == Connection::Phase::answering && now > c.deadline))
                close(c);
        }
    }

    // The oldest complete request; the others waited meanwhile, and their times move on by as much.
    void answerNext()
    {
        Connection* next = nullptr;
        for (Connection& c : connections_)
            if (c.phase == Connection::Phase::ready && (!next || c.readyOrder < next->readyOrder))
                next = &c;
        if (!next)
            return;
        const Clock::time_point begun = Clock::now();
        std::string answer = responseHeader + answerOnOwnThread(handler_, next->reader.request());
        const Clock::duration waited = Clock::now() - begun;
        for (Connection& c : connections_) {
            c.heard += waited;
            c.deadline += waited;
        }
        respond(*next, std::move(answer));
    }

    const RequestHandler& handler_;
    int listener_;
    int wake_;
    int port_;
    std::vector<Connection> connections_;
    bool stopping_ = false;
    uint64_t readyCount_ = 0;
    Clock::time_point acceptPausedUntil_;
};

// A listening socket on the IPv4 loopback address and the port bound; -1 when it cannot be had.
int listenOn(uint16_t port, int& boundPort)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, SOMAXCONN) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return listener;
}

}

std::optional<std::string> loopbackAddress(const char* listeningPorts)
{
    static const char loopbackPrefix[] = "127.0.0.1:";
    if (!listeningPorts)
        return std::nullopt;
    const char* port = listeningPorts;
    if (std::strncmp(port, loopbackPrefix, sizeof loopbackPrefix - 1) == 0)
        port += sizeof loopbackPrefix - 1;
    if (!isPort(port))
        return std::nullopt;
    return std::string(loopbackPrefix) + port;
}

DebugServer::DebugServer(RequestHandler handler, int listener, int port)
    : handler_(std::move(handler)), listener_(listener), port_(port)
{
}

std::unique_ptr<DebugServer> DebugServer::start(const std::string& address, RequestHandler handler)
{
    const std::optional<std::string> loopback = loopbackAddress(address.c_str());
    if (!loopback)
        return nullptr;
    int port = 0;
    const int listener = listenOn(static_cast<uint16_t>(std::atoi(loopback->c_str() + loopback->rfind(':') + 1)), port);
    if (listener < 0)
        return nullptr;
    std::unique_ptr<DebugServer> server(new DebugServer(std::move(handler), listener, port));
    if (::pipe2(server->wake_, O_NONBLOCK | O_CLOEXEC) != 0)
        return nullptr;
    DebugServer* self = server.get();
    server->thread_ = std::thread([self] {
        ServerLoop(self->handler_, self->listener_, self->wake_[0], self->port_).run();
    });
    return server;
}

DebugServer::~DebugServer()
{
    if (thread_.joinable()) {
        const char stop = 0;
        while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (int end : wake_)
        if (end >= 0)
            ::close(end);
    ::close(listener_);
}

}
