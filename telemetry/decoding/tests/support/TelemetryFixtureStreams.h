// TelemetryFixtureStreams.h: small telemetry streams of every metric, sample and memory object, for golden dumps.
#pragma once

#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry::testing {

inline NoltStreamEncoder& timeMetric(NoltStreamEncoder& enc, const std::string& name, int32_t delta)
{
    return enc.object(".time", {"name", "delta"}).string(name).integer(delta);
}

inline NoltStreamEncoder& valueHead(NoltStreamEncoder& enc, const std::string& name)
{
    return enc.object(".value", {"name", "value"}).string(name);
}

inline NoltStreamEncoder& spanValueHead(NoltStreamEncoder& enc, const std::string& name, int32_t delta, int32_t span)
{
    return enc.object(".spanValue", {"name", "delta", "span", "value"}).string(name).integer(delta).integer(span);
}

// The method names "main" and "tick", ids 1 and 2.
inline NoltStreamEncoder& methodNames(NoltStreamEncoder& enc)
{
    return valueHead(enc, ".sampler.methodNameMap").byteArray({'m', 'a', 'i', 'n', 0, 't', 'i', 'c', 'k', 0});
}

// The method names "main" and "tick", then one sample of the stack main > tick at `time`.
inline NoltStreamEncoder& sampleOfMainAndTick(NoltStreamEncoder& enc, int32_t time)
{
    methodNames(enc);
    return valueHead(enc, ".sampler.sample").object("Sampler_sample", {"time", "numticks", "callstack"})
        .integer(time).integer(1).uintVector({2, 1});
}

// A 3D program upload as a runtime sends it: one value holding both programs' bytes.
inline NoltStreamEncoder& programUpload(NoltStreamEncoder& enc, size_t vertexBytes, size_t fragmentBytes)
{
    return valueHead(enc, ".3d.call")
        .object("Program3D_upload", {"programId", "vertexProgram", "fragmentProgram"})
        .integer(1)
        .byteArray(std::vector<uint8_t>(vertexBytes, 0x5a))
        .byteArray(std::vector<uint8_t>(fragmentBytes, 0xa5));
}

// A runtime loading its shaders: 20 frames, a 3D program upload of a 40,000- and a 10,000-byte program, 200 frames;
// every object complete. Written in pieces of 4 KiB, the upload runs short in both programs.
inline std::vector<uint8_t> programUploadStream()
{
    NoltStreamEncoder enc;
    enc.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    const auto frames = [&enc](int count) {
        for (int frame = 0; frame < count; ++frame) {
            timeMetric(enc, ".enter", 100);
            timeMetric(enc, ".qvx.frame", 16000);
        }
    };
    frames(20);
    programUpload(enc, 40000, 10000);
    frames(200);
    return enc.take();
}

// Two frames of spans, span values and values of every kind, rectangles, regions and the objects
// that change nothing; the last ".enter" flushes the second frame.
inline std::vector<uint8_t> metricsStream()
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    timeMetric(enc, ".enter", 0);
    timeMetric(enc, ".qvx.frame", 100);
    enc.object(".span", {"name", "delta", "span"}).string("render.inner").number(350.75).number(100.0);
    enc.object(".span", {"name", "delta", "span"}).string("render").integer(50).integer(300);
    spanValueHead(enc, "load", 80, 50).integer(7);
    spanValueHead(enc, "ok", 10, 5).boolean(true);
    spanValueHead(enc, "ratio", 10, 5).number(2.5);
    spanValueHead(enc, "file", 10, 5).string("a.txt");
    spanValueHead(enc, "dirty", 10, 5).object(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"})
        .integer(-5).integer(640).number(0.9).integer(480).string("stage").string("Main").boolean(true);
    spanValueHead(enc, "sampled", 10, 5).object("Sampler_sample", {"time"}).integer(1);
    enc.object(".spanValue", {"name", "delta", "span"}).string("plain").integer(10).integer(5);
    valueHead(enc, "count").integer(-5);
    valueHead(enc, "flag").boolean(false);
    valueHead(enc, "avg").number(0.25);
    valueHead(enc, "title").string("hello \"world\"");
    enc.object(".value", {"name"}).string("missing");
    valueHead(enc, "nothing").null();
    valueHead(enc, "when").marker(NoltMarker::date);
    valueHead(enc, "mystery").object("Mystery", {"a"}).integer(1);
    valueHead(enc, "ids").uintVector({1, 2, 3});
    valueHead(enc, "weights").doubleVector({0.5, 1.5});
    valueHead(enc, "blob").byteArray({'a', 0, 'b'});
    valueHead(enc, "area").object(".rect", {"xmin", "xmax", "ymin", "ymax"}).integer(1).integer(2).integer(3).integer(4);
    valueHead(enc, ".player.bitmapdata").object(".bitmapDataRegion", {"xmin", "id"}).integer(9).number(4294967297.0);
    enc.object(".response", {"id", "value"}).integer(3).string("ignored");
    enc.object(".error", {"text"}).string("ignored too");
    enc.object(".rect", {"xmin"}).integer(100);
    timeMetric(enc, ".qvx.frame", 1000);
    timeMetric(enc, ".enter", 0);
    enc.object(".span", {"name", "delta", "span"}).string("render").integer(500).integer(200);
    valueHead(enc, "count").integer(6);
    timeMetric(enc, ".enter", 10);
    return enc.take();
}

// Samples as records, as arrays and as hexadecimal text with their method names, and allocation,
// update and deallocation records.
inline std::vector<uint8_t> samplerAndMemoryStream()
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    valueHead(enc, ".sampler.methodNameMap").byteArray({'m', 'a', 'i', 'n', 0, 't', 'i', 'c', 'k', 0, 'd', 'r', 'a', 'w', 0});
    timeMetric(enc, ".enter", 0);
    valueHead(enc, ".sampler.medianInterval").integer(1000);
    valueHead(enc, ".memory.stackIdMap").uintVector({2, 1, 2});
    enc.object(".span", {"name", "delta", "span"}).string("work").integer(5000).integer(4500);
    valueHead(enc, ".sampler.sample").object("Sampler_sample", {"time", "numticks", "ticktimes", "callstack"})
        .integer(5000).integer(3).doubleVector({4000, 4500, 5000}).uintVector({1, 2});
    valueHead(enc, ".sampler.sample").object("Sampler_sample", {"time", "numticks", "ticktimes", "callstack"})
        .number(7000).number(2.9).null().uintVector({1, 3});
    valueHead(enc, ".sampler.nextSampleTicks").integer(2);
    valueHead(enc, ".sampler.nextSampleTime").integer(9000);
    valueHead(enc, ".sampler.sample").uintVector({3, 2});
    enc.object("Sampler_sample", {"time", "numticks", "callstack"}).integer(9500).integer(1).uintVector({2});
    valueHead(enc, ".memory.newObject").object(".memory.objectAllocation", {"time", "id", "size", "stackid", "type"})
        .integer(5100).integer(7).integer(64).integer(1).string("Sprite");
    valueHead(enc, ".memory.newObject").object(".memory.objectAllocation", {"time", "id", "size", "stackid", "type"})
        .integer(5200).number(4294967296.0).number(32.0).integer(0).string("Shape");
    valueHead(enc, ".memory.updateObject").object(".memory.reallocation", {"time", "id", "size", "stackid"})
        .integer(5300).integer(7).integer(128).integer(1);
    valueHead(enc, ".memory.deleteObject").object(".memory.deallocation", {"time", "id"}).integer(5400).number(4294967296.0);
    valueHead(enc, ".memory.deleteObject").object(".memory.deallocation", {"time", "id"}).integer(5500).number(7.0);
    valueHead(enc, ".memory.newObject").object(".memory.allocation", {"time", "id", "size"}).integer(5600).integer(8).integer(4);
    enc.object(".memory.deallocation", {"time", "id"}).integer(5700).integer(7);
    timeMetric(enc, ".enter", 6000);
    timeMetric(enc, ".enter", 10);
    return enc.take();
}

}
