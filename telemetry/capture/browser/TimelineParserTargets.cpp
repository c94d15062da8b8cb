// The targets of "Timeline.eventRecorded" messages: the params, each record with its children, its data and its stack trace.
#include "telemetry/capture/browser/TimelineParserTargets.h"

#include "telemetry/capture/browser/JsonNumbers.h"
#include "telemetry/capture/browser/MyContext.h"

#include <memory>

namespace telemetry {

void Timeline_eventRecordedParamsParserTarget::startMap()
{
    // The new target writes straight into the record the context created. An object under another
    // key is left to the base class.
    if (lastKey_ == context_.keys().record)
        context_.pushTarget(std::make_unique<Timeline_RecordParserTarget>(context_, context_.createRecord()));
    else
        MapParserTarget::startMap();
}

void Timeline_eventRecordedParamsParserTarget::endMap()
{
    // The record is nested in the params, so its text has been parsed in full by now. The pop
    // comes last, so nothing here uses the target once it is off the stack.
    context_.endTimelineEvent();
    context_.popTarget();
}

// Keeps only a reference: the record belongs to the context or to its parent's `children` and must
// outlive this target.
Timeline_RecordParserTarget::Timeline_RecordParserTarget(MyContext& context, TimelineRecord& record)
    : ArrayTrackingMapParserTarget(context), record_(record)
{
}

void Timeline_RecordParserTarget::string(std::string_view text)
{
    // Strings inside an array are passed over, so `"type": ["a"]` leaves the type at 0.
    if (!arrays_.inArray() && lastKey_ == context_.keys().type)
        record_.type = context_.intern(text);
}

void Timeline_RecordParserTarget::number(std::string_view text)
{
    if (arrays_.inArray())
        return;
    const JsonKeys& keys = context_.keys();
    // A key that does not occur leaves its field at `absentTime` or `absentInt`, which keeps a
    // missing value apart from a real 0. A repeated key overwrites the earlier value.
    if (lastKey_ == keys.startTime)
        record_.startTime = jsonDouble(text);
    else if (lastKey_ == keys.endTime)
        record_.endTime = jsonDouble(text);
    else if (lastKey_ == keys.frameId)
        record_.frameId = jsonDouble(text);
    else if (lastKey_ == keys.usedHeapSize)
        record_.usedHeapSize = jsonInteger(text);
    else if (lastKey_ == keys.usedHeapSizeDelta)
        record_.usedHeapSizeDelta = jsonInteger(text);
}

void Timeline_RecordParserTarget::startMap()
{
    // Chooses the target by where the object stands: an element of `children` or `stackTrace`, or
    // the value of `data` outside an array.
    const JsonKeys& keys = context_.keys();
    if (arrays_.directlyIn(keys.children)) {
        // Children are held by pointer, so the reference given to the target stays valid when the
        // vector grows. The same target class handles them, which lets records nest to any depth.
        record_.children.push_back(std::make_unique<TimelineRecord>());
        context_.pushTarget(std::make_unique<Timeline_RecordParserTarget>(context_, *record_.children.back()));
    } else if (arrays_.directlyIn(keys.stackTrace)) {
        // These items are stored by value, so a later `emplace_back` may move them. The reference
        // holds because one array element ends before the next begins.
        record_.stackTrace.emplace_back();
        context_.pushTarget(std::make_unique<StackTraceItemParserTarget>(context_, record_.stackTrace.back()));
    } else if (!arrays_.inArray() && lastKey_ == keys.data) {
        // `data` gets no object of its own; its target fills the `data...` fields of this same
        // record.
        context_.pushTarget(std::make_unique<Timeline_RecordDataParserTarget>(context_, record_));
    } else {
        MapParserTarget::startMap();
    }
}

StackTraceItemParserTarget::StackTraceItemParserTarget(MyContext& context, TimelineRecord::StackTraceItem& item)
    : MapParserTarget(context), item_(item)
{
}

void StackTraceItemParserTarget::string(std::string_view text)
{
    // Other strings are dropped, and a name or URL that does not occur keeps id 0.
    if (lastKey_ == context_.keys().functionName)
        item_.functionName = context_.intern(text);
    else if (lastKey_ == context_.keys().url)
        item_.url = context_.intern(text);
}

void StackTraceItemParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().lineNumber)
        item_.lineNumber = jsonInteger(text);
    else if (lastKey_ == context_.keys().columnNumber)
        item_.columnNumber = jsonInteger(text);
}

Timeline_RecordDataParserTarget::Timeline_RecordDataParserTarget(MyContext& context, TimelineRecord& record)
    : MapParserTarget(context), record_(record)
{
}

void Timeline_RecordDataParserTarget::string(std::string_view text)
{
    // These keys fill fields separate from the record's own: `{"type":"a","data":{"type":"b"}}`
    // gives `type` the id of "a" and `dataType` the id of "b".
    const JsonKeys& keys = context_.keys();
    if (lastKey_ == keys.scriptName)
        record_.dataScriptName = context_.intern(text);
    else if (lastKey_ == keys.type)
        record_.dataType = context_.intern(text);
    else if (lastKey_ == keys.url)
        record_.dataUrl = context_.intern(text);
    else if (lastKey_ == keys.data)
        record_.dataData = context_.intern(text);
}

void Timeline_RecordDataParserTarget::number(std::string_view text)
{
    // The position of a key in this table is also its slot in the record: a match at `fields[3]`
    // fills `dataInts[3]`. Both must therefore keep the same order, and the table may not be
    // longer than the record's array. A number under a key not in the table is dropped.
    const auto& fields = context_.keys().dataInts;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (lastKey_ == fields[i]) {
            record_.dataInts[i] = jsonInteger(text);
            return;
        }
}

}
