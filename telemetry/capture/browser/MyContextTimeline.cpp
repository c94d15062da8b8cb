// Timeline records of the browser written into the run: spans, markers, frames, names and heap sizes.
#include "telemetry/capture/browser/MyContext.h"

#include "telemetry/capture/browser/BrowserTimes.h"

#include <iostream>

namespace telemetry {

namespace {

bool isOneOf(std::string_view type, std::initializer_list<std::string_view> types)
{
    for (std::string_view candidate : types)
        if (type == candidate)
            return true;
    return false;
}

bool isFrameType(std::string_view type)
{
    return type == "BeginFrame" || type == "FireAnimationFrameEvent";
}

// The prefix of the metric name of a record type; empty for the types named otherwise.
std::string_view metricPrefix(std::string_view type)
{
    if (isOneOf(type, {"EvaluateScript", "FunctionCall"}))
        return ".zq.";
    if (isOneOf(type, {"RecalculateStyles", "CompositeLayers", "Paint", "DelayedPaint", "DecodeImage", "Layout",
                       "ResizeImage"}))
        return ".rend.";
    if (isOneOf(type, {"ResourceReceiveResponse", "ResourceReceivedData", "ResourceFinish",
                       "ResourceSendRequest"}))
        return ".network.";
    if (isOneOf(type, {"name", "displayname"}))
        return ".qvx.";
    return ".player.";
}

}

// Writes the records collected during one message, then drops them; without a run they are only
// dropped. The start of the first record ever written becomes the zero point for all later ones,
// and has to be set before writeRecord converts any time.
void MyContext::endTimelineEvent()
{
    if (database_) {
        for (const auto& record : records_) {
            if (!timeBaseSet_) {
                timeBase_ = record->startTime;
                timeBaseSet_ = true;
            }
            writeRecord(*record);
            // Called for the top-level records only; writeRecord descends into children without
            // reading their heap sizes.
            writeHeapSize(*record);
        }
    }
    records_.clear();
}

uint32_t MyContext::timelineMetricName(const TimelineRecord& record)
{
    const std::string_view type = text(record.type);
    // Frame types are handled before the cache lookup, and all share the run's frame marker,
    // whatever their own name.
    if (isFrameType(type)) {
        realFramesSeen_ = true;
        return database_->frameMarkerId;
    }
    // The name depends on the data type as well, so caching it by record type would give every
    // event the first one's name. A "click" yields ".zq.event.click".
    if (type == "EventDispatch") {
        std::string name = ".zq.event.";
        name += text(record.dataType);
        return intern(name);
    }
    const auto known = metricNames_.find(record.type);
    if (known != metricNames_.end())
        return known->second;
    uint32_t name;
    if (type == "GCEvent") {
        name = intern(".gc");
    } else {
        // "Paint" becomes ".rend.Paint", and a type in none of the lists, such as "TimerFire",
        // becomes ".player.TimerFire". The type "name" becomes ".qvx.name", which writeRecord
        // recognises by its id.
        std::string prefixed(metricPrefix(type));
        prefixed += type;
        name = intern(prefixed);
    }
    metricNames_.emplace(record.type, name);
    return name;
}

// A record with an end time becomes a span, and its children are written by recursion between
// opening and closing, so they nest inside it. One without an end time becomes a single value or
// marker at its start, and its children are reported but not written.
void MyContext::writeRecord(const TimelineRecord& record)
{
    MetricForest& forest = database_->forest;
    const uint32_t name = timelineMetricName(record);
    const uint64_t start = timelineTime(record.startTime, timeBase_, forest.lastTime);
    if (record.endTime != TimelineRecord::absentTime) {
        forest.openSpan(start, name, false);
        database_->addSegmentStartTime(name, start);
        for (const auto& child : record.children)
            writeRecord(*child);
        // The last time is read again here, because writing the children works on the same forest.
        forest.closeSpan(timelineTime(record.endTime, timeBase_, forest.lastTime));
    } else {
        if (!record.children.empty())
            std::cout << text(record.type) << ": children.size() != 0 for RDP value metric" << std::endl;
        // These two types carry their text in dataData; it is stored as a string value and also
        // kept as the run's current name or display name.
        if (name == movieNameId_) {
            database_->movieNameId = record.dataData;
            forest.addStringValue(name, record.dataData, start);
        } else if (name == movieDisplayNameId_) {
            database_->movieDisplayNameId = record.dataData;
            forest.addStringValue(name, record.dataData, start);
        } else {
            forest.addMarker(name, start);
        }
        database_->addSegmentStartTime(name, start);
    }
    // Reached after the record is written, and for nested records too, so each frame record
    // restarts the sampler while sampling is on.
    if (samplingEnabled_ && isFrameType(text(record.type)))
        restartSampler();
}

void MyContext::writeHeapSize(const TimelineRecord& record)
{
    if (record.usedHeapSize == TimelineRecord::absentInt)
        return;
    // Only a change in whole kilobytes is written: 2500000 and 2500500 bytes both give 2441, so
    // the second adds nothing. Total and used memory receive the same figure.
    const int32_t kb = record.usedHeapSize / 1024;
    if (kb == lastHeapSizeKb_)
        return;
    lastHeapSizeKb_ = kb;
    MetricForest& forest = database_->forest;
    const uint64_t time = timelineTime(record.startTime, timeBase_, forest.lastTime);
    forest.addIntValue(keys_.memTotal, kb, time);
    forest.addIntValue(keys_.memUsed, kb, time);
}

// Marks a frame at the run's last time with the same marker as a real one, but leaves
// realFramesSeen_ alone, so hasRealFrames still reports only frames the browser sent.
void MyContext::closeSyntheticFrame()
{
    if (!database_)
        return;
    const uint64_t time = database_->forest.lastTime;
    database_->forest.addMarker(database_->frameMarkerId, time);
    database_->addSegmentStartTime(database_->frameMarkerId, time);
    if (samplingEnabled_)
        restartSampler();
}

// Stop goes before start, so that the running profile ends and a new one begins. Both ids lie
// below 5000, so an error answering them does not change the choice of profile request.
void MyContext::restartSampler()
{
    send("{\"method\":\"Profiler.stop\",\"id\":29}");
    send("{\"method\":\"Profiler.start\",\"id\":30}");
}

}
