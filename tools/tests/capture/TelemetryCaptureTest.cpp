// The telemetry-capture program with fake runtimes: its report of every capture, its stop on a signal, and what it keeps
// of connections that end without a frame.
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <boost/asio/read.hpp>
#include <boost/process.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

namespace bp = boost::process;

std::int32_t framesOf(const std::vector<std::uint8_t>& stream)
{
    TelemetryDataBase database(0);
    {
        TelemetryDataBaseBuilder builder(database, false);
        TelemetryStreamDecoder decoder(database.strings, builder);
        decoder.feed(stream.data(), stream.size());
    }
    return database.getFrameCount();
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The environment of the test with the address sanitizer keeping no freed memory aside, so that the resident memory of
// a child shows what it keeps.
bp::environment withoutQuarantine()
{
    bp::environment environment = boost::this_process::environment();
    const std::string options = environment.count("ASAN_OPTIONS") ? environment["ASAN_OPTIONS"].to_string() : "";
    environment["ASAN_OPTIONS"] = options + (options.empty() ? "" : ":") + "quarantine_size_mb=0";
    return environment;
}

class CaptureProgram {
public:
    explicit CaptureProgram(std::vector<std::string> arguments,
                            bp::environment environment = boost::this_process::environment())
        : child_(bp::exe = TELEMETRY_CAPTURE, bp::args = std::move(arguments), bp::std_out > out_,
                 bp::std_err > errors().string(), environment)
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

    // A figure of the program's /proc status ("VmRSS", "Threads"); -1 once it is gone.
    long status(const std::string& name) const
    {
        std::ifstream in("/proc/" + std::to_string(child_.id()) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + ":", 0) == 0)
                return std::stol(line.substr(name.size() + 1));
        return -1;
    }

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

struct Report {
    std::int32_t frames;
    std::uint64_t bytes;
    std::string capture;
};

Report parseReport(const std::string& line)
{
    static const std::regex form(R"(run (\d+): (\d+) frames, (\d+) bytes, capture (.+))");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, form)) << line;
    if (match.empty())
        return {-1, 0, ""};
    return {std::stoi(match[2]), std::stoull(match[3]), match[4]};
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

// What peers send before they end their connection without a frame.
std::vector<std::string> framelessEndings()
{
    const auto text = [](const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    const std::string version = text(versionObject());
    const std::size_t frame = versionAndFrames(1).frames.size();
    return {version,                                        // the opening of a stream, and no more
            text(versionAndTrailingBytes(frame / 2)),       // half a frame after it
            "",                                             // nothing
            version.substr(0, 11),                          // part of the opening
            "*MC1*",                                        // a configuration request
            "GET / HTTP/1.1\r\n\r\n",                   // no telemetry
            text(versionObject("99,0"))};                   // a version the program does not read
}

// Connections from `clients` peers at once, each sending one of the endings, chosen at random, then closing its side
// and reading until the program has ended the connection. Answers how many the program did not end within 20 s.
int churn(std::uint16_t port, int connections, unsigned seed, int clients = 4)
{
    const std::vector<std::string> endings = framelessEndings();
    std::atomic<int> unended{0};
    std::vector<std::thread> peers;
    for (int client = 0; client < clients; ++client)
        peers.emplace_back([&, client] {
            std::mt19937 random(seed + static_cast<unsigned>(client));
            std::uniform_int_distribution<std::size_t> pick(0, endings.size() - 1);
            boost::asio::io_context io;
            for (int i = client; i < connections; i += clients) {
                boost::asio::ip::tcp::socket socket(io);
                boost::system::error_code error;
                socket.connect({boost::asio::ip::address_v4::loopback(), port}, error);
                const timeval patience{20, 0};
                ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
                const std::string& ending = endings[pick(random)];
                if (!error)
                    boost::asio::write(socket, boost::asio::buffer(ending), error);
                if (!error)
                    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, error);
                std::string answer;
                boost::asio::read(socket, boost::asio::dynamic_buffer(answer), error);
                if (error != boost::asio::error::eof && error != boost::asio::error::connection_reset)
                    ++unended;
            }
        });
    for (std::thread& peer : peers)
        peer.join();
    return unended;
}

// Waits, up to thirty seconds, until the program runs no more threads than `threads`: every connection has ended.
bool waitForQuiet(const CaptureProgram& program, long threads)
{
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        if (program.status("Threads") <= threads)
            return true;
    }
    return false;
}

// Connections that end without a frame, in every way a peer may end them, leave nothing behind: after a warm-up, the
// program's resident memory grows by less than 50 bytes a connection over tens of thousands of them.
TEST(TelemetryCapture, ConnectionsEndingWithoutAFrameLeaveNothingBehind)
{
    constexpr int warmUp = 4000;
    constexpr int measured = 40000;
    constexpr long bytesPerConnection = 50;
    CaptureProgram program({"--port", "0"}, withoutQuarantine());
    const std::string listening = program.line();
    ASSERT_THAT(listening, ::testing::StartsWith("listening on port "));
    const auto port = static_cast<std::uint16_t>(std::stoi(listening.substr(18)));
    const long threads = program.status("Threads");

    ASSERT_EQ(churn(port, warmUp, 1), 0);
    ASSERT_TRUE(waitForQuiet(program, threads));
    const long before = program.status("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(churn(port, measured, 2), 0) << "every connection is ended by the program";
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(waitForQuiet(program, threads));
    const long after = program.status("VmRSS");
    std::ostringstream figures;
    figures << measured << " connections in " << seconds << " s: resident " << before << " kB before, " << after
            << " kB after, " << (after - before) * 1024 / measured << " bytes a connection";
    std::cout << figures.str() << std::endl;
    EXPECT_LT((after - before) * 1024, measured * bytesPerConnection) << figures.str();
    program.signal("TERM");
    EXPECT_EQ(program.line(), "stopped");
    EXPECT_EQ(program.wait(), 0);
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
