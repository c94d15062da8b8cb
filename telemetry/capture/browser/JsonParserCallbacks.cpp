// The yajl callbacks that hand each parser event to the current target of a JsonParserContext.
#include "telemetry/capture/browser/JsonParserCallbacks.h"

#include "telemetry/capture/browser/JsonParserContext.h"

#include <string_view>

namespace telemetry {

namespace {

// Exceptions must not cross the parser's C frames: they wait in the context until it returns.
template <typename Event>
int forward(void* context, Event event)
{
    auto& parserContext = *static_cast<JsonParserContext*>(context);
    try {
        if (IJsonParserTarget* target = parserContext.currentTarget())
            event(*target);
        return 1;
    } catch (...) {
        parserContext.failure = std::current_exception();
        return 0;
    }
}

std::string_view textOf(const unsigned char* text, size_t length)
{
    return {reinterpret_cast<const char*>(text), length};
}

int onNull(void* context)
{
    return forward(context, [](IJsonParserTarget& target) { target.null(); });
}

int onBoolean(void* context, int value)
{
    return forward(context, [=](IJsonParserTarget& target) { target.boolean(value); });
}

int onInteger(void* context, long long value)
{
    return forward(context, [=](IJsonParserTarget& target) { target.integer(value); });
}

int onDouble(void* context, double value)
{
    return forward(context, [=](IJsonParserTarget& target) { target.doubleValue(value); });
}

int onNumber(void* context, const char* text, size_t length)
{
    return forward(context, [=](IJsonParserTarget& target) { target.number({text, length}); });
}

int onString(void* context, const unsigned char* text, size_t length)
{
    return forward(context, [=](IJsonParserTarget& target) { target.string(textOf(text, length)); });
}

int onStartMap(void* context)
{
    if (!static_cast<JsonParserContext*>(context)->enterNesting())
        return 0;
    return forward(context, [](IJsonParserTarget& target) { target.startMap(); });
}

int onMapKey(void* context, const unsigned char* key, size_t length)
{
    return forward(context, [=](IJsonParserTarget& target) { target.mapKey(textOf(key, length)); });
}

int onEndMap(void* context)
{
    static_cast<JsonParserContext*>(context)->leaveNesting();
    return forward(context, [](IJsonParserTarget& target) { target.endMap(); });
}

int onStartArray(void* context)
{
    if (!static_cast<JsonParserContext*>(context)->enterNesting())
        return 0;
    return forward(context, [](IJsonParserTarget& target) { target.startArray(); });
}

int onEndArray(void* context)
{
    static_cast<JsonParserContext*>(context)->leaveNesting();
    return forward(context, [](IJsonParserTarget& target) { target.endArray(); });
}

const yajl_callbacks callbacks = {onNull,   onBoolean, onInteger,  onDouble,     onNumber,  onString,
                                  onStartMap, onMapKey, onEndMap, onStartArray, onEndArray};

}

const yajl_callbacks& JsonParserCallbacks()
{
    return callbacks;
}

}
