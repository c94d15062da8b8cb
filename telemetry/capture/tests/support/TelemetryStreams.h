// Generated telemetry streams: a version object, then frames of time, span and value metrics.
#pragma once

#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <algorithm>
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

// A runtime's frames as it sends them: each an entry, a frame marker and a span of work.
inline void encodeRuntimeFrames(NoltStreamEncoder& encoder, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
        encoder.object(".time", {"name", "delta"}).string(".qvx.frame").integer(16000);
        encoder.object(".span", {"name", "span", "delta"}).string("work." + std::to_string(frame % 7)).integer(500).integer(600);
    }
}

// A runtime's version object, and what it sends after it (with the same references): `frames` frames.
struct VersionAndFrames {
    std::vector<std::uint8_t> version;
    std::vector<std::uint8_t> frames;
};

inline VersionAndFrames versionAndFrames(int frames)
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    VersionAndFrames stream{encoder.take(), {}};
    encodeRuntimeFrames(encoder, frames);
    stream.frames = encoder.take();
    return stream;
}

// What a peer may send after its version object before it stalls, as bytes of the frames that follow it.
struct TrailingBytes {
    const char* what;
    std::size_t count;
    bool wholeFrame;  // they hold a whole frame
};

inline std::vector<TrailingBytes> trailingByteCases()
{
    const std::size_t frame = versionAndFrames(1).frames.size();
    return {{"nothing", 0, false},
            {"one byte", 1, false},
            {"half a frame", frame / 2, false},
            {"a whole frame", frame, true},
            {"a frame and a part", frame + frame / 2, true}};
}

// The version object and the first `count` bytes after it.
inline std::vector<std::uint8_t> versionAndTrailingBytes(std::size_t count)
{
    VersionAndFrames stream = versionAndFrames(2);
    stream.version.insert(stream.version.end(), stream.frames.begin(),
                          stream.frames.begin() + static_cast<std::ptrdiff_t>(std::min(count, stream.frames.size())));
    return stream.version;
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
