// The yajl callbacks of a JsonParserContext, over how each parser event finds its target.
#pragma once

#include "telemetry/capture/browser/JsonParserContext.h"

#include <yajl/yajl_parse.h>

#include <cstddef>
#include <exception>
#include <string_view>

namespace telemetry {

// `Dispatch::to(context, event)` calls `event` with the target of the next parser event, if any. A failure
// raised by a target is kept in the context's `failure` and stops the parse, as does nesting deeper than the
// context allows.
template <typename Dispatch>
class JsonParserCallbackSet {
    // Exceptions must not cross the parser's C frames: they wait in the context until it returns.
    template <typename Event>
    static int forward(void* context, Event event)
    {
        auto& parserContext = *static_cast<JsonParserContext*>(context);
        try {
            Dispatch::to(parserContext, event);
            return 1;
        } catch (...) {
            parserContext.failure = std::current_exception();
            return 0;
        }
    }

    static std::string_view textOf(const unsigned char* text, size_t length)
    {
        return {reinterpret_cast<const char*>(text), length};
    }

    static int onNull(void* context)
    {
        return forward(context, [](auto& target) { target.null(); });
    }

    static int onBoolean(void* context, int value)
    {
        return forward(context, [=](auto& target) { target.boolean(value); });
    }

    static int onInteger(void* context, long long value)
    {
        return forward(context, [=](auto& target) { target.integer(value); });
    }

    static int onDouble(void* context, double value)
    {
        return forward(context, [=](auto& target) { target.doubleValue(value); });
    }

    static int onNumber(void* context, const char* text, size_t length)
    {
        return forward(context, [=](auto& target) { target.number({text, length}); });
    }

    static int onString(void* context, const unsigned char* text, size_t length)
    {
        return forward(context, [=](auto& target) { target.string(textOf(text, length)); });
    }

    static int onStartMap(void* context)
    {
        if (!static_cast<JsonParserContext*>(context)->enterNesting())
            return 0;
        return forward(context, [](auto& target) { target.startMap(); });
    }

    static int onMapKey(void* context, const unsigned char* key, size_t length)
    {
        return forward(context, [=](auto& target) { target.mapKey(textOf(key, length)); });
    }

    static int onEndMap(void* context)
    {
        static_cast<JsonParserContext*>(context)->leaveNesting();
        return forward(context, [](auto& target) { target.endMap(); });
    }

    static int onStartArray(void* context)
    {
        if (!static_cast<JsonParserContext*>(context)->enterNesting())
            return 0;
        return forward(context, [](auto& target) { target.startArray(); });
    }

    static int onEndArray(void* context)
    {
        static_cast<JsonParserContext*>(context)->leaveNesting();
        return forward(context, [](auto& target) { target.endArray(); });
    }

public:
    static constexpr yajl_callbacks callbacks = {onNull,     onBoolean, onInteger, onDouble,     onNumber,  onString,
                                                 onStartMap, onMapKey,  onEndMap,  onStartArray, onEndArray};
};

// Every parser event goes to the context's current target through its virtual operations.
struct CurrentTargetDispatch {
    template <typename Event>
    static void to(JsonParserContext& context, Event event)
    {
        if (IJsonParserTarget* target = context.currentTarget())
            event(*target);
    }
};

}
