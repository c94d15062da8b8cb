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
// context allows. A Dispatch with `readsFirst` offers each map key, string and number text to its `readKey`,
// `readString` and `readNumber(context, text)` first, which take what no failure can follow and are false
// for the rest.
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

    // Out of line: a callback whose own work needs no failure handling then needs no stack frame.
    template <typename Event>
    [[gnu::noinline]] static int forwardApart(void* context, Event event)
    {
        return forward(context, event);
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

    static JsonParserContext& parserOf(void* context) { return *static_cast<JsonParserContext*>(context); }

    static int onNumber(void* context, const char* text, size_t length)
    {
        const auto event = [=](auto& target) { target.number({text, length}); };
        if constexpr (Dispatch::readsFirst)
            return Dispatch::readNumber(parserOf(context), {text, length}) ? 1 : forwardApart(context, event);
        else
            return forward(context, event);
    }

    static int onString(void* context, const unsigned char* text, size_t length)
    {
        const auto event = [=](auto& target) { target.string(textOf(text, length)); };
        if constexpr (Dispatch::readsFirst)
            return Dispatch::readString(parserOf(context), textOf(text, length)) ? 1 : forwardApart(context, event);
        else
            return forward(context, event);
    }

    static int onStartMap(void* context)
    {
        if (!static_cast<JsonParserContext*>(context)->enterNesting())
            return 0;
        return forward(context, [](auto& target) { target.startMap(); });
    }

    static int onMapKey(void* context, const unsigned char* key, size_t length)
    {
        const auto event = [=](auto& target) { target.mapKey(textOf(key, length)); };
        if constexpr (Dispatch::readsFirst)
            return Dispatch::readKey(parserOf(context), textOf(key, length)) ? 1 : forwardApart(context, event);
        else
            return forward(context, event);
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
    static constexpr bool readsFirst = false;

    template <typename Event>
    static void to(JsonParserContext& context, Event event)
    {
        if (IJsonParserTarget* target = context.currentTarget())
            event(*target);
    }
};

}
