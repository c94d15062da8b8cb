// The targets of a trace file's events (the event object, its "args" and its "id2") and the callbacks that reach them directly.
#include "telemetry/capture/browser/TraceEventParserTargets.h"

#include "telemetry/capture/browser/IRunProvider.h"
#include "telemetry/capture/browser/JsonNumbers.h"
#include "telemetry/capture/browser/JsonParserCallbackSet.h"
#include "telemetry/capture/browser/MyContext.h"
#include "telemetry/capture/browser/TraceParserCallbacks.h"

namespace telemetry {

// Builds one TraceEvent at a time from JSON parser events and hands it to the run provider when
// the event object ends. enter() resets the shared target and pushes it; a key then sets field_,
// and the values after it go into event_ according to that field. The nested args and id2 targets
// write through references into the same event_, so what they read is there when endMap() passes
// it on. TraceEventDispatch compares the context's current target with the known ones to reach
// them without a virtual call; other targets go through the interface.
TraceEventParserTarget::TraceEventParserTarget(MyContext& context)
    : ArrayTrackingMapParserTarget(context), argsTarget_(context, event_.args), idTarget_(context, event_.id)
{
}

void TraceEventParserTarget::enter()
{
    // Assigned in place because argsTarget_ and idTarget_ hold references into event_. Without the
    // reset, a field missing from this object would keep the previous event's value.
    event_ = TraceEvent();
    arrays_ = ArrayNesting();
    field_ = TraceEventField::other;
    context_.pushSharedTarget(*this);
}

inline void TraceEventParserTarget::readKey(std::string_view key)
{
    field_ = traceEventFieldOf(key);
}

inline uint32_t* TraceEventParserTarget::stringField()
{
    // Inside an array field_ still names the key of the array, so a string there is an element and
    // not the field's own value: for "cat":["a"] the "a" is not kept.
    if (arrays_.inArray())
        return nullptr;
    switch (field_) {
    case TraceEventField::cat:
        return &event_.cat;
    case TraceEventField::ph:
        return &event_.ph;
    case TraceEventField::name:
        return &event_.name;
    case TraceEventField::id:
        return &event_.id;
    default:
        return nullptr;
    }
}

inline void TraceEventParserTarget::readString(std::string_view text)
{
    if (uint32_t* id = stringField())
        *id = context_.intern(text);
}

inline bool TraceEventParserTarget::readRecentString(std::string_view text)
{
    uint32_t* id = stringField();
    if (!id)
        return true;
    const uint32_t recent = context_.recentText(text);
    // Zero means the text is not a recent one. event_ is still untouched then, so the same string
    // can be given to readString() afterwards.
    if (recent == 0)
        return false;
    *id = recent;
    return true;
}

// Mirrors the cases of readNumber(): a field added there must be added here too, or its numbers
// would be reported as ignored.
inline bool TraceEventParserTarget::ignoresNumber() const
{
    switch (field_) {
    case TraceEventField::pid:
    case TraceEventField::tid:
    case TraceEventField::ts:
    case TraceEventField::id:
        return arrays_.inArray();
    default:
        return true;
    }
}

inline void TraceEventParserTarget::readNumber(std::string_view text)
{
    if (arrays_.inArray())
        return;
    switch (field_) {
    case TraceEventField::pid:
        event_.pid = pid_.valueOf(text);
        break;
    case TraceEventField::tid:
        event_.tid = tid_.valueOf(text);
        break;
    case TraceEventField::ts:
        event_.ts = jsonDouble(text);
        break;
    case TraceEventField::id:
        // A numeric id is interned by its text, so 12 and "12" give the event the same id.
        event_.id = context_.intern(text);
        break;
    default:
        break;
    }
}

// Only a browser run's pool takes the key in; the field alone decides what a value is.
void TraceEventParserTarget::mapKey(std::string_view key)
{
    readKey(key);
    context_.skipKey(key);
}

void TraceEventParserTarget::string(std::string_view text)
{
    readString(text);
}

void TraceEventParserTarget::number(std::string_view text)
{
    readNumber(text);
}

void TraceEventParserTarget::startMap()
{
    // The args and id2 targets serve direct values of the event; an object inside an array, or
    // under another key, takes the base class's way.
    if (!arrays_.inArray() && field_ == TraceEventField::args)
        context_.pushSharedTarget(argsTarget_);
    else if (!arrays_.inArray() && field_ == TraceEventField::id2)
        context_.pushSharedTarget(idTarget_);
    else
        MapParserTarget::startMap();
}

void TraceEventParserTarget::endMap()
{
    // The event goes out at its closing brace because JSON keys may come in any order: pid or tid
    // can follow name and args. The target is popped with or without a provider, to match the push
    // in enter().
    if (IRunProvider* provider = context_.runProvider()) {
        provider->processTraceEvent(provider->builderForThread(event_.pid, event_.tid), event_);
    }
    context_.popTarget();
}

TraceEventArgsParserTarget::TraceEventArgsParserTarget(MyContext& context, TraceEvent::Args& args)
    : MapParserTarget(context), args_(args)
{
}

inline void TraceEventArgsParserTarget::readKey(std::string_view key)
{
    field_ = traceEventFieldOf(key);
}

void TraceEventArgsParserTarget::mapKey(std::string_view key)
{
    readKey(key);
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
    // The event's own id wins in either order: read earlier, it leaves id_ nonzero and id2 is
    // passed over; read later, it overwrites what was set here. Of local and global, the first one
    // read stays.
    if (id_ == 0 && (lastKey_ == context_.keys().local || lastKey_ == context_.keys().global))
        id_ = context_.intern(text);
}

void TraceEventIdParserTarget::number(std::string_view text)
{
    string(text);
}

namespace {

// A final target's parser events called directly; the busiest are replaced below.
template <typename Target>
class DirectTarget {
public:
    explicit DirectTarget(Target& target) : target_(target) {}

    void null() { target_.null(); }
    void boolean(int value) { target_.boolean(value); }
    void integer(int64_t value) { target_.integer(value); }
    void doubleValue(double value) { target_.doubleValue(value); }
    void number(std::string_view text) { target_.number(text); }
    void string(std::string_view text) { target_.string(text); }
    void startMap() { target_.startMap(); }
    void mapKey(std::string_view key) { target_.mapKey(key); }
    void endMap() { target_.endMap(); }
    void startArray() { target_.startArray(); }
    void endArray() { target_.endArray(); }

protected:
    Target& target_;
};

// number and string hide the base's members rather than override them, which works because to()
// passes the event callable this concrete type.
class DirectTraceEvent : public DirectTarget<TraceEventParserTarget> {
public:
    using DirectTarget::DirectTarget;

    void number(std::string_view text) { target_.readNumber(text); }
    void string(std::string_view text) { target_.readString(text); }
};

// The parser events of a trace event and of the objects nested in it that nothing reads reach their targets
// directly; the few events of other objects take the virtual way.
struct TraceEventDispatch {
    static constexpr bool readsFirst = true;

    // A trace file's parser takes no key into a pool, and an unread object reads no value: neither can fail.
    static bool readKey(JsonParserContext& context, std::string_view key)
    {
        MyContext& trace = static_cast<MyContext&>(context);
        IJsonParserTarget* target = context.currentTarget();
        if (target == &trace.traceEvent()) {
            trace.traceEvent().readKey(key);
            return true;
        }
        if (target == &trace.traceEvent().args()) {
            trace.traceEvent().args().readKey(key);
            return true;
        }
        // False for the id2 target: it chooses its values by lastKey_, so its keys have to go
        // through its own mapKey().
        return target == &trace.unreadObject();
    }

    static bool readString(JsonParserContext& context, std::string_view text)
    {
        MyContext& trace = static_cast<MyContext&>(context);
        IJsonParserTarget* target = context.currentTarget();
        if (target == &trace.traceEvent())
            return trace.traceEvent().readRecentString(text);
        return target == &trace.unreadObject();
    }

    // Decides without looking at the text: true means the number would change nothing. An event's
    // pid, tid, ts and id outside arrays answer false and still have to be delivered.
    static bool readNumber(JsonParserContext& context, std::string_view)
    {
        MyContext& trace = static_cast<MyContext&>(context);
        IJsonParserTarget* target = context.currentTarget();
        if (target == &trace.traceEvent())
            return trace.traceEvent().ignoresNumber();
        return target == &trace.unreadObject();
    }

    template <typename Event>
    static void to(JsonParserContext& context, Event event)
    {
        MyContext& trace = static_cast<MyContext&>(context);
        IJsonParserTarget* target = context.currentTarget();
        if (target == &trace.traceEvent()) {
            DirectTraceEvent direct(trace.traceEvent());
            event(direct);
        } else if (target == &trace.unreadObject()) {
            DirectTarget<UnreadObjectTarget> direct(trace.unreadObject());
            event(direct);
        } else if (target) {
            event(*target);
        }
    }
};

}

const yajl_callbacks& TraceParserCallbacks()
{
    return JsonParserCallbackSet<TraceEventDispatch>::callbacks;
}

}
