// Generated telemetry files: the version object, the header marker, then frames of metrics.
#pragma once

#include "telemetry/capture/tests/support/TelemetryStreams.h"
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
    // Before the frames: a value of two 40,000-byte arrays that starts 1,000 bytes before 64 KiB into the file, then
    // values that refer to their own byte array and vector (see longValueWithReferences).
    bool longValueWithReferences = false;
    // The stream made this many bytes long by a value of filler bytes at its end (see padTo); 0: as its frames make it.
    std::size_t length = 0;

    // The ".tlm.meta" header of a file that has no metadata yet.
    static KvlOptions emptyMetaHeader()
    {
        KvlOptions options;
        options.dateHeader = false;
        options.headerValue = 0;
        return options;
    }
};

// A reader fed the file in pieces of 64 KiB runs short in both arrays of the long value, and reads it again only once
// the file ends, with the values that follow it: a filler value up to 1,000 bytes before 64 KiB, the long value, then
// {x: [1, 2, 3], y: reference to x} with a byte array and with a vector (numbered the value 0, the object 1, x 2).
inline void longValueWithReferences(NoltStreamEncoder& encoder)
{
    constexpr std::size_t longValueStart = 65536 - 1000;
    constexpr std::size_t arrayHeader = 4;  // the marker and a 3-byte length
    valueHead(encoder, "fixture.filler");
    encoder.byteArray(Bytes(longValueStart - encoder.size() - arrayHeader, 0x5a));
    valueHead(encoder, "fixture.long").object("pair", {"x", "y"}).byteArray(Bytes(40000, 1)).byteArray(Bytes(40000, 2));
    valueHead(encoder, "fixture.bytes").object("pair", {"x", "y"}).byteArray({1, 2, 3});
    encoder.marker(NoltMarker::byteArray).u29(2 << 1);
    valueHead(encoder, "fixture.ids").object("pair", {"x", "y"}).uintVector({1, 2, 3});
    encoder.marker(NoltMarker::uintVector).u29(2 << 1);
}

// The bytes the length field of a byte array of `count` bytes takes.
inline std::size_t byteArrayFieldSize(std::size_t count)
{
    const std::size_t field = count << 1 | 1;
    return field < 0x80 ? 1 : field < 0x4000 ? 2 : field < 0x200000 ? 3 : 4;
}

// A value whose byte array ends the stream after `length` bytes, which leave room for the value's head; a length
// just past the most a shorter length field holds comes out a few bytes short.
inline void padTo(NoltStreamEncoder& encoder, std::size_t length)
{
    valueHead(encoder, "fixture.padding");
    const std::size_t rest = length - encoder.size() - 1;  // less the byte array's marker
    std::size_t field = 1;
    while (field < 4 && byteArrayFieldSize(rest - field) != field)
        ++field;
    encoder.byteArray(Bytes(rest - field, 0x70));
}

// Frames of ".enter", ".qvx.frame", spans and a value, and a sample after the last frame entry, then the padding
// that makes it `length` bytes long; every object complete.
inline Bytes makeKvl(const KvlOptions& options = {})
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string(options.version);
    encoder.object(".value", {"name", "value"})
        .string(options.dateHeader ? ".tlm.date" : ".tlm.meta")
        .number(options.headerValue);
    if (options.longValueWithReferences)
        longValueWithReferences(encoder);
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
    if (options.length != 0)
        padTo(encoder, options.length);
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
