// Redirects, the one-word GET and the request worker.
#include "app/host/UrlRequests.h"

#include "platform/threadname/ThreadName.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>

#include <sstream>

namespace pelisca {

namespace {

// UrlRequestWorker::request queues requests, and serve takes them one at a time on the worker's
// thread, runs them through FetchUrl and hands the result to the completion. FetchUrl repeats its
// exchange for each redirect it accepts, while FetchFirstWord makes a single exchange with a
// client of its own. One mutex guards the queue and the ending flag; the worker's client is used
// by its thread and stopped by the destructor.
constexpr int followedRedirects = 5;

struct HostSpecification {
    std::string name;
    std::string service;
};

// Splits at the first colon: "files:8080" gives "files" and "8080", and "files" alone gives the
// service "http".
HostSpecification split(const std::string& host)
{
    const std::size_t colon = host.find(':');
    if (colon == std::string::npos)
        return {host, "http"};
    return {host.substr(0, colon), host.substr(colon + 1)};
}

bool safeInRequest(const std::string& text)
{
    // The length 3 is needed for the zero byte to be among the characters searched for. A line end
    // would break the request line or the Host header in two.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string requestText(const char* version, const std::string& host, const std::string& path)
{
    return "GET " + path + " HTTP/" + version + "\r\nHost: " + host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

struct Redirect {
    std::string host;
    std::string path;
};

// "http://HOST/PATH": the host up to the first "/", the path from it on.
std::optional<Redirect> redirectOf(const HttpResponse& response)
{
    const std::optional<std::string> location = headerValue(response.headers, "Location");
    constexpr std::string_view scheme = "http://";
    // compare cuts its range to the text's length, so a Location shorter than the scheme is simply
    // unequal.
    if (!location || location->compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    const std::size_t slash = location->find('/', scheme.size());
    if (slash == std::string::npos || slash == scheme.size())
        return std::nullopt;
    return Redirect{location->substr(scheme.size(), slash - scheme.size()), location->substr(slash)};
}

}

std::optional<std::string> FetchUrl(HttpClient& client, const std::string& host, const std::string& path)
{
    // One deadline covers the whole chain; a redirect does not start the time anew.
    const auto deadline = HttpClient::Deadline::clock::now() + client.limits().time;
    const std::string name = split(host).name;
    Redirect next{host, path};
    for (int redirects = 0;; ++redirects) {
        // Checked in every round, since the later hosts and paths come from a response.
        if (!safeInRequest(next.host) || !safeInRequest(next.path))
            return std::nullopt;
        const HostSpecification target = split(next.host);
        const HttpResponse response = client.get(target.name, target.service, requestText("1.1", next.host, next.path),
                                                 deadline);
        if (response.status == 200)
            return response.body;
        std::optional<Redirect> redirect = response.status == 302 ? redirectOf(response) : std::nullopt;
        // The count is compared after the response, so five redirects allow six requests. Names
        // are compared with the first host's, without ports or regard to case.
        if (!redirect || redirects == followedRedirects ||
            !boost::algorithm::iequals(split(redirect->host).name, name))
            return std::nullopt;
        next = std::move(*redirect);
    }
}

std::string FetchFirstWord(const std::string& address, uint16_t port, const std::string& path,
                           const HttpLimits& limits)
{
    boost::system::error_code error;
    const auto ip = boost::asio::ip::make_address(address, error);
    if (error)
        throw boost::system::system_error(error, "address");
    std::string sent;
    // Only blanks are encoded: "/a b" is sent as "/a%20b", and a "%" stays as it is.
    for (const char c : path)
        sent += c == ' ' ? std::string("%20") : std::string(1, c);
    if (!safeInRequest(address) || !safeInRequest(sent))
        throw boost::system::system_error(boost::asio::error::invalid_argument, "write");
    HttpClient client(limits);
    const HttpResponse response = client.get({ip, port}, requestText("1.0", address, sent),
                                             HttpClient::Deadline::clock::now() + limits.time);
    std::istringstream body(response.body);
    std::string word;
    body >> word;
    return response.status == 200 ? word : std::string();
}

// thread_ is the last member, so everything serve uses exists before the thread starts.
UrlRequestWorker::UrlRequestWorker(HttpLimits limits) : client_(limits), thread_([this] { serve(); })
{
}

// Setting the flag under the lock keeps the thread from missing it between its check and its
// sleep. Stopping the client cuts short an exchange that join would otherwise wait for. Must not
// run on the worker thread, which cannot join itself.
UrlRequestWorker::~UrlRequestWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        requests_.clear();
    }
    waiting_.notify_one();
    client_.stop();
    thread_.join();
}

// Only queues, so the caller does not wait for the exchange. The completion must hold a function,
// as serve calls it unchecked.
void UrlRequestWorker::request(std::string host, std::string path, Completion completion)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({std::move(host), std::move(path), std::move(completion)});
    }
    waiting_.notify_one();
}

void UrlRequestWorker::serve()
{
    platform::nameCurrentThread("http request");
    for (;;) {
        Request next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            waiting_.wait(lock, [this] { return ending_ || !requests_.empty(); });
            if (ending_)
                return;
            // Moved out so that the lock is free during the exchange and more requests can be
            // queued.
            next = std::move(requests_.front());
            requests_.pop_front();
        }
        std::optional<std::string> body;
        // A failed exchange leaves the body unset, and the completion still hears of it. An
        // exception leaving the thread's function would end the program.
        try {
            body = FetchUrl(client_, next.host, next.path);
        } catch (...) {
        }
        {
            // Looked at again because the destructor may have stopped this very exchange; its
            // completion is then not called.
            std::lock_guard<std::mutex> lock(mutex_);
            if (ending_)
                return;
        }
        // Called without the lock, so a completion may queue another request. It must not throw,
        // being outside the try block.
        next.completion(std::move(body));
    }
}

}
