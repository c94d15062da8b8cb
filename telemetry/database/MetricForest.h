// The forest of one run: spans, markers and values in time order, with the run's rules for span starts.
#pragma once

#include "telemetry/database/GenericMetricForest.h"
#include "telemetry/database/MetricNode.h"

namespace telemetry {

extern template class GenericMetricForest<Metric, 16>;

class MetricForest : public GenericMetricForest<Metric, 16> {
public:
    // Made with its database, before the database's names: it interns ".enter" itself.
    explicit MetricForest(TelemetryDataBase& owner);

    uint32_t openSpan(uint64_t time, uint32_t name, bool hasValue) override
    {
        if (time < lastTime)
            time = startBeforeLatestTime(time, name);
        return GenericMetricForest::openSpan(time, name, hasValue);
    }

    // The same as openSpan(start, name, false) then closeSpan(end), for a span that encloses nothing.
    void addClosedSpan(uint64_t start, uint64_t end, uint32_t name)
    {
        if (start < lastTime || end < start || openSpans.size() >= maxSpanDepth)
            return openAndCloseSpan(start, end, name);
        uint32_t index;
        Metric& added = appendNode(name, MetricKind::Span, start, index);
        valueWord(added) = encodeDuration(end - start);
        placeUnderOpenSpan(index, added);
        lastTime = end;
    }

private:
    uint64_t startBeforeLatestTime(uint64_t time, uint32_t name);
    // A span that starts before the latest time, ends before it starts or nests too deep: opened and closed with
    // every check. Out of line, so that the builder's flush, which inlines addClosedSpan, stays small.
    [[gnu::noinline]] void openAndCloseSpan(uint64_t start, uint64_t end, uint32_t name)
    {
        openSpan(start, name, false);
        closeSpan(end);
    }
};

}
