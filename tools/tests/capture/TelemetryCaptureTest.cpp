// The telemetry-capture program with fake runtimes: its report of every capture, its stop on a signal and what it
// leaves in the live-capture folder.
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "platform/fileops/tests/support/FileSizeLimit.h"

#include <boost/process.hpp>
#include <boost/process/extend.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

namespace bp = boost::process;

// The frames the stream starts, or those a session of it shows.
std::int32_t framesOf(const std::vector<std::uint8_t>& stream, bool shown = false)
{
    TelemetryDataBase database(0);
    {
        TelemetryDataBaseBuilder builder(database, false);
        TelemetryStreamDecoder decoder(database.strings, builder);
        decoder.feed(stream.data(), stream.size());
    }
    return shown ? database.getShownFrameCount() : database.getFrameCount();
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In the started program, between fork and exec: a file size limit as a shell's `ulimit -f` sets it, its signal at
// the default whatever this process does with it, so that the program meets it as a user's program does.
void limitFileSize(std::optional<rlim_t> bytes)
{
    if (!bytes)
        return;
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = *bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class CaptureProgram {
public:
    explicit CaptureProgram(std::vector<std::string> arguments,
                            const bp::environment& environment = boost::this_process::environment(),
                            std::optional<rlim_t> fileSizeLimit = std::nullopt)
        : child_(bp::exe = TELEMETRY_CAPTURE, bp::args = std::move(arguments), bp::std_out > out_,
                 bp::std_err > errors().string(), environment,
                 bp::extend::on_exec_setup = [fileSizeLimit](auto&) { limitFileSize(fileSizeLimit); })
    {
    }
    ~CaptureProgram()
    {
        if (child_.running())
            child_.terminate();
    }

    std::string line()
    {
        std::string text;
        std::getline(out_, text);
        return text;
    }

    void signal(const char* name)
    {
        bp::system(bp::search_path("sh"), "-c", std::string("kill -") + name + " " + std::to_string(child_.id()));
    }

    int wait()
    {
        child_.wait();
        return child_.exit_code();
    }

    static std::filesystem::path errors() { return std::filesystem::temp_directory_path() / "capture.err"; }

private:
    bp::ipstream out_;
    bp::child child_;
};

// Waits, up to twenty seconds, until a capture in the folder other than the one named holds that many bytes.
bool waitForCapture(const std::filesystem::path& folder, const std::filesystem::path& other, std::uintmax_t bytes)
{
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path() != other && entry.path().extension() == ".kvl" && entry.file_size(error) == bytes)
                return true;
        }
    }
    return false;
}

// What a report line tells of a cut capture: the bytes it kept of those its runtime sent.
struct ToldCut {
    std::uint64_t kept;
    std::uint64_t received;
};

struct Report {
    std::int32_t frames;
    std::uint64_t bytes;
    std::string capture;
    std::optional<ToldCut> cut;
};

Report parseReport(const std::string& line)
{
    static const std::regex form(
        R"(run (\d+): (\d+) frames, (\d+) bytes(, cut: (\d+) of (\d+) bytes kept)?, capture (.+))");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, form)) << line;
    if (match.empty())
        return {-1, 0, "", std::nullopt};
    std::optional<ToldCut> cut;
    if (match[4].matched)
        cut = ToldCut{std::stoull(match[5]), std::stoull(match[6])};
    return {std::stoi(match[2]), std::stoull(match[3]), match[7], cut};
}

TEST(TelemetryCapture, ReportsEveryCaptureAndStopsOnASignalAfterDecodingWhatArrived)
{
    for (const char* signal : {"INT", "TERM"}) {
        CaptureProgram program({"--port", "0"});
        const std::string listening = program.line();
        ASSERT_THAT(listening, ::testing::StartsWith("listening on port ")) << signal;
        const auto port = static_cast<std::uint16_t>(std::stoi(listening.substr(18)));
        ASSERT_NE(port, 0);

        const GeneratedStream ended = makeTelemetryStream(25, 1);
        {
            FakeRuntime runtime(port);
            runtime.stream(ended.bytes, 1, 500);
        }
        const Report first = parseReport(program.line());
        EXPECT_EQ(first.frames, framesOf(ended.bytes));
        EXPECT_GT(first.frames, 20);
        EXPECT_EQ(first.bytes, ended.completeLength);
        EXPECT_EQ(readFile(first.capture), std::vector<std::uint8_t>(ended.bytes.begin(),
                                                                      ended.bytes.begin() + ended.completeLength));

        const GeneratedStream open = makeTelemetryStream(12, 2, false);
        FakeRuntime runtime(port);
        runtime.send(open.bytes.data(), open.bytes.size());
        const std::filesystem::path firstCapture(first.capture);
        ASSERT_TRUE(waitForCapture(firstCapture.parent_path(), firstCapture, open.bytes.size())) << signal;
        program.signal(signal);

        const Report second = parseReport(program.line());
        EXPECT_EQ(second.frames, framesOf(open.bytes)) << "what arrived is decoded";
        EXPECT_EQ(second.bytes, open.bytes.size());
        EXPECT_EQ(program.line(), "stopped");
        EXPECT_EQ(program.wait(), 0);
        EXPECT_EQ(runtime.readToEnd(), "") << "the open connection was ended";
        const std::vector<std::uint8_t> errors = readFile(CaptureProgram::errors().string());
        EXPECT_EQ(std::string(errors.begin(), errors.end()).find("*** WARNING ***"), std::string::npos)
            << "a warning the user cannot act on";
    }
}

// The port a started program listens on; 0 when it does not say.
std::uint16_t listeningPort(CaptureProgram& program)
{
    const std::string listening = program.line();
    EXPECT_THAT(listening, ::testing::StartsWith("listening on port "));
    return listening.rfind("listening on port ", 0) == 0 ? static_cast<std::uint16_t>(std::stoi(listening.substr(18)))
                                                          : 0;
}

// The captures reported until the program says it stopped.
std::set<std::filesystem::path> capturesUntilStopped(CaptureProgram& program)
{
    std::set<std::filesystem::path> captures;
    for (std::string line = program.line(); line != "stopped" && !line.empty(); line = program.line())
        captures.insert(parseReport(line).capture);
    return captures;
}

std::set<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.insert(entry.path());
    return files;
}

// A program with a temporary folder of its own, new, so that its live-capture folder holds only what it left.
bp::environment ownTemporaryFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    bp::environment environment = boost::this_process::environment();
    environment["TMPDIR"] = folder.string();
    return environment;
}

// Stopped by a signal, the program leaves each whole stream's capture alone in the folder: nothing beside it tells of
// a cut, for the runtimes that ended before and for the one its stop ended.
TEST(TelemetryCapture, LeavesTheCapturesOfWholeStreamsAlone)
{
    CaptureProgram program({"--port", "0"}, ownTemporaryFolder("whole"));
    const std::uint16_t port = listeningPort(program);
    ASSERT_NE(port, 0);
    std::set<std::filesystem::path> reported;
    for (int tag = 1; tag <= 3; ++tag) {
        {
            FakeRuntime runtime(port);
            runtime.stream(makeTelemetryStream(10 + tag, tag).bytes, std::uint32_t(tag), 300);
        }
        reported.insert(parseReport(program.line()).capture);
    }
    const GeneratedStream open = makeTelemetryStream(30, 4, false);
    FakeRuntime runtime(port);
    runtime.send(open.bytes.data(), open.bytes.size());
    const std::filesystem::path folder = reported.begin()->parent_path();
    ASSERT_TRUE(waitForCapture(folder, {}, open.bytes.size()));
    program.signal("TERM");
    const std::set<std::filesystem::path> last = capturesUntilStopped(program);
    EXPECT_EQ(program.wait(), 0);
    ASSERT_EQ(last.size(), 1u);
    reported.insert(*last.begin());

    EXPECT_EQ(filesIn(folder), reported);
}

// A capture that a failed write cut (a file size limit here, as a full temporary folder cuts it) is left with the
// record of what it lacks of all its runtime sent.
TEST(TelemetryCapture, LeavesACutCaptureWithTheRecordOfItsCut)
{
    const GeneratedStream stream = makeTelemetryStream(400, 6, false);
    std::unique_ptr<CaptureProgram> program;
    {
        // The program inherits the limit, and its signal ignored.
        const platform::testing::FileSizeLimit limit(stream.bytes.size() / 3);
        program = std::make_unique<CaptureProgram>(std::vector<std::string>{"--port", "0"}, ownTemporaryFolder("cut"));
    }
    const std::uint16_t port = listeningPort(*program);
    ASSERT_NE(port, 0);
    {
        FakeRuntime runtime(port);
        runtime.stream(stream.bytes, 6, 1000);
    }
    const std::filesystem::path capture = parseReport(program->line()).capture;
    program->signal("TERM");
    EXPECT_THAT(capturesUntilStopped(*program), ::testing::IsEmpty());
    EXPECT_EQ(program->wait(), 0);

    EXPECT_EQ(filesIn(capture.parent_path()), (std::set{capture, captureLossRecordPath(capture)}));
    const std::optional<CaptureLoss> record = readCaptureLossRecord(capture);
    ASSERT_TRUE(record) << "no record of the cut beside " << capture;
    EXPECT_EQ(record->fileBytes, std::filesystem::file_size(capture));
    EXPECT_LE(record->fileBytes, stream.bytes.size() / 3);
    EXPECT_EQ(record->bytesReceived, stream.bytes.size());
    EXPECT_EQ(record->framesReceived, framesOf(stream.bytes, true));
    EXPECT_GT(record->framesKept, 0);
    EXPECT_LT(record->framesKept, record->framesReceived);
}

// Sends a whole stream as a runtime does and ends the connection; false when the program was not there to take it all.
bool sendWholeStream(std::uint16_t port, const GeneratedStream& stream, std::uint32_t seed)
{
    try {
        FakeRuntime runtime(port);
        runtime.stream(stream.bytes, seed, 4096);
        return true;
    } catch (const boost::system::system_error&) {
        return false;
    }
}

// Under a file size limit whose signal would end it, as a shell's `ulimit -f` leaves a program, the program outlives a
// capture that reaches the limit: that capture is cut, its line tells the cut and its record is left beside it; a
// capture that ends whole loses the room of that record as it ends, and the stream after the cut is captured whole.
TEST(TelemetryCapture, LivesThroughAFileSizeLimitAndTellsTheCut)
{
    const GeneratedStream small = makeTelemetryStream(40, 1, false);
    const GeneratedStream large = makeTelemetryStream(400, 2, false);
    const rlim_t limit = large.bytes.size() / 3;
    const struct {
        const char* what;
        const GeneratedStream& stream;
        bool cut;
    } runtimes[] = {{"whole before", small, false}, {"past the limit", large, true}, {"whole after", small, false}};

    CaptureProgram program({"--port", "0"}, ownTemporaryFolder("limit"), limit);
    const std::uint16_t port = listeningPort(program);
    ASSERT_NE(port, 0);
    std::set<std::filesystem::path> left;
    std::uint32_t seed = 0;
    for (const auto& runtime : runtimes) {
        SCOPED_TRACE(runtime.what);
        EXPECT_TRUE(sendWholeStream(port, runtime.stream, ++seed)) << "the program did not take the whole stream";
        const std::string line = program.line();
        ASSERT_FALSE(line.empty()) << "the program ended, status " << program.wait();
        const Report report = parseReport(line);
        left.insert(report.capture);
        if (!runtime.cut) {
            EXPECT_FALSE(report.cut) << line;
            EXPECT_EQ(readFile(report.capture), runtime.stream.bytes);
            EXPECT_FALSE(std::filesystem::exists(captureLossRecordPath(report.capture)))
                << "a record's room beside the whole capture " << report.capture;
            continue;
        }
        const std::optional<CaptureLoss> record = readCaptureLossRecord(report.capture);
        ASSERT_TRUE(record) << "no record of the cut beside " << report.capture;
        left.insert(captureLossRecordPath(report.capture));
        EXPECT_EQ(report.bytes, record->fileBytes);
        EXPECT_LE(report.bytes, limit);
        EXPECT_EQ(record->bytesReceived, runtime.stream.bytes.size());
        ASSERT_TRUE(report.cut) << line;
        EXPECT_EQ(report.cut->kept, record->bytesKept);
        EXPECT_EQ(report.cut->received, record->bytesReceived);
    }
    program.signal("TERM");
    EXPECT_EQ(program.line(), "stopped");
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(filesIn(left.begin()->parent_path()), left);
}

TEST(TelemetryCapture, RefusesBadArgumentsAndATakenPort)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--port"}, {"--port", "65536"}, {"--port", "-1"}, {"--pot", "1"}, {"7934"}}) {
        CaptureProgram program(arguments);
        EXPECT_EQ(program.wait(), 2) << arguments.back();
    }
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor holder(io, {boost::asio::ip::tcp::v4(), 0});
    CaptureProgram program({"--port", std::to_string(holder.local_endpoint().port())});
    EXPECT_EQ(program.wait(), 1);
}

}
}
