// telemetry-dump printing sample, inverted and memory trees of a fixture stream.
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

// The query's arguments followed by the stream, written to a file.
DumpOutcome dump(std::vector<std::string> arguments, const std::vector<uint8_t>& stream)
{
    arguments.push_back(writeStream("query.kvl", stream).string());
    return runDump(arguments);
}

// One expected file covers the seven queries. Each output follows a heading made of its arguments,
// such as "== --samples 1 1", so a mismatch shows which query it belongs to.
TEST(TelemetryDumpQuery, PrintsTheTreeQueriesOfFrames)
{
    const std::vector<uint8_t> stream = samplerAndMemoryStream();
    std::string text;
    for (const std::vector<std::string>& query :
         {std::vector<std::string>{"--samples", "1", "1"}, {"--samples-inverted", "1", "1"},
          {"--samples-callers", "1", "1"}, {"--memory", "allocations", "1", "1"}, {"--memory", "live", "1", "1"},
          {"--memory", "deallocations", "1", "1"}, {"--pieces", "7", "--samples", "2", "9"}}) {
        // The query is copied into dump, so the stream's path added there stays out of the heading
        // and the expected text does not depend on the temporary folder.
        const DumpOutcome outcome = dump(query, stream);
        EXPECT_EQ(outcome.status, 0) << query.front();
        text += "==";
        for (const std::string& argument : query)
            text += " " + argument;
        text += "\n" + outcome.out;
    }
    // Compared as a whole, so the order of the queries above must match the file's.
    EXPECT_EQ(text, readText(std::string(PROFILER_FIXTURES) + "/sampler_memory_queries.txt"));
}

TEST(TelemetryDumpQuery, MalformedQueriesExitWithStatus1)
{
    const std::vector<uint8_t> stream = samplerAndMemoryStream();
    // The cases are a missing number, a word in place of a number, an unknown memory kind and two
    // queries at once. In the first, the stream's path lands where the second number belongs.
    for (const std::vector<std::string>& query :
         {std::vector<std::string>{"--samples", "1"}, {"--samples", "one", "2"}, {"--memory", "leaks", "1", "1"},
          {"--samples", "1", "1", "--memory", "live", "1", "1"}}) {
        const DumpOutcome outcome = dump(query, stream);
        EXPECT_EQ(outcome.status, 1) << query.back();
        EXPECT_EQ(outcome.out, "");
    }
}

}
}
