// The URL requests of the General library: asynchronous GETs that follow redirects on one worker thread,
// and a blocking GET of one word.
#pragma once

#include "app/host/HttpGet.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pelisca {

// The body of "GET PATH HTTP/1.1" to HOST ("name" or "name:port", port 80 by default), following up to
// five 302 redirects whose Location is "http://" and a host of the same name (any port) and a path;
// nothing on any failure, another status or redirect, or a host or path holding a line end or a zero byte.
std::optional<std::string> FetchUrl(HttpClient& client, const std::string& host, const std::string& path);

// The first whitespace-delimited word of the body of "GET PATH HTTP/1.0" (blanks in PATH sent as "%20")
// to the numeric address and port; empty for a status other than 200. Throws
// boost::system::system_error naming what failed ("address" for a host that is no address).
std::string FetchFirstWord(const std::string& address, uint16_t port, const std::string& path,
                           const HttpLimits& limits = {});

// One thread, "http request", serving requests in the order they came.
class UrlRequestWorker {
public:
    // Called on the worker thread with the body, or nothing when the request failed.
    using Completion = std::function<void(std::optional<std::string> body)>;

    explicit UrlRequestWorker(HttpLimits limits = {});
    // Ends the request under way at once and drops the waiting ones without completing them.
    ~UrlRequestWorker();
    UrlRequestWorker(const UrlRequestWorker&) = delete;
    UrlRequestWorker& operator=(const UrlRequestWorker&) = delete;

    void request(std::string host, std::string path, Completion completion);

private:
    struct Request {
        std::string host;
        std::string path;
        Completion completion;
    };

    void serve();

    HttpClient client_;
    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<Request> requests_;
    bool ending_ = false;
    std::thread thread_;
};

}
