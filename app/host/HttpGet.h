// Plain HTTP GET exchanges over Asio with limits of time and size, stoppable from another thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelisca {

struct HttpLimits {
    std::size_t headerBytes = 64 * 1024;
    std::size_t bodyBytes = 16 * 1024 * 1024;
    std::chrono::milliseconds time{10'000};
};

struct HttpResponse {
    unsigned status = 0;
    // The header lines after the status line, without their line ends.
    std::vector<std::string> headers;
    // Read for status 200 only: cut to its Content-Length when one is given.
    std::string body;
};

class HttpClient {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    explicit HttpClient(HttpLimits limits = {}) : limits_(limits) {}

    const HttpLimits& limits() const { return limits_; }

    // Sends the request text to the host's service (a port number or name; the name is resolved for
    // the address families configured here, the endpoints tried in turn) or to the endpoint, and reads
    // the response. Throws boost::system::system_error naming the operation that failed, timed out
    // (the deadline passed), was stopped or went over a limit; a malformed status line is "status".
    HttpResponse get(const std::string& host, const std::string& service, const std::string& request,
                     Deadline deadline);
    HttpResponse get(const boost::asio::ip::tcp::endpoint& endpoint, const std::string& request, Deadline deadline);

    // Ends the exchange under way and every later one at once; callable from any thread.
    void stop();

private:
    class Exchange;
    HttpResponse exchange(Exchange& connected, const std::string& request);

    HttpLimits limits_;
    boost::asio::io_context io_;
    std::atomic<bool> stopped_{false};
};

// The value of the first header line named `name` (compared without regard to case), blanks before
// it skipped; nothing when no line has that name.
std::optional<std::string> headerValue(const std::vector<std::string>& headers, const std::string& name);

}
