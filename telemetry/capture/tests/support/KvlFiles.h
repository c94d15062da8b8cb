// Generated telemetry files: the version object, the header marker, then frames of metrics.
#pragma once

#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace telemetry::testing {

using Bytes = std::vector<std::uint8_t>;

struct KvlOptions {
    int frames = 5;
    bool dateHeader = true;      // ".tlm.date" as the runtime writes it, else ".tlm.meta"
    double headerValue = 1.5e12;  // the date, or the metadata offset
    std::string version = "3,2";
    std::size_t spansPerFrame = 3;

    // The ".tlm.meta" header of a file that has no metadata yet.
    static KvlOptions emptyMetaHeader()
    {
        KvlOptions options;
        options.dateHeader = false;
        options.headerValue = 0;
        return options;
    }
};

inline Bytes versionObject(const std::string& version = "3,2")
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string(version);
    return encoder.take();
}

// Frames of ".enter", ".qvx.frame", spans and a value, and a sample after the last frame entry;
// every object complete.
inline Bytes makeKvl(const KvlOptions& options = {})
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string(options.version);
    encoder.object(".value", {"name", "value"})
        .string(options.dateHeader ? ".tlm.date" : ".tlm.meta")
        .number(options.headerValue);
    for (int frame = 0; frame < options.frames; ++frame) {
        encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
        encoder.object(".value", {"name", "value"}).string(".qvx.frame").integer(frame + 1);
        for (std::size_t span = 0; span < options.spansPerFrame; ++span)
            encoder.object(".span", {"name", "span", "delta"})
                .string("work." + std::to_string(span % 7))
                .integer(400)
                .integer(500);
        encoder.object(".value", {"name", "value"}).string("frame.number").integer(frame);
    }
    encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
    sampleOfMainAndTick(encoder, 100 * options.frames);
    return encoder.take();
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes bigEndianDouble(double value)
{
    NoltStreamEncoder encoder;
    encoder.bigEndianDouble(value);
    return encoder.take();
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}
