// telemetry-capture: listens for runtimes as the profiler does and reports every capture.
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/database/RunList.h"

#include "platform/environment/Environment.h"
#include "platform/executor/Executor.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = "usage: telemetry-capture [--port N]\n";

std::optional<std::uint16_t> parsePort(int argc, char** argv)
{
    if (argc == 1)
        return telemetry::defaultTelemetryPort;
    if (argc != 3 || std::string_view(argv[1]) != "--port")
        return std::nullopt;
    const std::string text = argv[2];
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long port = std::stoul(text);
    if (port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// The main thread's event loop as the pump's executor.
class MainLoop final : public platform::Executor {
public:
    explicit MainLoop(boost::asio::io_context& io) : io_(io) {}
    void post(std::function<void()> work) override { boost::asio::post(io_, std::move(work)); }

private:
    boost::asio::io_context& io_;
};

// Stands in for the scripts: one line per capture that ended, errors on standard error.
class CaptureReport final : public telemetry::MainThreadPumpHandlers {
public:
    void notifyScriptNewRun(std::int32_t) override {}

    void notifyScriptTelemetryListeners(std::int32_t run, const char* name,
                                        const telemetry::TelemetryEventValue&) override
    {
        if (std::string_view(name) == "activityChange")
            leaveCapture(run);
    }

    std::string requestClientConfigFromScript() override { return {}; }
    void showSeriousErrorDialog() override { std::cerr << "telemetry-capture: an unexpected error; see the log\n"; }
    void reportLocalizedError(const std::string& text) override { std::cerr << defaultText(text) << "\n"; }
    void notifyScriptUnitTestException(const std::string& text) override { std::cerr << text << "\n"; }

private:
    // A capture that ended stays where it is, alone unless it was cut: the room taken beside it for the record of a cut
    // goes as it ends whole, as the program's goes with a capture it keeps whole, so that nothing beside it tells of a
    // cut however this program ends later. A capture that was rejected or refused has no run left.
    static void leaveCapture(std::int32_t run)
    {
        telemetry::RunGuard guard(static_cast<std::uint32_t>(run), false);
        const telemetry::Run* captured = guard.run();
        if (!captured)
            return;
        const std::optional<telemetry::CaptureLoss> loss = captured->captureLoss();
        if (captured->fileState() == telemetry::Run::temporaryFile && !loss)
            telemetry::removeCaptureLossRecord(captured->path());
        printRun(run, *captured, loss);
    }

    // "run R: F frames, B bytes[, cut: K of N bytes kept], capture PATH": the path last, as it may hold anything.
    static void printRun(std::int32_t run, const telemetry::Run& captured,
                         const std::optional<telemetry::CaptureLoss>& loss)
    {
        std::error_code error;
        std::uint64_t bytes = std::filesystem::file_size(captured.path(), error);
        if (error)
            bytes = captured.bytesWritten();
        std::cout << "run " << run << ": " << captured.database->getFrameCount() << " frames, " << bytes << " bytes";
        if (loss)
            std::cout << ", cut: " << loss->bytesKept << " of " << loss->bytesReceived << " bytes kept";
        std::cout << ", capture " << captured.path().string() << std::endl;
    }

    // "$$$/key=default text" shows its default text.
    static std::string defaultText(const std::string& text)
    {
        const std::size_t equals = text.find('=');
        return text.rfind("$$$/", 0) == 0 && equals != std::string::npos ? text.substr(equals + 1) : text;
    }
};

void stopEveryConnection()
{
    telemetry::RunListGuard guard(false);
    for (const std::uint32_t id : guard.list().openIds())
        if (telemetry::Run* run = guard.list().getRun(id, true)) {
            run->stop();
            run->unlock(true);
        }
}

// Stops listening, ends every connection once what it received is decoded, and reports them as it leaves their
// captures.
void stopCapturing()
{
    telemetry::stopTelemetryListener();
    do
        stopEveryConnection();  // again for connections that were still being set up
    while (!telemetry::Worker::waitForAllConnections(std::chrono::milliseconds(100)));
    telemetry::drainMainThreadPump();
}

}

int main(int argc, char** argv)
{
    // As in the program: a write past a file size limit fails ("File too large") as on a full disk and cuts that one
    // capture, rather than the limit's signal ending the program and every capture with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The service advertisement goes through Avahi's compatibility library, which otherwise warns
    // on standard error at every start about a choice the user cannot change. Set before any thread.
    platform::setEnvironmentVariable("AVAHI_COMPAT_NOWARN", "1");
    const std::optional<std::uint16_t> port = parsePort(argc, argv);
    if (!port) {
        std::cerr << usage;
        return 2;
    }
    boost::asio::io_context io;
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    telemetry::installMainThreadPumpHandlers(std::make_shared<CaptureReport>());
    telemetry::installMainThreadExecutor(std::make_shared<MainLoop>(io));

    telemetry::startTelemetryListener(*port, true);
    const std::uint16_t listening = telemetry::waitForTelemetryListener();
    if (listening == 0) {
        telemetry::drainMainThreadPump();
        std::cerr << "telemetry-capture: cannot listen on port " << *port << "\n";
        return 1;
    }
    std::cout << "listening on port " << listening << std::endl;

    signals.async_wait([&](const boost::system::error_code&, int) {
        stopCapturing();
        io.stop();
    });
    io.run();
    std::cout << "stopped" << std::endl;
    return 0;
}
