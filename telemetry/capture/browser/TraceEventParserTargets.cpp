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
    field_ = TraceEventField::other;
    context_.pushSharedTarget(*this);
}

// Only a browser run's pool takes the key in; the field alone decides what a value is.
void TraceEventParserTarget::mapKey(std::string_view key)
{
    field_ = traceEventFieldOf(key);
    context_.skipKey(key);
}

void TraceEventParserTarget::string(std::string_view text)
{
    if (arrays_.inArray())
        return;
    switch (field_) {
    case TraceEventField::cat:
        event_.cat = context_.intern(text);
        break;
    case TraceEventField::ph:
        event_.ph = context_.intern(text);
        break;
    case TraceEventField::name:
        event_.name = context_.intern(text);
        break;
    case TraceEventField::id:
        event_.id = context_.intern(text);
        break;
    default:
        break;
    }
}

void TraceEventParserTarget::number(std::string_view text)
{
    if (arrays_.inArray())
        return;
    switch (field_) {
    case TraceEventField::pid:
        event_.pid = jsonDouble(text);
        break;
    case TraceEventField::tid:
        event_.tid = jsonDouble(text);
        break;
    case TraceEventField::ts:
        event_.ts = jsonDouble(text);
        break;
    case TraceEventField::id:
        event_.id = context_.intern(text);
        break;
    default:
        break;
    }
}

void TraceEventParserTarget::startMap()
{
    if (!arrays_.inArray() && field_ == TraceEventField::args)
        context_.pushSharedTarget(argsTarget_);
    else if (!arrays_.inArray() && field_ == TraceEventField::id2)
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

void TraceEventArgsParserTarget::mapKey(std::string_view key)
{
    field_ = traceEventFieldOf(key);
    context_.skipKey(key);
}

void TraceEventArgsParserTarget::string(std::string_view text)
{
    if (field_ == TraceEventField::name)
        args_.name = context_.intern(text);
}

void TraceEventArgsParserTarget::number(std::string_view text)
{
    if (field_ == TraceEventField::className)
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
