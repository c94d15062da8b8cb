// A runtime for the program's probe runs, started by their scripts:
//   session-fake-runtime PORT stream NAME FOLDER: connects, sends the stream's version and the movie name NAME, then
//     follows FOLDER: a file "frames" holding N sends N frames (the file is then removed), a file "end" disconnects;
//     after 60 seconds without either it disconnects too;
//   session-fake-runtime PORT capture FILE SPLIT FOLDER: connects and sends the capture FILE's first SPLIT bytes (a 3D
//     stream for runs recorded in 3D standby; the program lists a live run once its movie name has come), the rest
//     once a file "frames" appears in FOLDER (it is then removed); "end" or 60 quiet seconds disconnect as above;
//   session-fake-runtime PORT request OUT: asks for the client configuration and writes the answer to OUT (whole,
//     through a rename);
//   session-fake-runtime file PATH FRAMES: writes a capture file of FRAMES frames.
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::FakeRuntime;
using telemetry::testing::NoltStreamEncoder;

void sendFrames(FakeRuntime& runtime, NoltStreamEncoder& encoder, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
        encoder.object(".time", {"name", "delta"}).string(".qvx.frame").integer(16000);
        encoder.object(".span", {"name", "span", "delta"}).string("work." + std::to_string(frame % 7)).integer(500).integer(600);
    }
    const std::vector<std::uint8_t> bytes = encoder.take();
    runtime.send(bytes.data(), bytes.size());
}

// Runs until FOLDER holds "end" or 60 seconds pass without "frames"; each "frames" file is removed and calls more().
template <class More>
void follow(const fs::path& folder, More more)
{
    auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < quiet && !fs::exists(folder / "end")) {
        if (fs::exists(folder / "frames")) {
            int frames = 0;
            std::ifstream(folder / "frames") >> frames;
            fs::remove(folder / "frames");
            more(frames);
            quiet = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int stream(std::uint16_t port, const std::string& name, const fs::path& folder)
{
    FakeRuntime runtime(port);
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    encoder.object(".value", {"name", "value"}).string(".qvx.name").string(name);
    sendFrames(runtime, encoder, 0);
    follow(folder, [&](int frames) { sendFrames(runtime, encoder, frames); });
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
    follow(folder, [&](int) {
        if (!sent)
            runtime.send(bytes.data() + split, bytes.size() - split);
        sent = true;
    });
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
        if (port > 0 && port < 65536 && mode == "stream" && argc == 5)
            return stream(static_cast<std::uint16_t>(port), argv[3], argv[4]);
        if (port > 0 && port < 65536 && mode == "capture" && argc == 6)
            return capture(static_cast<std::uint16_t>(port), argv[3], std::strtoull(argv[4], nullptr, 10), argv[5]);
        if (port > 0 && port < 65536 && mode == "request" && argc == 4)
            return request(static_cast<std::uint16_t>(port), argv[3]);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "session-fake-runtime: %s\n", problem.what());
        return 1;
    }
    std::fprintf(stderr, "usage: session-fake-runtime PORT stream NAME FOLDER | PORT capture FILE SPLIT FOLDER | PORT request OUT | "
                         "file PATH FRAMES\n");
    return 2;
}
