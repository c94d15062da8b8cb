// TelemetryStreamDecoderTest.cpp: streams decoded into a run's database whole, in any pieces, and malformed.
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/tests/support/DecodedRun.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

namespace telemetry {
namespace {

using testing::DecodedRun;
using testing::NoltStreamEncoder;
using ::testing::HasSubstr;

// Opens in binary mode so that the golden text is compared byte for byte. If the file can't be
// opened, the expectation records a failure and the function returns an empty string, so the
// calling test goes on.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(PROFILER_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes by direct calls to the decoder, one per piece; without cuts the whole stream goes in as
// a single piece. The length check doesn't stop the test, so a short decode still yields a dump to
// compare.
std::string dumpOf(const std::vector<uint8_t>& stream, const std::vector<size_t>& cuts = {})
{
    DecodedRun run;
    run.feed(stream, cuts);
    EXPECT_EQ(run.consumed, stream.size());
    return run.dump();
}

// Decodes through decodeTelemetryStream() instead of direct feed() calls, with the plan deciding
// the piece sizes. The two lengths differ when a stream ends inside a value, so both are checked
// here: everything was read and everything was decoded.
std::string dumpThroughQueue(const std::vector<uint8_t>& stream, PiecePlan plan)
{
    DecodedRun run;
    std::istringstream in(std::string(stream.begin(), stream.end()));
    const DecodedLength length = decodeTelemetryStream(in, run.decoder, std::move(plan));
    EXPECT_EQ(length.read, stream.size());
    EXPECT_EQ(length.consumed, stream.size());
    return run.dump();
}

// Pairs a stream built in code with the name of the file, under PROFILER_FIXTURES, that holds its
// expected dump.
struct Fixture {
    const char* golden;
    std::vector<uint8_t> stream;
};

std::vector<Fixture> fixtures()
{
    return {{"metrics_dump.txt", testing::metricsStream()}, {"sampler_memory_dump.txt", testing::samplerAndMemoryStream()}};
}

TEST(TelemetryStreamDecoder, FixtureStreamsGiveTheirGoldenDumps)
{
    for (const Fixture& fixture : fixtures())
        EXPECT_EQ(dumpOf(fixture.stream), readFixture(fixture.golden)) << fixture.golden;
}

TEST(TelemetryStreamDecoder, ByteByByteAndRandomPiecesThroughTheQueueGiveTheSameDump)
{
    for (const Fixture& fixture : fixtures()) {
        const std::string whole = readFixture(fixture.golden);
        EXPECT_EQ(dumpThroughQueue(fixture.stream, PiecePlan::whole()), whole) << fixture.golden;
        EXPECT_EQ(dumpThroughQueue(fixture.stream, PiecePlan::fixed(1)), whole) << fixture.golden;
        // Fixed seeds let a failing split be repeated; the seed is printed right after the golden
        // file's name.
        for (uint32_t seed : {1u, 2u, 3u})
            EXPECT_EQ(dumpThroughQueue(fixture.stream, PiecePlan::random(seed)), whole) << fixture.golden << seed;
    }
}

// No second ".enter" follows the samples, so only the end of the stream can cause them to be
// written with their names. The expected row holds the time 500 and then the stack, outermost
// function first.
TEST(TelemetryStreamDecoder, SamplesAfterTheLastFrameEntryAreNamedWhenTheStreamEnds)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    testing::timeMetric(enc, ".enter", 0);
    testing::sampleOfMainAndTick(enc, 500);
    EXPECT_THAT(dumpThroughQueue(enc.take(), PiecePlan::whole()), HasSubstr("\n500, main, tick\n"));
}

// Each message of a few bytes asks for the most ticks one message may carry: the stream may hold
// only so many samples for its size, and ends before it builds more.
TEST(TelemetryStreamDecoder, SamplesBeyondWhatTheStreamsSizeAllowsEndIt)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    // Eight messages of 65536 ticks claim 524288 samples, while each carries a call stack of a
    // single entry.
    for (int32_t message = 0; message < 8; ++message)
        testing::valueHead(enc, ".sampler.sample").object("Sampler_sample", {"time", "numticks", "callstack"})
            .integer(message).integer(65536).uintVector({1});
    DecodedRun run;
    try {
        run.feed(enc.take());
        ADD_FAILURE() << "no error";
    } catch (const UnparsableTelemetryData& error) {
        EXPECT_THAT(error.what(), HasSubstr("more samples than"));
    }
    // 65536 * 5 is 327680, well below the 524288 claimed, so this shows that the error came before
    // all the claimed samples were stored.
    EXPECT_LT(run.database.samples.size(), 65536u * 5);
}

// A fresh database per cut is costly under the sanitizers, so the cuts are shared among threads.
TEST(TelemetryStreamDecoder, EveryCutPositionGivesTheSameDump)
{
    // The reference dump comes from one uncut feed; every position from 0 to the stream's size is
    // then tried as the only cut. The two end positions make one of the two pieces empty, which
    // must change nothing.
    const std::vector<uint8_t> stream = testing::metricsStream();
    const std::string whole = dumpOf(stream);
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound then gives 2
    // workers, so the stride below is never 0.
    const size_t workers = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    // One list per worker: each thread appends to its own list only, so no lock is needed, and the
    // lists are read after all threads are joined.
    std::vector<std::vector<size_t>> failed(workers);
    std::vector<std::thread> threads;
    for (size_t worker = 0; worker < workers; ++worker)
        threads.emplace_back([&, worker] {
            // Workers stride through the positions without overlap: with 4 workers, worker 1 tests
            // the cuts 1, 5, 9 and so on.
            for (size_t cut = worker; cut <= stream.size(); cut += workers) {
                DecodedRun run;
                run.feed(stream, {cut});
                if (run.consumed != stream.size() || run.dump() != whole)
                    failed[worker].push_back(cut);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The message is built only when the expectation fails, so front() isn't called on an empty
    // list. Positions rise within a list, so it names that worker's lowest failing cut.
    for (const std::vector<size_t>& cuts : failed)
        EXPECT_TRUE(cuts.empty()) << "first failing cut: " << cuts.front();
}

TEST(TelemetryStreamDecoder, StreamEndingInsideAValueReportsTheUndecodedTail)
{
    std::vector<uint8_t> stream = testing::metricsStream();
    const size_t complete = stream.size();
    NoltStreamEncoder tail;
    testing::valueHead(tail, "late").integer(1);
    // The integer 1 takes two bytes, its marker and one value byte. Leaving both out ends the
    // stream after the object's head, where its value should begin.
    stream.insert(stream.end(), tail.bytes().begin(), tail.bytes().end() - 2);
    DecodedRun run;
    std::istringstream in(std::string(stream.begin(), stream.end()));
    const DecodedLength length = decodeTelemetryStream(in, run.decoder, PiecePlan::fixed(7));
    EXPECT_EQ(length.read, stream.size());
    // Ending early is no error here: the unfinished object is read but not counted as consumed, so
    // the count stops at the last complete one.
    EXPECT_EQ(length.consumed, complete);
}

// Three ways to miss the signature: its first three bytes and then the end, a well-formed object
// of another class placed before the version, and plain text. The ".span" object already differs
// in its second byte, 0x33 for three members where the signature has 0x23 for two.
TEST(TelemetryStreamDecoder, DataWithoutTheSignatureIsRefused)
{
    NoltStreamEncoder spanFirst;
    spanFirst.object(".span", {"name", "delta", "span"}).string("s").integer(1).integer(1);
    spanFirst.versionObject(3);
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{0x0A, 0x23, 0x0D}, spanFirst.bytes(),
             std::vector<uint8_t>{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n'}}) {
        DecodedRun run;
        std::istringstream in(std::string(data.begin(), data.end()));
        try {
            decodeTelemetryStream(in, run.decoder, PiecePlan::whole());
            ADD_FAILURE() << "accepted " << data.size() << " bytes";
        } catch (const UnparsableTelemetryData& error) {
            EXPECT_THAT(error.what(), HasSubstr("telemetry stream signature"));
        }
    }
}

// A frame of good data, flushed, then the fault.
std::vector<uint8_t> afterAGoodFrame(const std::function<void(NoltStreamEncoder&)>& fault)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    testing::timeMetric(enc, ".enter", 0);
    testing::valueHead(enc, "before").integer(42);
    testing::timeMetric(enc, ".enter", 10);
    fault(enc);
    // This value and the ".enter" after it show whether decoding went on past the fault: if it
    // did, "after" would appear in the dump.
    testing::valueHead(enc, "after").integer(43);
    testing::timeMetric(enc, ".enter", 10);
    return enc.take();
}

TEST(TelemetryStreamDecoder, MalformedStreamsEndWithAClearErrorAndKeepWhatCameBefore)
{
    struct Case {
        const char* what;
        std::function<void(NoltStreamEncoder&)> fault;
        const char* reason;
    };
    // The faults are claims without the data to back them. A clear lowest bit marks a string
    // reference, so 400 << 1 names entry 400; the low bits 01 mark a trait reference, so (90 << 2)
    // | 1 names entry 90. Set lowest bits announce inline lengths of 20000000 and 100000000, and
    // -1 is written as 29 set bits.
    const std::vector<Case> cases = {
        {"string reference", [](NoltStreamEncoder& e) { e.object(".value", {"name", "value"}).marker(NoltMarker::string).u29(400 << 1); },
            "string reference 400 beyond"},
        {"trait reference", [](NoltStreamEncoder& e) { e.marker(NoltMarker::object).u29((90 << 2) | 1); },
            "trait reference 90 beyond"},
        {"deep nesting",
            [](NoltStreamEncoder& e) {
                // Each head leaves its value open and the next head fills it, so the loop nests
                // 100 objects.
                for (int i = 0; i < 100; ++i)
                    testing::valueHead(e, "nest");
                e.integer(1);
            },
            "nested deeper"},
        {"huge vector", [](NoltStreamEncoder& e) { testing::valueHead(e, "v").marker(NoltMarker::uintVector).u29((20000000 << 1) | 1); },
            "above the limit"},
        {"huge string", [](NoltStreamEncoder& e) { testing::valueHead(e, "s").marker(NoltMarker::string).u29((100000000 << 1) | 1); },
            "above the limit"},
        {"negative length", [](NoltStreamEncoder& e) { testing::valueHead(e, "b").marker(NoltMarker::byteArray).u29(-1); },
            "negative array length"},
        {"top-level value", [](NoltStreamEncoder& e) { e.integer(5); }, "an integer value outside any object"},
        {"too many ticks",
            [](NoltStreamEncoder& e) {
                testing::valueHead(e, ".sampler.sample").object("Sampler_sample", {"numticks", "callstack"}).integer(100000).uintVector({1});
            },
            "ticks exceeds the limit"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream = afterAGoodFrame(c.fault);
        // Each fault is tried uncut and with a cut at half the stream, since the result must not
        // depend on how the bytes arrive.
        for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, std::vector<size_t>{stream.size() / 2}}) {
            DecodedRun run;
            try {
                run.feed(stream, cuts);
                ADD_FAILURE() << c.what << " accepted";
            } catch (const UnparsableTelemetryData& error) {
                EXPECT_THAT(error.what(), HasSubstr(c.reason)) << c.what;
            }
            // The dump is taken after the exception, so the database must still be readable and
            // hold the frame that was complete before the fault.
            const std::string dump = run.dump();
            EXPECT_THAT(dump, HasSubstr("{n=\"before\",t=0,ty=\"I\",v=42}")) << c.what;
            EXPECT_THAT(dump, ::testing::Not(HasSubstr("after"))) << c.what;
        }
    }
}

// The stream opens with a valid signature and version 3; the later string "4,0" under the same
// name must raise the error type kept for versions.
TEST(TelemetryStreamDecoder, UnsupportedVersionEndsTheStream)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    testing::valueHead(enc, ".tlm.version").string("4,0");
    DecodedRun run;
    EXPECT_THROW(run.feed(enc.bytes()), UnsupportedTelemetryVersion);
}

}
}
