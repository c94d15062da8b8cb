// One HTTP/1.x request collected from the bytes of a connection as they arrive: the request line,
// the header fields and a body of the length the header gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kernel::debugger {

struct HttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;

    // The value of the first field of that name, compared without case; null when there is none.
    const std::string* field(std::string_view name) const;
};

class HttpRequestReader {
public:
    enum class Progress {
        header,         // the header is still arriving
        body,           // the header is complete, the body still arriving
        complete,
        malformed,      // no request of this server's kind; nothing more is read
        headerTooLarge,
        bodyTooLarge,   // the header is complete and names a longer body than is kept
    };

    HttpRequestReader(size_t longestHeader, size_t longestBody) : longestHeader_(longestHeader), longestBody_(longestBody)
    {
    }

    // Takes the bytes that arrived; bytes past the request are ignored.
    Progress take(const char* bytes, size_t count);
    Progress progress() const { return progress_; }
    // Complete, or with its header complete (body, complete, bodyTooLarge).
    const HttpRequest& request() const { return request_; }
    // The header asks for "100 Continue" before the body is sent.
    bool expectsContinue() const;

private:
    Progress parseHeader(std::string_view header);
    void takeBody(const char* bytes, size_t count);
    bool parseLength();

    size_t longestHeader_;
    size_t longestBody_;
    Progress progress_ = Progress::header;
    std::string pending_;  // header bytes so far
    size_t bodyLength_ = 0;
    HttpRequest request_;
};

}
