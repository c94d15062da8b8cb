// The record types kept in a run's database stores.
#pragma once

#include <cstdint>
#include <vector>

namespace telemetry {

// Start times of the segments named by one marker; the frame list is that of ".qvx.frame".
struct SegmentList {
    uint32_t markerNameId;
    std::vector<uint64_t> startTimes{0};
    bool hasMarks = false;
};

// A metric open at a sample's time and its call depth.
struct CustomMetric {
    uint32_t nameId;
    uint32_t callDepth;
};

struct Sample {
    uint64_t time;
    uint32_t stackIndex;   // into `stacks`
    uint32_t contextNode;  // forest node, 0 until the builder's flush sets it
    std::vector<CustomMetric>* customMetrics;  // owned by the database; null when none
};
static_assert(sizeof(Sample) == 24, "samples are 24 bytes");

struct MedianInterval {
    uint64_t time;
    uint32_t interval;  // microseconds
};
static_assert(sizeof(MedianInterval) == 16, "median-interval records are 16 bytes");

struct IntervalStat {
    uint64_t time;
    uint32_t averageInterval;
    uint32_t maximumInterval;
};
static_assert(sizeof(IntervalStat) == 16, "interval statistics are 16 bytes");

struct AllocationRecord {
    uint64_t time;
    uint32_t stackId;
    uint32_t contextNode;  // innermost open span when the stack id is 0, set by the builder's flush
    uint64_t reserved;     // 0 when recorded
    int32_t size;
    uint32_t typeNameId;
    uint64_t deallocationTime;  // 0 while the object lives
};
static_assert(sizeof(AllocationRecord) == 40, "allocation records are 40 bytes");

// Interned texts of one recorded 3D command; 0 until printed.
struct CommandTexts {
    uint32_t shortTextId;
    uint32_t detailedTextId;
};

// Interned translation of one function name; 0 = not yet translated (for the parent: none).
struct FriendlyNameEntry {
    uint32_t displayNameId;
    uint32_t packageNameId;
    uint32_t parentPackageNameId;
};
static_assert(sizeof(FriendlyNameEntry) == 12, "friendly-name entries are 12 bytes");

// A runtime status value as the scripts read it.
struct StatusValue {
    enum Type : int32_t { nil = 0, integer = 1, boolean = 2 };
    Type type = nil;
    int64_t value = 0;
};

struct RunKind {
    bool isBrowserRun = false;
    bool isTraceRun = false;
};

}
