// Generated telemetry streams: a version object, then frames of time, span and value metrics.
#pragma once

#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry::testing {

struct GeneratedStream {
    std::vector<std::uint8_t> bytes;
    std::size_t completeLength;  // the bytes up to the end of the last complete object
};

// The version object every generated stream begins with: a runtime's opening, once whole its run is announced.
inline std::vector<std::uint8_t> versionObject(const std::string& version = "3,2")
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string(version);
    return encoder.take();
}

// `frames` frames and a sample after the last frame entry; `tag` makes the stream of one
// connection differ from another's. With `partialTail` the stream ends inside one more object.
inline GeneratedStream makeTelemetryStream(int frames, int tag, bool partialTail = true)
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    for (int frame = 0; frame < frames; ++frame) {
        encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
        encoder.object(".time", {"name", "delta"}).string(".qvx.frame").integer(16000);
        encoder.object(".span", {"name", "span", "delta"}).string("work." + std::to_string(frame % 7)).integer(500).integer(600);
        encoder.object(".value", {"name", "value"}).string("connection").integer(tag);
    }
    encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
    sampleOfMainAndTick(encoder, 16000 * frames);
    GeneratedStream stream{encoder.take(), 0};
    stream.completeLength = stream.bytes.size();
    if (partialTail) {
        NoltStreamEncoder tail;
        tail.object(".span", {"name", "span", "delta"}).string("cut.short").integer(1);
        const std::vector<std::uint8_t>& cut = tail.bytes();
        stream.bytes.insert(stream.bytes.end(), cut.begin(), cut.end() - 1);
    }
    return stream;
}

}
