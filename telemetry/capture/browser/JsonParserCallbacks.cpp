// The yajl callbacks that hand each parser event to the current target of a JsonParserContext.
#include "telemetry/capture/browser/JsonParserCallbacks.h"

#include "telemetry/capture/browser/JsonParserCallbackSet.h"

namespace telemetry {

const yajl_callbacks& JsonParserCallbacks()
{
    return JsonParserCallbackSet<CurrentTargetDispatch>::callbacks;
}

}
