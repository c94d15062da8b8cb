// The targets of a trace file's events: the event object, its "args" and its "id2".
#pragma once

#include "telemetry/capture/browser/MapParserTarget.h"
#include "telemetry/capture/browser/RecentDouble.h"
#include "telemetry/capture/browser/TraceEvent.h"
#include "telemetry/capture/browser/TraceEventField.h"

namespace telemetry {

// The "args" of a trace event.
class TraceEventArgsParserTarget final : public MapParserTarget {
public:
    TraceEventArgsParserTarget(MyContext& context, TraceEvent::Args& args);
    void mapKey(std::string_view key) override;
    // mapKey without the pool, for the callbacks of a trace file's parser; inline in this target's source.
    inline void readKey(std::string_view key);
    void string(std::string_view text) override;
    void number(std::string_view text) override;

private:
    TraceEvent::Args& args_;
    TraceEventField field_ = TraceEventField::other;  // of the last key
};

// The "id2" of a trace event: its "local" or "global" id stands for the event's id.
class TraceEventIdParserTarget final : public MapParserTarget {
public:
    TraceEventIdParserTarget(MyContext& context, uint32_t& id);
    void string(std::string_view text) override;
    void number(std::string_view text) override;

private:
    uint32_t& id_;
};

// An object of "traceEvents"; its end hands the event to the run provider.
class TraceEventParserTarget final : public ArrayTrackingMapParserTarget {
public:
    explicit TraceEventParserTarget(MyContext& context);
    // Pushes this target for the next event object; one target serves every event of a parse.
    void enter();
    void mapKey(std::string_view key) override;
    void string(std::string_view text) override;
    void number(std::string_view text) override;
    void startMap() override;
    void endMap() override;

    // What the event's own keys and values set, for the callbacks of a trace file's parser, which call them
    // directly; inline in this target's source. Keys are not taken into the pool: such a parser has no run.
    inline void readKey(std::string_view key);
    inline void readString(std::string_view text);
    inline void readNumber(std::string_view text);
    // readString where the text is a recent one or one the event does not keep; else false, and nothing read.
    inline bool readRecentString(std::string_view text);
    TraceEventArgsParserTarget& args() { return argsTarget_; }
    // Whether the event keeps nothing of a number that comes now.
    inline bool ignoresNumber() const;

private:
    // Where the event keeps a string that comes now; null for one it does not keep.
    inline uint32_t* stringField();

    TraceEvent event_;
    TraceEventField field_ = TraceEventField::other;  // of the last key
    // Events come in runs of one thread.
    RecentDouble pid_;
    RecentDouble tid_;
    TraceEventArgsParserTarget argsTarget_;
    TraceEventIdParserTarget idTarget_;
};

}
