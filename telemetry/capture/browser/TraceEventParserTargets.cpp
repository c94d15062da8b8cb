// The targets of a trace file's events: the event object, its "args" and its "id2".
#include "telemetry/capture/browser/TraceEventParserTargets.h"

#include "telemetry/capture/browser/IRunProvider.h"
#include "telemetry/capture/browser/JsonNumbers.h"
#include "telemetry/capture/browser/MyContext.h"

namespace telemetry {

TraceEventParserTarget::TraceEventParserTarget(MyContext& context)
    : ArrayTrackingMapParserTarget(context), argsTarget_(context, event_.args), idTarget_(context, event_.id)
{
}

void TraceEventParserTarget::enter()
{
    event_ = TraceEvent();
    arrays_ = ArrayNesting();
    lastKey_ = 0;
    context_.pushSharedTarget(*this);
}

void TraceEventParserTarget::string(std::string_view text)
{
    if (arrays_.inArray())
        return;
    const JsonKeys& keys = context_.keys();
    if (lastKey_ == keys.cat)
        event_.cat = context_.intern(text);
    else if (lastKey_ == keys.ph)
        event_.ph = context_.intern(text);
    else if (lastKey_ == keys.name)
        event_.name = context_.intern(text);
    else if (lastKey_ == keys.id)
        event_.id = context_.intern(text);
}

void TraceEventParserTarget::number(std::string_view text)
{
    if (arrays_.inArray())
        return;
    const JsonKeys& keys = context_.keys();
    if (lastKey_ == keys.pid)
        event_.pid = jsonDouble(text);
    else if (lastKey_ == keys.tid)
        event_.tid = jsonDouble(text);
    else if (lastKey_ == keys.ts)
        event_.ts = jsonDouble(text);
    else if (lastKey_ == keys.id)
        event_.id = context_.intern(text);
}

void TraceEventParserTarget::startMap()
{
    const JsonKeys& keys = context_.keys();
    if (!arrays_.inArray() && lastKey_ == keys.args)
        context_.pushSharedTarget(argsTarget_);
    else if (!arrays_.inArray() && lastKey_ == keys.id2)
        context_.pushSharedTarget(idTarget_);
    else
        MapParserTarget::startMap();
}

void TraceEventParserTarget::endMap()
{
    if (IRunProvider* provider = context_.runProvider()) {
        provider->processTraceEvent(provider->builderForThread(event_.pid, event_.tid), event_);
    }
    context_.popTarget();
}

TraceEventArgsParserTarget::TraceEventArgsParserTarget(MyContext& context, TraceEvent::Args& args)
    : MapParserTarget(context), args_(args)
{
}

void TraceEventArgsParserTarget::string(std::string_view text)
{
    if (lastKey_ == context_.keys().name)
        args_.name = context_.intern(text);
}

void TraceEventArgsParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().className)
        args_.className = jsonInteger(text);
}

TraceEventIdParserTarget::TraceEventIdParserTarget(MyContext& context, uint32_t& id)
    : MapParserTarget(context), id_(id)
{
}

void TraceEventIdParserTarget::string(std::string_view text)
{
    if (id_ == 0 && (lastKey_ == context_.keys().local || lastKey_ == context_.keys().global))
        id_ = context_.intern(text);
}

void TraceEventIdParserTarget::number(std::string_view text)
{
    string(text);
}

}
