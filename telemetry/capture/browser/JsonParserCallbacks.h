// The yajl callbacks that hand each parser event to the current target of a JsonParserContext.
#pragma once

#include <yajl/yajl_parse.h>

namespace telemetry {

// The context is the callback context. A failure raised by a target is kept in the context's
// `failure` and stops the parse, as does nesting deeper than the context allows.
const yajl_callbacks& JsonParserCallbacks();

}
