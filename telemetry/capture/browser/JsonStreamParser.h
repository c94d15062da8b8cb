// An event-driven parser of a stream of JSON texts that feeds a JsonParserContext and recovers from errors.
#pragma once

#include <yajl/yajl_parse.h>

#include <cstddef>

namespace telemetry {

class JsonParserContext;

class JsonStreamParser {
public:
    // Accepts several JSON texts one after another; `callbacks` (JsonParserCallbacks by default) take the
    // context as theirs.
    explicit JsonStreamParser(JsonParserContext& context);
    JsonStreamParser(JsonParserContext& context, const yajl_callbacks& callbacks);
    ~JsonStreamParser();
    JsonStreamParser(const JsonStreamParser&) = delete;
    JsonStreamParser& operator=(const JsonStreamParser&) = delete;

    // Parses the bytes, which may end inside a text. On a JSON error it prints "yajl_status_error: "
    // and the parser's verbose error to standard error and starts afresh, context included, so the
    // next bytes are parsed as a new stream; a failure raised by a target is rethrown after that.
    // False after a JSON error.
    bool feed(const unsigned char* bytes, std::size_t length);
    // Ends the stream: false, told and started afresh as a JSON error is, when it ends inside a text or holds none.
    bool finish();

private:
    void open();
    void restart();
    // Tells the error of the bytes parsed last, starts afresh and rethrows a target's failure; false.
    bool fail(const unsigned char* bytes, std::size_t length);

    JsonParserContext& context_;
    const yajl_callbacks& callbacks_;
    yajl_handle_t* handle_ = nullptr;
};

}
