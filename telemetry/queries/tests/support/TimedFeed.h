// Feeding a run's builder at absolute stream times: frames, spans, values and samples.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry::testing {

// Each metric moves the stream clock to its time (a span to its end); values land at the clock.
class TimedFeed {
public:
    TimedFeed(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) : builder_(builder), database_(database) {}

    uint32_t id(std::string_view text) { return internString(database_.strings, text); }
    uint64_t clock() const { return builder_.getStreamTime(); }

    // A frame entry flushes what came before it.
    void enter(uint64_t time) { builder_.addTime(id(".enter"), time - clock()); }
    // A frame entry and the frame marker at the new frame's start.
    void startFrame(uint64_t time)
    {
        enter(time);
        builder_.addTime(id(".qvx.frame"), 0);
    }
    void mark(std::string_view name, uint64_t time) { builder_.addTime(id(name), time - clock()); }
    void span(std::string_view name, uint64_t start, uint64_t end)
    {
        builder_.addSpan(id(name), end - start, end - clock());
    }
    void spanValue(std::string_view name, uint64_t start, uint64_t end, int32_t value)
    {
        builder_.addSpanIntValue(id(name), end - start, end - clock(), value);
    }
    void present() { builder_.addSpan(id(".rend.pordash.present"), 0, 0); }

    // Values at the current clock; a frame marker as a value.
    void frame(int32_t number) { value(".qvx.frame", number); }
    void value(std::string_view name, int32_t v) { builder_.addIntValue(id(name), v); }
    void real(std::string_view name, double v) { builder_.addDoubleValue(id(name), v); }
    void text(std::string_view name, std::string_view v) { builder_.addStringValue(id(name), id(v)); }

    // Method names take the ids 1, 2, 3 ... in order; a stack lists method ids innermost first.
    void methodNames(const std::string& zeroSeparated)
    {
        builder_.addStringList(id(".sampler.methodNameMap"), zeroSeparated.data(), uint32_t(zeroSeparated.size()));
    }
    void sample(uint64_t time, std::vector<uint32_t> innermostFirst)
    {
        SampleData sample;
        sample.time = time;
        sample.tickCount = 1;
        sample.callStack = innermostFirst.data();
        sample.callStackLength = uint32_t(innermostFirst.size());
        builder_.addSamplerSample(id(".sampler.sample"), sample);
    }

    void finish() { builder_.flushPending(); }

private:
    TelemetryDataBaseBuilder& builder_;
    TelemetryDataBase& database_;
};

// A database of its own with its builder.
struct OwnedRun {
    TelemetryDataBase db{1};
    TelemetryDataBaseBuilder builder{db, false};
};

}
