// TelemetryDumpTest.cpp: the telemetry-dump program run on fixture streams: its output and exit status.
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <boost/process.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace telemetry {
namespace {

namespace bp = boost::process;
using ::testing::StartsWith;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path writeStream(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

Outcome dump(const std::vector<std::string>& arguments)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string out = (dir / "dump.out").string(), err = (dir / "dump.err").string();
    std::filesystem::remove(out);  // the redirection does not truncate
    std::filesystem::remove(err);
    const int status = bp::system(bp::exe = TELEMETRY_DUMP, bp::args = arguments, bp::std_out > out, bp::std_err > err);
    return {status, readFile(out), readFile(err)};
}

TEST(TelemetryDump, PrintsTheDumpOfAStreamHoweverItIsCut)
{
    const std::string file = writeStream("metrics.kvl", testing::metricsStream()).string();
    const std::string golden = readFile(std::string(DECODING_FIXTURES) + "/metrics_dump.txt");
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string>{file}, {"--pieces", "1", file}, {"--pieces", "50000", file}, {"--random-pieces", "9", file}}) {
        const Outcome outcome = dump(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, golden) << arguments.front();
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(TelemetryDump, MalformedStreamsExitWithStatus2)
{
    std::vector<uint8_t> truncated = testing::metricsStream();
    truncated.resize(truncated.size() - 3);
    testing::NoltStreamEncoder badReference;
    badReference.versionObject(3).object(".value", {"name", "value"}).marker(NoltMarker::string).u29(200);
    for (const auto& [name, bytes] : {std::pair{"truncated", truncated}, std::pair{"reference", badReference.take()},
             std::pair{"signature", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}}}) {
        const Outcome outcome = dump({writeStream(name, bytes).string()});
        EXPECT_EQ(outcome.status, 2) << name;
        EXPECT_THAT(outcome.err, StartsWith("unparsableTelemetryData: ")) << name;
        EXPECT_EQ(outcome.out, "") << name;
    }
}

TEST(TelemetryDump, UnreadableFilesAndBadArgumentsExitWithStatus1)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "missing.kvl").string();
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string>{missing}, {folder}, {"--pieces", "0", missing}, {}}) {
        const Outcome outcome = dump(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err, "");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_THAT(dump({missing}).err, ::testing::HasSubstr("cannot open " + missing));
}

}
}
