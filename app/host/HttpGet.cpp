// One GET at a time: connect, write, read the head up to its empty line, then the body.
#include "app/host/HttpGet.h"

#include "platform/sockets/CloseOnExecSockets.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace pelisca {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

[[noreturn]] void fail(error_code error, const char* operation)
{
    throw boost::system::system_error(error, operation);
}

// The status code of "HTTP/x.y CODE text"; throws for anything else.
unsigned parseStatusLine(const std::string& line)
{
    std::istringstream words(line);
    std::string version;
    unsigned status = 0;
    if (!(words >> version >> status) || version.rfind("HTTP/", 0) != 0)
        fail(asio::error::invalid_argument, "status");
    return status;
}

// The Content-Length, when given; throws when it is no number or goes over the limit.
std::optional<std::size_t> contentLength(const std::vector<std::string>& headers, std::size_t limit)
{
    const std::optional<std::string> value = headerValue(headers, "Content-Length");
    if (!value)
        return std::nullopt;
    std::size_t length = 0, digits = 0;
    for (; digits < value->size() && std::isdigit(static_cast<unsigned char>((*value)[digits])); ++digits) {
        length = length * 10 + std::size_t((*value)[digits] - '0');
        if (length > limit)
            fail(asio::error::message_size, "read");
    }
    if (digits == 0)
        fail(asio::error::invalid_argument, "Content-Length");
    return length;
}

// An address and a port number need no resolver (whose look-up of the configured address families costs more than
// a whole exchange on this machine).
std::optional<tcp::endpoint> numericEndpoint(const std::string& host, const std::string& service)
{
    error_code error;
    const asio::ip::address address = asio::ip::make_address(host, error);
    if (error || service.empty() || service.size() > 5 || service.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long port = std::stoul(service);
    return port <= 65535 ? std::optional(tcp::endpoint(address, static_cast<unsigned short>(port))) : std::nullopt;
}

}

// A connected socket whose every operation ends by the deadline or at a stop.
class HttpClient::Exchange {
public:
    Exchange(asio::io_context& io, const std::atomic<bool>& stopped, Deadline deadline)
        : io_(io), stopped_(stopped), deadline_(deadline), socket_(io), resolver_(io)
    {
    }

    void connect(const std::string& host, const std::string& service)
    {
        if (const std::optional<tcp::endpoint> numeric = numericEndpoint(host, service))
            return connect(*numeric);
        tcp::resolver::results_type endpoints;
        await("resolve", [&](auto done) {
            resolver_.async_resolve(host, service, tcp::resolver::address_configured,
                                    [&endpoints, done](const error_code& error, tcp::resolver::results_type found) {
                                        endpoints = std::move(found);
                                        done(error);
                                    });
        });
        // The addresses in turn, as Asio's connect over a range tries them, but each on a socket of ours.
        for (auto entry = endpoints.begin(); entry != endpoints.end();) {
            try {
                return connect(entry->endpoint());
            } catch (const boost::system::system_error& failure) {
                const error_code error = failure.code();
                if (++entry == endpoints.end() || error == asio::error::timed_out
                    || error == asio::error::operation_aborted)
                    throw;
            }
        }
        fail(asio::error::host_not_found, "resolve");
    }

    // On a socket that the programs the process starts meanwhile do not get (Asio's own would be theirs too).
    void connect(const tcp::endpoint& endpoint)
    {
        error_code error;
        socket_.close(error);  // the socket of an address tried before
        platform::openCloseOnExec(socket_, endpoint.protocol(), error);
        if (error)
            fail(error, "connect");
        await("connect", [&](auto done) { socket_.async_connect(endpoint, done); });
    }

    void write(const std::string& text)
    {
        await("write", [&](auto done) {
            asio::async_write(socket_, asio::buffer(text), [done](const error_code& error, std::size_t) { done(error); });
        });
    }

    void readUntil(asio::streambuf& buffer, const char* delimiter)
    {
        await("read_until", [&](auto done) {
            asio::async_read_until(socket_, buffer, delimiter, [done](const error_code& error, std::size_t) { done(error); });
        });
    }

    // 0 when the peer has closed.
    std::size_t readSome(char* bytes, std::size_t count)
    {
        std::size_t got = 0;
        await("read", [&](auto done) {
            socket_.async_read_some(asio::buffer(bytes, count), [&got, done](const error_code& error, std::size_t n) {
                got = n;
                done(error == asio::error::eof ? error_code() : error);
            });
        });
        return got;
    }

private:
    // Starts the operation with its completion, then serves it until it completes or the time is up; a
    // late operation is cancelled and its completion served before this returns.
    template <typename Start>
    void await(const char* operation, Start start)
    {
        error_code result;
        bool completed = false;
        start([&result, &completed](const error_code& error) {
            result = error;
            completed = true;
        });
        io_.restart();
        if (!stopped_)
            io_.run_until(deadline_);
        if (!completed) {
            error_code ignored;
            socket_.close(ignored);
            resolver_.cancel();
            while (!completed) {
                io_.restart();
                io_.run_one();
            }
            result = stopped_ ? asio::error::operation_aborted : asio::error::timed_out;
        }
        if (result)
            fail(result, operation);
    }

    asio::io_context& io_;
    const std::atomic<bool>& stopped_;
    Deadline deadline_;
    tcp::socket socket_;
    tcp::resolver resolver_;
};

HttpResponse HttpClient::get(const std::string& host, const std::string& service, const std::string& request,
                             Deadline deadline)
{
    Exchange exchange(io_, stopped_, std::min(deadline, Deadline::clock::now() + limits_.time));
    exchange.connect(host, service);
    return this->exchange(exchange, request);
}

HttpResponse HttpClient::get(const tcp::endpoint& endpoint, const std::string& request, Deadline deadline)
{
    Exchange exchange(io_, stopped_, std::min(deadline, Deadline::clock::now() + limits_.time));
    exchange.connect(endpoint);
    return this->exchange(exchange, request);
}

HttpResponse HttpClient::exchange(Exchange& connected, const std::string& request)
{
    connected.write(request);
    asio::streambuf head(limits_.headerBytes);
    connected.readUntil(head, "\r\n\r\n");
    std::istream lines(&head);
    HttpResponse response;
    std::string line;
    std::getline(lines, line);
    response.status = parseStatusLine(line);
    while (std::getline(lines, line) && line != "\r" && !line.empty()) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        response.headers.push_back(std::move(line));
    }
    if (response.status != 200)
        return response;
    const std::optional<std::size_t> length = contentLength(response.headers, limits_.bodyBytes);
    const std::size_t wanted = length.value_or(limits_.bodyBytes + 1);
    response.body.assign(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
    char piece[16 * 1024];
    while (response.body.size() < wanted) {
        const std::size_t got = connected.readSome(piece, sizeof piece);
        if (got == 0)
            break;
        response.body.append(piece, got);
    }
    if (response.body.size() > limits_.bodyBytes && !length)
        fail(asio::error::message_size, "read");
    if (length && response.body.size() < *length)
        fail(asio::error::eof, "read");
    if (length)
        response.body.resize(*length);
    return response;
}

void HttpClient::stop()
{
    stopped_ = true;
    io_.stop();
}

std::optional<std::string> headerValue(const std::vector<std::string>& headers, const std::string& name)
{
    for (const std::string& line : headers) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !boost::algorithm::iequals(line.substr(0, colon), name))
            continue;
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return std::nullopt;
}

}
