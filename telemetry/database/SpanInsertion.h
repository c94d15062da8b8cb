// Inserting spans, markers and values into a forest in time order, and the rules for earlier times.
#pragma once

#include "telemetry/database/GenericMetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <iostream>

namespace telemetry {

template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::openSpan(uint64_t time, uint32_t name, bool hasValue)
{
    if (openSpans.size() >= maxSpanDepth)
        throw UnparsableTelemetryData("spans nested deeper than " + std::to_string(maxSpanDepth) + " levels");
    checkNameId(name);
    lastTime = time;
    uint32_t index;
    if (openSpans.empty()) {
        index = allocateNode(name, hasValue ? MetricKind::SpanWithValue : MetricKind::Span, time);
        topLevel.push_back(index);
    } else {
        const uint32_t parent = openSpans.back();
        index = addChild(parent, node(parent), name, time, hasValue);
    }
    openSpans.push_back(index);
    return index;
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::closeSpan(uint64_t time)
{
    if (time < lastTime) {
        if (!outOfOrderTimesOK)
            throw UnparsableTelemetryData("a span ends at " + std::to_string(time) + " before the latest time "
                                          + std::to_string(lastTime));
        reportOverlap(lastTime, 1);
        time = lastTime;
    }
    lastTime = time;
    if (openSpans.empty())
        throw UnparsableTelemetryData("a span ends at " + std::to_string(time) + " while no span is open");
    const uint32_t index = openSpans.back();
    Node& span = node(index);
    valueWord(span) = encodeDuration(time - getNodeStartTime(index, span));
    openSpans.pop_back();
}

template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::addChild(uint32_t parentIndex, Node& parent, uint32_t name,
                                                       uint64_t time, bool hasValue)
{
    const uint32_t index = allocateNode(name, hasValue ? MetricKind::SpanWithValue : MetricKind::Span, time);
    appendChild(parentIndex, parent, index, node(index));
    return index;
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::advanceTime(uint64_t& time, uint32_t name)
{
    if (time < lastTime) {
        if (!outOfOrderTimesOK)
            throw UnparsableTelemetryData("metric '" + std::string(nameText(name)) + "' at "
                                          + std::to_string(time) + " comes before the latest time "
                                          + std::to_string(lastTime));
        reportOverlap(lastTime, name);
        time = lastTime;
    }
    lastTime = time;
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::reportOverlap(uint64_t time, uint32_t name) const
{
    std::cout << "Had an illegal span overlap while outOfOrderTimesOK == true. " << nameText(name) << " at "
              << time << '\n';
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::placeUnderOpenSpan(uint32_t index, Node& placed)
{
    if (openSpans.empty()) {
        topLevel.push_back(index);
        return;
    }
    const uint32_t parent = openSpans.back();
    appendChild(parent, node(parent), index, placed);
}

// Every check runs before anything is allocated, so a refused point leaves the forest unchanged.
template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::beginPoint(uint32_t name, MetricKind kind, uint64_t time)
{
    checkNameId(name);
    advanceTime(time, name);
    return allocateNode(name, kind, time);
}

template <typename Node, unsigned PageBits>
template <typename Value>
void GenericMetricForest<Node, PageBits>::addValue(uint32_t name, MetricKind kind, Value value, uint64_t time)
{
    const uint32_t index = beginPoint(name, kind, time);
    Node& added = node(index);
    getValueSlot(index, added)->write(value);
    placeUnderOpenSpan(index, added);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addMarker(uint32_t name, uint64_t time)
{
    const uint32_t index = beginPoint(name, MetricKind::Marker, time);
    placeUnderOpenSpan(index, node(index));
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addIntValue(uint32_t name, int32_t value, uint64_t time)
{
    addValue(name, MetricKind::Integer, value, time);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addBoolValue(uint32_t name, bool value, uint64_t time)
{
    addValue(name, MetricKind::Boolean, uint8_t(value ? 1 : 0), time);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addDoubleValue(uint32_t name, double value, uint64_t time)
{
    addValue(name, MetricKind::Double, value, time);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addStringValue(uint32_t name, uint32_t stringId, uint64_t time)
{
    addValue(name, MetricKind::String, stringId, time);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addRectangleValue(uint32_t name, uint32_t rectangleIndex, uint64_t time)
{
    addValue(name, MetricKind::Rectangle, rectangleIndex, time);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::addUintArrayValue(uint32_t name, uint32_t arrayIndex, uint64_t time)
{
    addValue(name, MetricKind::UintArray, arrayIndex, time);
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::abandonOpenSpans()
{
    const std::vector<uint64_t>* frames = database->getFrameStartTimes();
    const int32_t frame = frames ? int32_t(frames->size()) - 1 : -1;
    for (; !openSpans.empty(); openSpans.pop_back())
        incompleteFrames.insert(frame);
}

}
