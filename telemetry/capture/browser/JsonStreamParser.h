// An event-driven parser of a stream of JSON texts that feeds a JsonParserContext and recovers from errors.
#pragma once

#include <cstddef>

struct yajl_handle_t;

namespace telemetry {

class JsonParserContext;

class JsonStreamParser {
public:
    // Accepts several JSON texts one after another.
    explicit JsonStreamParser(JsonParserContext& context);
    ~JsonStreamParser();
    JsonStreamParser(const JsonStreamParser&) = delete;
    JsonStreamParser& operator=(const JsonStreamParser&) = delete;

    // Parses the bytes, which may end inside a text. On a JSON error it prints "yajl_status_error: "
    // and the parser's verbose error to standard error and starts afresh, context included, so the
    // next bytes are parsed as a new stream; a failure raised by a target is rethrown after that.
    // False after a JSON error.
    bool feed(const unsigned char* bytes, std::size_t length);

private:
    void open();
    void restart();

    JsonParserContext& context_;
    yajl_handle_t* handle_ = nullptr;
};

}
