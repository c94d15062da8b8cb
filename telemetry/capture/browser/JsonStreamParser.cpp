// An event-driven parser of a stream of JSON texts that feeds a JsonParserContext and recovers from errors.
#include "telemetry/capture/browser/JsonStreamParser.h"

#include "telemetry/capture/browser/JsonParserCallbacks.h"
#include "telemetry/capture/browser/JsonParserContext.h"

#include <exception>
#include <iostream>
#include <new>

namespace telemetry {

JsonStreamParser::JsonStreamParser(JsonParserContext& context) : JsonStreamParser(context, JsonParserCallbacks()) {}

// Both arguments are kept by reference, so the context and the callbacks must outlive the parser.
JsonStreamParser::JsonStreamParser(JsonParserContext& context, const yajl_callbacks& callbacks)
    : context_(context), callbacks_(callbacks)
{
    open();
}

JsonStreamParser::~JsonStreamParser()
{
    yajl_free(handle_);
}

void JsonStreamParser::open()
{
    handle_ = yajl_alloc(&callbacks_, nullptr, &context_);
    if (!handle_)
        throw std::bad_alloc();
    // Without this option yajl reports an error at the second text of a stream.
    yajl_config(handle_, yajl_allow_multiple_values, 1);
}

void JsonStreamParser::restart()
{
    yajl_free(handle_);
    handle_ = nullptr;
    context_.restart();
    open();
}

// A text may span several calls, as the handle keeps its state between them. After an error the
// rest of this chunk is dropped.
bool JsonStreamParser::feed(const unsigned char* bytes, std::size_t length)
{
    if (yajl_parse(handle_, bytes, length) == yajl_status_ok)
        return true;
    return fail(bytes, length);
}

bool JsonStreamParser::finish()
{
    if (yajl_complete_parse(handle_) == yajl_status_ok)
        return true;
    return fail(nullptr, 0);
}

bool JsonStreamParser::fail(const unsigned char* bytes, std::size_t length)
{
    // Copied first, because restart clears the context's failure.
    const std::exception_ptr failure = context_.failure;
    // Here a callback stopped the parse, so the limit is reported instead of yajl's own message.
    if (context_.isNestedTooDeep()) {
        std::cerr << "yajl_status_error: objects and arrays nested deeper than " << JsonParserContext::maxNesting
                  << " levels" << std::endl;
    } else if (!failure) {
        // Must precede restart, which frees the handle that the message is read from and released
        // through.
        unsigned char* error = yajl_get_error(handle_, bytes ? 1 : 0, bytes, length);
        std::cerr << "yajl_status_error: " << (error ? reinterpret_cast<const char*>(error) : "") << std::endl;
        if (error)
            yajl_free_error(handle_, error);
    }
    // Comes before the rethrow, so the parser is ready for new bytes even when the caller catches
    // an exception.
    restart();
    if (failure)
        std::rethrow_exception(failure);
    return false;
}

}
