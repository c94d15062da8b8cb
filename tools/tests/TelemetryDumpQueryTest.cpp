// TelemetryDumpQueryTest.cpp: telemetry-dump printing sample, inverted and memory trees of a fixture stream.
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <boost/process.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace telemetry {
namespace {

namespace bp = boost::process;

struct Outcome {
    int status;
    std::string out;
};

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome dump(std::vector<std::string> arguments, const std::vector<uint8_t>& stream)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path file = dir / "query.kvl";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    const std::string out = (dir / "query.out").string();
    std::filesystem::remove(out);
    arguments.push_back(file.string());
    const int status = bp::system(bp::exe = TELEMETRY_DUMP, bp::args = arguments, bp::std_out > out,
                                  bp::std_err > bp::null);
    return {status, readFile(out)};
}

TEST(TelemetryDumpQuery, PrintsTheTreeQueriesOfFrames)
{
    const std::vector<uint8_t> stream = testing::samplerAndMemoryStream();
    std::string text;
    for (const std::vector<std::string>& query :
         {std::vector<std::string>{"--samples", "1", "1"}, {"--samples-inverted", "1", "1"},
          {"--samples-callers", "1", "1"}, {"--memory", "allocations", "1", "1"}, {"--memory", "live", "1", "1"},
          {"--memory", "deallocations", "1", "1"}, {"--pieces", "7", "--samples", "2", "9"}}) {
        const Outcome outcome = dump(query, stream);
        EXPECT_EQ(outcome.status, 0) << query.front();
        text += "==";
        for (const std::string& argument : query)
            text += " " + argument;
        text += "\n" + outcome.out;
    }
    EXPECT_EQ(text, readFile(std::string(PROFILER_FIXTURES) + "/sampler_memory_queries.txt"));
}

TEST(TelemetryDumpQuery, MalformedQueriesExitWithStatus1)
{
    const std::vector<uint8_t> stream = testing::samplerAndMemoryStream();
    for (const std::vector<std::string>& query :
         {std::vector<std::string>{"--samples", "1"}, {"--samples", "one", "2"}, {"--memory", "leaks", "1", "1"},
          {"--samples", "1", "1", "--memory", "live", "1", "1"}}) {
        const Outcome outcome = dump(query, stream);
        EXPECT_EQ(outcome.status, 1) << query.back();
        EXPECT_EQ(outcome.out, "");
    }
}

}
}
