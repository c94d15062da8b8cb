// Collecting an HTTP request.
#include "kernel/source/debugger/HttpRequestReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kernel::debugger {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, which keeps std::equal from reading past the end of b. The
    // casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // For " \t12 " the first kept index is 2 and the last is 3, so two characters from index 2
    // remain: "12".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isToken(std::string_view text)
{
    static const char separators[] = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        // The range test comes first and also rules out the zero byte, which strchr would
        // otherwise find as the terminator of the separators.
        return c > 32 && c < 127 && !std::strchr(separators, c);
    });
}

// The next line of the header without its line end; false past the last one.
bool nextLine(std::string_view& header, std::string_view& line)
{
    // False means that the header is used up; a blank line gives true with an empty line, which is
    // how parseHeader tells the two apart.
    if (header.empty())
        return false;
    const size_t end = header.find('\n');
    line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

// "METHOD TARGET HTTP/1.x".
bool parseRequestLine(std::string_view line, HttpRequest& request)
{
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, giving "GET", "/a" and the eight characters
    // "HTTP/1.1". A further space would end up in the version and fail its size check.
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!isToken(method) || target.empty() || target.find_first_of(" \t") != std::string_view::npos
        || version.size() != 8 || version.substr(0, 7) != "HTTP/1." || !std::isdigit(static_cast<unsigned char>(version[7])))
        return false;
    // Stored only after all the checks, so a refused line leaves the request untouched.
    request.method = method;
    request.target = target;
    return true;
}

// The end of the header (past its blank line) in the bytes, searched from `from`; npos when not there yet.
size_t headerEnd(const std::string& bytes, size_t from)
{
    // Each line feed is tested for a second one right after it, with or without a carriage return
    // between. In "A\r\n\r\n" the one at index 2 matches and the result is 5.
    for (size_t at = bytes.find('\n', from); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n')
            return at + 2;
        if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n')
            return at + 3;
    }
    return std::string::npos;
}

}

const std::string* HttpRequest::field(std::string_view name) const
{
    for (const auto& [fieldName, value] : fields)
        if (equalsIgnoringCase(fieldName, name))
            return &value;
    return nullptr;
}

HttpRequestReader::Progress HttpRequestReader::take(const char* bytes, size_t count)
{
    if (progress_ == Progress::header) {
        // The blank line may be split between two calls. If the pending bytes end in "\n\r", the
        // line feed that starts the match is two bytes before their end, so the search resumes
        // there instead of at the start.
        const size_t searched = pending_.size() < 2 ? 0 : pending_.size() - 2;
        pending_.append(bytes, count);
        const size_t end = headerEnd(pending_, searched);
        if (end == std::string::npos) {
            if (pending_.size() > longestHeader_)
                progress_ = Progress::headerTooLarge;
            return progress_;
        }
        // The limit applies to the header alone; body bytes that came in the same piece don't
        // count against it.
        if (end > longestHeader_)
            return progress_ = Progress::headerTooLarge;
        progress_ = parseHeader(std::string_view(pending_).substr(0, end));
        // Moved only after parsing, because parseHeader works on a view into pending_. The moved
        // string still holds any body bytes that followed the header.
        const std::string header = std::move(pending_);
        pending_ = std::string();
        // Called even when no bytes are left over: with a body length of 0 this is what turns the
        // progress to complete.
        if (progress_ == Progress::body)
            takeBody(header.data() + end, header.size() - end);
        return progress_;
    }
    if (progress_ == Progress::body)
        takeBody(bytes, count);
    return progress_;
}

void HttpRequestReader::takeBody(const char* bytes, size_t count)
{
    // The body never grows past bodyLength_, so the subtraction can't wrap. With a length of 10
    // and 7 bytes kept, a piece of 5 adds 3 and completes the request.
    request_.body.append(bytes, std::min(count, bodyLength_ - request_.body.size()));
    if (request_.body.size() == bodyLength_)
        progress_ = Progress::complete;
}

bool HttpRequestReader::expectsContinue() const
{
    const std::string* expect = request_.field("Expect");
    // False once the body has arrived in full, even if it came together with the header.
    return progress_ == Progress::body && expect && equalsIgnoringCase(*expect, "100-continue");
}

HttpRequestReader::Progress HttpRequestReader::parseHeader(std::string_view header)
{
    std::string_view line;
    if (!nextLine(header, line) || !parseRequestLine(line, request_))
        return Progress::malformed;
    while (nextLine(header, line) && !line.empty()) {
        const size_t colon = line.find(':');
        // The name must be a token right up to the colon, so "Host : x" and continuation lines
        // that begin with a space are malformed.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return Progress::malformed;
        request_.fields.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    if (!parseLength())
        return Progress::malformed;
    // Tested before the reserve below, so an announced length over the limit allocates nothing.
    if (bodyLength_ > longestBody_)
        return Progress::bodyTooLarge;
    request_.body.reserve(bodyLength_);
    return Progress::body;
}

// Bodies come with their length; every Content-Length field must agree, and chunked bodies are not taken.
bool HttpRequestReader::parseLength()
{
    if (request_.field("Transfer-Encoding"))
        return false;
    bool seen = false;
    for (const auto& [name, value] : request_.fields) {
        if (!equalsIgnoringCase(name, "Content-Length"))
            continue;
        // Eighteen digits always fit in an unsigned long long, so stoull can't throw. Signs, and
        // lists such as "5, 5", fail the digit test.
        if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const size_t length = std::stoull(value);
        // Compared as numbers, so "12" and "012" agree. Without any such field the length stays 0.
        if (seen && length != bodyLength_)
            return false;
        bodyLength_ = length;
        seen = true;
    }
    return true;
}

}
