// The targets of "Timeline.eventRecorded" messages: the params, each record with its children, its data and its stack trace.
#pragma once

#include "telemetry/capture/browser/MapParserTarget.h"
#include "telemetry/capture/browser/TimelineRecord.h"

namespace telemetry {

// The "params" of "Timeline.eventRecorded"; its end writes the records into the run.
class Timeline_eventRecordedParamsParserTarget final : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;
    void startMap() override;
    void endMap() override;
};

// A "record", or an object of a record's "children".
class Timeline_RecordParserTarget final : public ArrayTrackingMapParserTarget {
public:
    Timeline_RecordParserTarget(MyContext& context, TimelineRecord& record);
    void string(std::string_view text) override;
    void number(std::string_view text) override;
    void startMap() override;

private:
    TimelineRecord& record_;
};

// An object of a record's "stackTrace".
class StackTraceItemParserTarget final : public MapParserTarget {
public:
    StackTraceItemParserTarget(MyContext& context, TimelineRecord::StackTraceItem& item);
    void string(std::string_view text) override;
    void number(std::string_view text) override;

private:
    TimelineRecord::StackTraceItem& item_;
};

// The "data" of a record.
class Timeline_RecordDataParserTarget final : public MapParserTarget {
public:
    Timeline_RecordDataParserTarget(MyContext& context, TimelineRecord& record);
    void string(std::string_view text) override;
    void number(std::string_view text) override;

private:
    TimelineRecord& record_;
};

}
