// The telemetry-dump program run on fixture streams: its output and exit status.
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "tools/tests/support/DumpProgram.h"
#include "tools/tests/support/TracesWithoutRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

using ::testing::StartsWith;

TEST(TelemetryDump, PrintsTheDumpOfAStreamHoweverItIsCut)
{
    const std::string file = writeStream("metrics.kvl", metricsStream()).string();
    const std::string golden = readText(std::string(DECODING_FIXTURES) + "/metrics_dump.txt");
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string>{file}, {"--pieces", "1", file}, {"--pieces", "50000", file}, {"--random-pieces", "9", file}}) {
        const DumpOutcome outcome = runDump(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, golden) << arguments.front();
        EXPECT_EQ(outcome.err, "");
    }
}

// As the program opens a capture cut inside a value (a killed program leaves one): what is complete, and how many
// bytes at the end were not loaded.
TEST(TelemetryDump, AStreamCutInsideAValueGivesWhatIsCompleteAndTellsTheBytesLeftOut)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    timeMetric(enc, ".enter", 40);
    timeMetric(enc, ".qvx.frame", 100);
    timeMetric(enc, "work", 7);
    const std::vector<uint8_t> complete = enc.take();
    timeMetric(enc, "cut.short", 9);
    const std::vector<uint8_t> last = enc.take();
    const std::string completeFile = writeStream("complete.kvl", complete).string();
    const DumpOutcome reference = runDump({completeFile});
    ASSERT_EQ(reference.status, 0) << reference.err;
    ASSERT_EQ(reference.err, "");
    for (const std::size_t kept : {std::size_t{1}, last.size() / 2, last.size() - 1}) {
        std::vector<uint8_t> cut = complete;
        cut.insert(cut.end(), last.begin(), last.begin() + std::ptrdiff_t(kept));
        const std::string file = writeStream("cut.kvl", cut).string();
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{file}, {"--pieces", "1", file}}) {
            const DumpOutcome outcome = runDump(arguments);
            EXPECT_EQ(outcome.status, 0) << kept << " " << outcome.err;
            EXPECT_EQ(outcome.out, reference.out) << kept;
            EXPECT_EQ(outcome.err, "telemetry-dump: " + file + ": The file ends inside a value: its last "
                          + std::to_string(kept) + " bytes were not loaded.\n");
        }
    }
}

// A call longer than the reader's short tail that runs short twice near the stream's end, and after it values that
// refer to their own arrays: a program upload whose fragment program is its vertex program's array, and a vector.
// However the stream is cut, once it ends it gives the dump and the commands it gives whole.
TEST(TelemetryDump, ReferencesAfterALongValueAtTheStreamsEndGiveWhatTheWholeStreamGives)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    timeMetric(enc, ".enter", 40);
    timeMetric(enc, ".qvx.frame", 100);
    const auto upload = [&](std::int32_t program) -> NoltStreamEncoder& {
        return valueHead(enc, "gl").object("Program3D_upload", {"programId", "vertexProgram", "fragmentProgram"})
            .integer(program);
    };
    upload(1).byteArray(std::vector<uint8_t>(4500, 1)).byteArray(std::vector<uint8_t>(4300, 2));
    // Numbered in the message: the value 0, the call 1, its vertex program 2.
    upload(2).byteArray({7, 8, 9}).marker(NoltMarker::byteArray).u29(2 << 1);
    valueHead(enc, "ids").object("pair", {"x", "y"}).uintVector({1, 2, 3}).marker(NoltMarker::uintVector).u29(2 << 1);
    valueHead(enc, "count").integer(6);
    timeMetric(enc, ".qvx.frame", 1000);
    timeMetric(enc, ".enter", 10);
    const std::string file = writeStream("references.kvl", enc.take()).string();

    for (const std::string& listing : {std::string(), std::string("--3d-commands")}) {
        std::vector<std::string> whole{file};
        if (!listing.empty())
            whole.insert(whole.begin(), listing);
        const DumpOutcome reference = runDump(whole);
        ASSERT_EQ(reference.status, 0) << reference.err;
        ASSERT_NE(reference.out, "");
        for (const std::vector<std::string>& plan :
            {std::vector<std::string>{"--pieces", "1"}, {"--pieces", "4096"}, {"--random-pieces", "5"}}) {
            std::vector<std::string> arguments = plan;
            arguments.insert(arguments.end(), whole.begin(), whole.end());
            const DumpOutcome outcome = runDump(arguments);
            EXPECT_EQ(outcome.status, 0) << plan[1] << " " << listing << ": " << outcome.err;
            EXPECT_EQ(outcome.out, reference.out) << plan[1] << " " << listing;
            EXPECT_EQ(outcome.err, "") << plan[1] << " " << listing;
        }
    }
}

TEST(TelemetryDump, MalformedStreamsExitWithStatus2)
{
    NoltStreamEncoder badReference;
    badReference.versionObject(3).object(".value", {"name", "value"}).marker(NoltMarker::string).u29(200);
    const std::vector<uint8_t> hello{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    for (const auto& [name, bytes] : {std::pair{"reference", badReference.take()}, std::pair{"signature", hello},
             std::pair{"header.rdp", hello}}) {
        const DumpOutcome outcome = runDump({writeStream(name, bytes).string()});
        EXPECT_EQ(outcome.status, 2) << name;
        EXPECT_THAT(outcome.err, StartsWith("unparsableTelemetryData: ")) << name;
        EXPECT_EQ(outcome.out, "") << name;
    }
}

// A trace that yields no run is a failure, with the reason after its name, as a stream that does not decode; one whose
// JSON breaks off after its spans gives their dump and tells that its end was not loaded.
TEST(TelemetryDump, TracesThatYieldNoRunExitWithStatus2AndOneReadInPartTellsItsEnd)
{
    for (const auto& c : tools::testing::tracesWithoutRunAndOneCut()) {
        const std::string file = writeStream("told.trace", std::vector<uint8_t>(c.text.begin(), c.text.end())).string();
        const DumpOutcome outcome = runDump({file});
        const int status = c.yieldsRun ? 0 : 2;
        const std::string told = c.yieldsRun ? "traceFileIncomplete: " : "unparsableTelemetryData: ";
        EXPECT_EQ(outcome.status, status) << c.what << ": " << outcome.err;
        EXPECT_THAT(outcome.err, ::testing::HasSubstr(told + file + ": ")) << c.what;
        EXPECT_EQ(outcome.out.empty(), status != 0) << c.what;
    }
}

TEST(TelemetryDump, UnreadableFilesAndBadArgumentsExitWithStatus1)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "missing.kvl").string();
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string>{missing}, {folder}, {"--pieces", "0", missing}, {}}) {
        const DumpOutcome outcome = runDump(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err, "");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_THAT(runDump({missing}).err, ::testing::HasSubstr("cannot open " + missing));
}

// One line per recorded command: id, time, data size and the short or detailed text.
TEST(TelemetryDump, ListsTheRecordedCommandsInsteadOfTheDump)
{
    NoltStreamEncoder enc;
    enc.versionObject(3);
    timeMetric(enc, ".enter", 40);
    valueHead(enc, "gl").object("Context3D_clear", {"alpha", "mask"}).number(1).integer(3);
    timeMetric(enc, "t", 10);
    valueHead(enc, "gl").object("IndexBuffer3D_upload16", {"indexBufferId", "source", "count"})
        .integer(900).byteArray({0, 0, 1, 0, 2, 0}).integer(3);
    const std::string file = writeStream("threed.kvl", enc.take()).string();
    const std::string metricsOnly = writeStream("metrics.kvl", metricsStream()).string();

    const DumpOutcome brief = runDump({"--pieces", "7", "--3d-commands", file});
    EXPECT_EQ(brief.status, 0) << brief.err;
    EXPECT_EQ(brief.out, "1\t40\t0\tContext3D.clear(0, 0, 0, 1, 0, 0, COLOR | DEPTH)\n"
                         "2\t50\t6\tIndexBuffer3D(1).upload16(0, 3)\n");
    const DumpOutcome detailed = runDump({"--3d-commands", "--verbose", file});
    EXPECT_THAT(detailed.out, ::testing::HasSubstr("\tIndexBuffer3D(1).upload16(startOffset:0, count:3)\n"));
    EXPECT_EQ(runDump({"--3d-commands", metricsOnly}).out, "");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--verbose", file},
             {"--3d-commands", "--3d-commands", file}, {"--3d-commands", "--samples", "1", "2", file}})
        EXPECT_EQ(runDump(arguments).status, 1) << arguments.front();
}

}
}
