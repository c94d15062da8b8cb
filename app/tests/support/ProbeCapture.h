// Probes of the program over a written capture of category frames, beside telemetry-script's reading of the same.
#pragma once

#include "app/tests/support/ProbeRun.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"
#include "tools/tests/support/DumpProgram.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app::testing {

// A frame's spans one after another from 0.5 ms after its start, 0.1 ms apart.
class SpanRow {
public:
    SpanRow(telemetry::testing::TimedStream& stream, uint64_t frameStart) : stream_(stream), at_(frameStart + 500) {}

    void add(const char* name, uint64_t length)
    {
        stream_.span(name, at_, at_ + length);
        at_ += length + 100;
    }

private:
    telemetry::testing::TimedStream& stream_;
    uint64_t at_;
};

// What a frame holds after its rendering and network spans; returns the frame's length in microseconds.
using FrameRest = std::function<uint64_t(int frame, SpanRow& row, telemetry::testing::TimedStream& stream)>;

// `frames` frames of a movie requesting `frameInterval` microseconds a frame (".qvx.rate", as runtimes record it),
// frame k opening its row of spans with rendering of 4 to 6 ms and network time of 2 to 4 ms by k, then `rest`; the
// capture ends with a frame start and the enter mark.
inline std::vector<uint8_t> categoryFrames(int frames, int32_t frameInterval, const FrameRest& rest)
{
    telemetry::testing::TimedStream s;
    uint64_t start = 0;
    for (int k = 0; k < frames; ++k) {
        s.startFrame(start);
        if (k == 0)
            s.value(".qvx.rate").integer(frameInterval);
        SpanRow row(s, start);
        row.add(".rend.draw", 4000 + uint64_t(k % 3) * 1000);
        row.add(".network.poll", 2000 + uint64_t(k % 5) * 500);
        start += rest(k, row, s);
    }
    s.startFrame(start);
    s.mark(".enter", start + 1000);
    return s.take();
}

// telemetry-script's output of an expectation script over the capture.
inline telemetry::testing::DumpOutcome runExpectation(const std::filesystem::path& capture, const std::string& script)
{
    return telemetry::testing::runProgram(TELEMETRY_SCRIPT, {"--app", capture.string(), script});
}

// The probe script `script` of the test root over the capture.
inline telemetry::testing::DumpOutcome runProbe(const std::string& script, const std::filesystem::path& capture)
{
    return runProbeScript(std::string(TEST_ROOT) + "/" + script, capture.string());
}

}
