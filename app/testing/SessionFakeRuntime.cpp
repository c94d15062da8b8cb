// A runtime for the program's probe runs, started by their scripts:
//   session-fake-runtime PORT stream NAME FOLDER [OPTION...]: connects, sends the stream's version and the movie name
//     NAME, then follows FOLDER: a file "frames" holding N sends N frames, one holding "upload V F" a 3D program
//     upload of a V- and an F-byte program in pieces of 4,096 bytes (the file is then removed, and FOLDER/sent holds
//     the bytes sent so far), one holding "rate R S" R frames a second for S seconds, a file "end" disconnects; after
//     60 seconds without either it disconnects too. Each command the profiler sends is appended to
//     FOLDER/commands as a line "METHOD PARAMETER" and answered with the state it asks for, as a runtime reports it.
//     Options: version=M,N sends that version instead of 3,2; pause=true|false reports the pause state;
//     start=CATEGORY and enable=CATEGORY report a started or enabled category (repeatable);
//   session-fake-runtime PORT capture FILE SPLIT FOLDER: connects and sends the capture FILE's first SPLIT bytes (a 3D
//     stream for runs recorded in 3D standby; the program lists a live run once its movie name has come), the rest
//     once a file "frames" appears in FOLDER (it is then removed); "end" or 60 quiet seconds disconnect as above;
//   session-fake-runtime PORT request OUT: asks for the client configuration and writes the answer to OUT (whole,
//     through a rename);
//   session-fake-runtime PORT idle COUNT FOLDER: opens COUNT connections that send nothing, writes FOLDER/connected
//     once all are made, FOLDER/closed once the profiler has closed every one, and keeps them until "end" or 60 quiet
//     seconds, as above;
//   session-fake-runtime PORT stalled COUNT FOLDER: as idle, but connection i sends the stream signature and the next
//     i % N bytes of the version object (N: its length less the signature) before it falls silent;
//   session-fake-runtime PORT whole COUNT FOLDER: as idle, but each connection sends the whole version object;
//   session-fake-runtime PORT asking COUNT FOLDER: as idle, but each connection asks for the client configuration;
//   session-fake-runtime PORT runtimes COUNT FOLDER: as idle, but connection i is a runtime that sends the version,
//     the movie name "Runtime i.qvx" (from 1) and five frames;
//   session-fake-runtime file PATH FRAMES: writes a capture file of FRAMES frames.
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/decoding/NoltStreamReader.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/RecordingNoltSink.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::FakeRuntime;
using telemetry::testing::NoltStreamEncoder;

void encodeFrames(NoltStreamEncoder& encoder, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
        encoder.object(".time", {"name", "delta"}).string(".qvx.frame").integer(16000);
        encoder.object(".span", {"name", "span", "delta"}).string("work." + std::to_string(frame % 7)).integer(500).integer(600);
    }
}

void sendFrames(FakeRuntime& runtime, NoltStreamEncoder& encoder, int frames)
{
    encodeFrames(encoder, frames);
    const std::vector<std::uint8_t> bytes = encoder.take();
    runtime.send(bytes.data(), bytes.size());
}

// Frames at a steady rate for a while, sent in the small writes of a busy runtime: each pass sends those due by now.
class FrameStream {
public:
    void start(int perSecond, int seconds)
    {
        perSecond_ = perSecond;
        sent_ = 0;
        total_ = static_cast<std::int64_t>(perSecond) * seconds;
        start_ = std::chrono::steady_clock::now();
    }

    void pass(FakeRuntime& runtime, NoltStreamEncoder& encoder)
    {
        if (sent_ >= total_)
            return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const std::int64_t due = std::min(total_, static_cast<std::int64_t>(elapsed * perSecond_));
        if (due > sent_)
            sendFrames(runtime, encoder, static_cast<int>(due - sent_));
        sent_ = std::max(sent_, due);
    }

private:
    int perSecond_ = 0;
    std::int64_t sent_ = 0;
    std::int64_t total_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// A value longer than one piece written as a runtime writes it, piece by piece, each on its way before the next.
void sendUpload(FakeRuntime& runtime, NoltStreamEncoder& encoder, std::size_t vertexBytes, std::size_t fragmentBytes)
{
    constexpr std::size_t piece = 4096;
    telemetry::testing::programUpload(encoder, vertexBytes, fragmentBytes);
    const std::vector<std::uint8_t> bytes = encoder.take();
    for (std::size_t sent = 0; sent < bytes.size(); sent += piece) {
        runtime.send(bytes.data() + sent, std::min(piece, bytes.size() - sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Command {
    std::string method;
    std::string parameter;
};

// The profiler's requests as they arrive on the connection, decoded on a thread of their own.
class CommandReader {
public:
    explicit CommandReader(FakeRuntime& runtime) : runtime_(runtime), thread_([this] { read(runtime_); }) {}

    ~CommandReader()
    {
        runtime_.close();
        thread_.join();
    }

    std::vector<Command> take()
    {
        std::vector<Command> taken;
        const std::lock_guard<std::mutex> lock(mutex_);
        taken.swap(commands_);
        return taken;
    }

private:
    // Until the connection ends or brings what is no request: byte by byte, since commands are few and short.
    void read(FakeRuntime& runtime)
    {
        telemetry::testing::RecordingNoltSink sink;
        telemetry::NoltStreamReader reader(sink);
        try {
            for (std::vector<std::uint8_t> byte = runtime.read(1); !byte.empty(); byte = runtime.read(1)) {
                reader.feed(byte.data(), byte.size());
                collect(sink.events);
            }
        } catch (const std::exception& problem) {
            std::fprintf(stderr, "session-fake-runtime: %s\n", problem.what());
        }
    }

    // Events of whole ".request" objects: begin, method, its string, params, its value, id, its value, end.
    void collect(std::vector<std::string>& events)
    {
        const auto text = [](const std::string& event) {
            const std::size_t quote = event.find('\'');
            return quote == std::string::npos ? std::string() : event.substr(quote + 1, event.size() - quote - 2);
        };
        std::size_t used = 0;
        while (events.size() - used >= 8 && events[used] == "begin .request") {
            const std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back({text(events[used + 2]), text(events[used + 4])});
            used += 8;
        }
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(used));
    }

    FakeRuntime& runtime_;
    std::mutex mutex_;
    std::vector<Command> commands_;
    std::thread thread_;
};

struct StreamOptions {
    std::string version = "3,2";
    std::vector<std::pair<std::string, std::string>> status;  // (record name, category)
    int pause = -1;
};

bool parseOption(const std::string& option, StreamOptions& options)
{
    const std::size_t equals = option.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = option.substr(0, equals);
    const std::string value = option.substr(equals + 1);
    if (key == "version")
        options.version = value;
    else if (key == "pause" && (value == "true" || value == "false"))
        options.pause = value == "true";
    else if (key == "start" || key == "enable")
        options.status.emplace_back(".tlm.category." + key, value);
    else
        return false;
    return true;
}

void sendValue(FakeRuntime& runtime, NoltStreamEncoder& encoder, const std::string& name, const std::string& value)
{
    encoder.object(".value", {"name", "value"}).string(name).string(value);
    const std::vector<std::uint8_t> bytes = encoder.take();
    runtime.send(bytes.data(), bytes.size());
}

void sendPause(FakeRuntime& runtime, NoltStreamEncoder& encoder, bool paused)
{
    encoder.object(".value", {"name", "value"}).string(".tlm.player.pause").boolean(paused);
    const std::vector<std::uint8_t> bytes = encoder.take();
    runtime.send(bytes.data(), bytes.size());
}

// Writes the command down and reports the state it asks for.
void answer(FakeRuntime& runtime, NoltStreamEncoder& encoder, const Command& command, const fs::path& log)
{
    std::ofstream(log, std::ios::app) << command.method << ' ' << command.parameter << '\n';
    if (command.method == ".player.pause" || command.method == ".player.resume")
        sendPause(runtime, encoder, command.method == ".player.pause");
    else if (command.method.rfind(".category.", 0) == 0)
        sendValue(runtime, encoder, ".tlm" + command.method, command.parameter);
}

// FOLDER/NAME holds the text, whole: written beside it, then renamed.
void mark(const fs::path& folder, const std::string& name, const std::string& text = "\n")
{
    const fs::path part = folder / (name + ".part");
    std::ofstream(part) << text;
    fs::rename(part, folder / name);
}

// Runs until FOLDER holds "end" or 60 seconds pass without "frames"; each "frames" file is removed and calls more()
// with its text, and every pass calls each().
template <class More, class Each>
void follow(const fs::path& folder, More more, Each each)
{
    auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < quiet && !fs::exists(folder / "end")) {
        if (fs::exists(folder / "frames")) {
            std::ifstream in(folder / "frames");
            const std::string request((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            fs::remove(folder / "frames");
            more(request);
            quiet = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        }
        each();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int stream(std::uint16_t port, const std::string& name, const fs::path& folder, const StreamOptions& options)
{
    FakeRuntime runtime(port);
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string(options.version);
    encoder.object(".value", {"name", "value"}).string(".qvx.name").string(name);
    sendFrames(runtime, encoder, 0);
    for (const auto& [record, category] : options.status)
        sendValue(runtime, encoder, record, category);
    if (options.pause >= 0)
        sendPause(runtime, encoder, options.pause == 1);
    CommandReader commands(runtime);
    FrameStream frameStream;
    std::uint64_t told = 0;
    follow(
        folder,
        [&](const std::string& request) {
            std::istringstream words(request);
            std::string first;
            std::size_t vertexBytes = 0;
            std::size_t fragmentBytes = 0;
            int perSecond = 0;
            int seconds = 0;
            if (words >> first && first == "upload" && words >> vertexBytes >> fragmentBytes)
                sendUpload(runtime, encoder, vertexBytes, fragmentBytes);
            else if (first == "rate" && words >> perSecond >> seconds)
                frameStream.start(perSecond, seconds);
            else
                sendFrames(runtime, encoder, std::atoi(first.c_str()));
        },
        [&] {
            frameStream.pass(runtime, encoder);
            for (const Command& command : commands.take())
                answer(runtime, encoder, command, folder / "commands");
            if (runtime.sentBytes() != told)
                mark(folder, "sent", std::to_string(told = runtime.sentBytes()));
        });
    runtime.close();
    return 0;
}

int capture(std::uint16_t port, const fs::path& file, std::size_t split, const fs::path& folder)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || split > bytes.size())
        throw std::runtime_error("cannot read the capture's " + std::to_string(split) + " bytes");
    FakeRuntime runtime(port);
    runtime.send(bytes.data(), split);
    bool sent = false;
    follow(
        folder,
        [&](const std::string&) {
            if (!sent)
                runtime.send(bytes.data() + split, bytes.size() - split);
            sent = true;
        },
        [] {});
    runtime.close();
    return 0;
}

int request(std::uint16_t port, const fs::path& out)
{
    FakeRuntime runtime(port);
    runtime.send("*MC1*");
    const std::string answer = runtime.readToEnd();
    const fs::path part = out.string() + ".part";
    std::ofstream(part, std::ios::binary) << answer;
    fs::rename(part, out);
    return 0;
}

// Whether the profiler has closed the connection; what it sent is dropped.
bool closedByProfiler(boost::asio::ip::tcp::socket& connection)
{
    char byte;
    boost::system::error_code error;
    while (connection.read_some(boost::asio::buffer(&byte, 1), error) > 0) {
    }
    return error && error != boost::asio::error::would_block;
}

// Connections as anyone who can reach the port can make them: connection i sends opening(i, version), given a
// runtime's version object, then nothing.
template <class Opening>
int hold(std::uint16_t port, int count, const fs::path& folder, Opening opening)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;  // more connections than the program may have descriptors
    setrlimit(RLIMIT_NOFILE, &files);
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    const std::vector<std::uint8_t> version = encoder.take();
    boost::asio::io_context io;
    std::vector<boost::asio::ip::tcp::socket> connections;
    const boost::asio::ip::tcp::endpoint profiler(boost::asio::ip::address_v4::loopback(), port);
    for (int i = 0; i < count; ++i) {
        boost::asio::ip::tcp::socket& connection = connections.emplace_back(io);
        connection.connect(profiler);
        boost::asio::write(connection, boost::asio::buffer(opening(i, version)));
        connection.non_blocking(true);
    }
    mark(folder, "connected");
    std::size_t open = connections.size();
    follow(folder, [](const std::string&) {}, [&] {
        if (open == 0)
            return;
        for (boost::asio::ip::tcp::socket& connection : connections) {
            if (connection.is_open() && closedByProfiler(connection)) {
                connection.close();
                --open;
            }
        }
        if (open == 0)
            mark(folder, "closed");
    });
    return 0;
}

int file(const fs::path& path, int frames)
{
    telemetry::testing::KvlOptions options;
    options.frames = frames;
    const std::vector<std::uint8_t> bytes = telemetry::testing::makeKvl(options);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "file")
        return file(argv[2], std::atoi(argv[3]));
    const std::string mode = argc > 2 ? argv[2] : "";
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    try {
        StreamOptions options;
        bool known = true;
        for (int i = 5; i < argc; ++i)
            known = known && parseOption(argv[i], options);
        if (port > 0 && port < 65536 && mode == "stream" && argc >= 5 && known)
            return stream(static_cast<std::uint16_t>(port), argv[3], argv[4], options);
        if (port > 0 && port < 65536 && mode == "capture" && argc == 6)
            return capture(static_cast<std::uint16_t>(port), argv[3], std::strtoull(argv[4], nullptr, 10), argv[5]);
        if (port > 0 && port < 65536 && mode == "request" && argc == 4)
            return request(static_cast<std::uint16_t>(port), argv[3]);
        if (port > 0 && port < 65536 && argc == 5 && std::atoi(argv[3]) > 0) {
            const auto held = [&](auto opening) {
                return hold(static_cast<std::uint16_t>(port), std::atoi(argv[3]), argv[4], opening);
            };
            using Bytes = std::vector<std::uint8_t>;
            if (mode == "idle")
                return held([](int, const Bytes&) { return Bytes(); });
            if (mode == "stalled")
                return held([](int i, const Bytes& version) {
                    const std::size_t signature = 8;
                    const std::size_t sent = signature + static_cast<std::size_t>(i) % (version.size() - signature);
                    return Bytes(version.begin(), version.begin() + static_cast<std::ptrdiff_t>(sent));
                });
            if (mode == "whole")
                return held([](int, const Bytes& version) { return version; });
            if (mode == "asking")
                return held([](int, const Bytes&) { return Bytes{'*', 'M', 'C', '1', '*'}; });
            if (mode == "runtimes")
                return held([](int i, const Bytes&) {
                    NoltStreamEncoder encoder;
                    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
                    encoder.object(".value", {"name", "value"}).string(".qvx.name").string(
                        "Runtime " + std::to_string(i + 1) + ".qvx");
                    encodeFrames(encoder, 5);
                    return encoder.take();
                });
        }
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "session-fake-runtime: %s\n", problem.what());
        return 1;
    }
    std::fprintf(stderr, "usage: session-fake-runtime PORT stream NAME FOLDER [OPTION...] | PORT capture FILE SPLIT FOLDER | "
                         "PORT request OUT | PORT idle|stalled|whole|asking|runtimes COUNT FOLDER | file PATH FRAMES\n");
    return 2;
}
