// The yajl callbacks of a trace file's parser: a trace event's own parser events reach its target directly.
#include "telemetry/capture/browser/TraceParserCallbacks.h"

#include "telemetry/capture/browser/JsonParserCallbackSet.h"
#include "telemetry/capture/browser/MyContext.h"

namespace telemetry {

namespace {

// The event target is final, so the calls on it are direct; the few events of other objects take the
// virtual way.
struct TraceEventDispatch {
    template <typename Event>
    static void to(JsonParserContext& context, Event event)
    {
        TraceEventParserTarget& traceEvent = static_cast<MyContext&>(context).traceEvent();
        IJsonParserTarget* target = context.currentTarget();
        if (target == &traceEvent)
            event(traceEvent);
        else if (target)
            event(*target);
    }
};

}

const yajl_callbacks& TraceParserCallbacks()
{
    return JsonParserCallbackSet<TraceEventDispatch>::callbacks;
}

}
