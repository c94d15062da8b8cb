// Tests' HTTP clients: one request to a port of 127.0.0.1, the answer read until the connection
// closes, on CivetWeb's client; and a plain connection.
#pragma once

#include <civetweb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace kernel::testing {

// A plain connection to a port of 127.0.0.1 that sends what it is told.
class LoopbackSocket {
public:
    explicit LoopbackSocket(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = socket_ >= 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    LoopbackSocket(LoopbackSocket&& other) noexcept : socket_(other.socket_), connected_(other.connected_)
    {
        other.socket_ = -1;
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    ~LoopbackSocket()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }

    bool connected() const { return connected_; }
    // False once the other side has closed.
    bool send(const std::string& text) { return ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
    // Whether the other side closes the connection within the time (what it sends is read and dropped).
    bool closedWithin(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            pollfd polled{socket_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
            if (::poll(&polled, 1, static_cast<int>(left)) <= 0)
                continue;
            char piece[512];
            if (::recv(socket_, piece, sizeof piece, 0) <= 0)
                return true;
        }
        return false;
    }

private:
    int socket_;
    bool connected_ = false;
};

struct HttpAnswer {
    bool answered = false;  // false when nothing listened or no answer came
    int status = 0;
    std::string body;
};

// headers: further "Name: value" lines; without a Host line the request names 127.0.0.1 and the port.
inline HttpAnswer httpRequest(int port, const std::string& method, const std::string& target,
    const std::string* body = nullptr, const std::vector<std::string>& headers = {})
{
    static const bool initialised = (mg_init_library(0), true);
    (void)initialised;
    HttpAnswer answer;
    char error[256] = {};
    mg_connection* connection = mg_connect_client("127.0.0.1", port, 0, error, sizeof error);
    if (!connection)
        return answer;
    mg_printf(connection, "%s %s HTTP/1.1\r\nConnection: close\r\n", method.c_str(), target.c_str());
    if (std::none_of(headers.begin(), headers.end(), [](const std::string& h) { return h.rfind("Host:", 0) == 0; }))
        mg_printf(connection, "Host: 127.0.0.1:%d\r\n", port);
    for (const std::string& header : headers)
        mg_printf(connection, "%s\r\n", header.c_str());
    if (body)
        mg_printf(connection, "Content-Length: %zu\r\n", body->size());
    mg_printf(connection, "\r\n");
    if (body)
        mg_write(connection, body->data(), body->size());
    if (mg_get_response(connection, error, sizeof error, 60000) >= 0) {
        answer.answered = true;
        answer.status = mg_get_response_info(connection)->status_code;
        char piece[4096];
        for (int read; (read = mg_read(connection, piece, sizeof piece)) > 0;)
            answer.body.append(piece, static_cast<size_t>(read));
    }
    mg_close_connection(connection);
    return answer;
}

}
