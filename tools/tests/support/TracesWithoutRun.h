// Trace files that yield no run, and one whose JSON breaks off after its spans, as the drivers' tests feed them.
#pragma once

#include <string>
#include <vector>

namespace tools::testing {

struct TraceText {
    const char* what;
    std::string text;
    bool yieldsRun;  // the cut trace: its spans make a run, its end is told as not loaded
};

inline std::vector<TraceText> tracesWithoutRunAndOneCut()
{
    const std::string spans = R"({"pid":1,"tid":1,"ts":1,"ph":"B","name":"Kept"},{"pid":1,"tid":1,"ts":20000,"ph":"E"})";
    return {
        {"not JSON", "this is no trace", false},
        {"empty", "", false},
        {"no events", R"({"traceEvents": []})", false},
        {"JSON broken after one event", R"({"traceEvents":[{"pid":1,"tid":1,"ts":5,"ph":"X","name":"One"}, ]})", false},
        {"cut after spans", R"({"traceEvents":[)" + spans + R"(,{"pid":1,"tid":1,"ts":)", true},
    };
}

}
