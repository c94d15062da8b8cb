// The targets of whole browser messages: the top level of the stream and one message object.
#include "telemetry/capture/browser/MessageParserTargets.h"

#include "telemetry/capture/browser/JsonNumbers.h"
#include "telemetry/capture/browser/MyContext.h"
#include "telemetry/capture/browser/ProfilerParserTargets.h"
#include "telemetry/capture/browser/TimelineParserTargets.h"

#include <memory>

namespace telemetry {

void TopLevelParserTarget::startMap()
{
    context_.pushTarget(std::make_unique<MessageParserTarget>(context_));
}

void MessageParserTarget::string(std::string_view text)
{
    // The last key stays set while an array is walked, so without the array test a string inside
    // an array under "method" would replace the method.
    if (lastKey_ == context_.keys().method && !arrays_.inArray())
        method_ = context_.intern(text);
}

void MessageParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().id && !arrays_.inArray()) {
        // The id is kept for endMap and also reported at once, as an error object read earlier in
        // the message is judged by it.
        id_ = jsonInteger(text);
        context_.messageId(id_);
    }
}

void MessageParserTarget::startMap()
{
    // Arrays are tested before the keys, since inside one the last key may only be the key that
    // opened it. The method is compared when "params" opens, so "method" has to come first in the
    // message; otherwise the params are walked unread.
    const JsonKeys& keys = context_.keys();
    if (arrays_.directlyIn(keys.traceEvents))
        context_.traceEvent().enter();
    else if (arrays_.inArray())
        MapParserTarget::startMap();
    else if (lastKey_ == keys.params && method_ == keys.addProfileHeader)
        context_.pushTarget(std::make_unique<Profiler_addProfileHeaderParamsParserTarget>(context_));
    else if (lastKey_ == keys.params && method_ == keys.eventRecorded)
        context_.pushTarget(std::make_unique<Timeline_eventRecordedParamsParserTarget>(context_));
    else if (lastKey_ == keys.result)
        context_.pushTarget(std::make_unique<ResultParserTarget>(context_));
    else if (lastKey_ == keys.error) {
        context_.beginError();
        context_.pushTarget(std::make_unique<ErrorResultParserTarget>(context_));
    } else
        MapParserTarget::startMap();
}

void MessageParserTarget::endMap()
{
    // This comes before the base call, which deletes this target and id_ with it.
    context_.endMessage(id_);
    MapParserTarget::endMap();
}

}
