// Insertion's out-of-line parts: a child span, the report of an overlap, the spans a stream leaves open.
#pragma once

#include "telemetry/database/GenericMetricForest.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <iostream>

namespace telemetry {

template <typename Node, unsigned PageBits>
uint32_t GenericMetricForest<Node, PageBits>::addChild(uint32_t parentIndex, Node& parent, uint32_t name,
                                                       uint64_t time, bool hasValue)
{
    // With inNodeOrder set, a child may go only under the innermost open span, so any other
    // parent, or no open span at all, is handed to rejectChildOutOfOrder before a node is
    // appended.
    if (inNodeOrder && (openSpans.empty() || parentIndex != openSpans.back()))
        rejectChildOutOfOrder(parentIndex);
    uint32_t index;
    // appendNode passes the new node's index back through its last argument, so linkChild must
    // come after it.
    Node& added = appendNode(name, hasValue ? MetricKind::SpanWithValue : MetricKind::Span, time, index);
    linkChild(parentIndex, parent, index, added);
    return index;
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::reportOverlap(uint64_t time, uint32_t name) const
{
    std::cout << "Had an illegal span overlap while outOfOrderTimesOK == true. " << nameText(name) << " at "
              << time << '\n';
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::abandonOpenSpans()
{
    const std::vector<uint64_t>* frames = database->getFrameStartTimes();
    // Index of the last started frame: three start times give 2, an empty or absent list gives -1.
    const int32_t frame = frames ? int32_t(frames->size()) - 1 : -1;
    // Ends only when openSpans is empty, so endInnermostSpan must take the last entry off.
    while (!openSpans.empty()) {
        incompleteFrames.insert(frame);
        endInnermostSpan(openSpans.back());
    }
}

}
