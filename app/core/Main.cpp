// pelisca: the profiler's desktop program.
//   pelisca [OPTION...] [FILE]
// One instance runs per user: a second start hands its arguments to the running one and ends. SIGTERM, SIGINT and
// SIGHUP end it as File > Exit does, without asking (a file's load stops first, as at Cancel); the captures never saved
// are kept for the next start. A file size limit ends nothing: a write past it fails (EFBIG) and its writer reports the
// error as on a full disk.
// Exit status: 0 normal end; 1 handed over to the running instance; 2 a fatal syntax error in the options;
// 3 no display, or the start failed; 4 failed tests; 5 a test run not ended in time.
#include "app/core/App.h"
#include "app/core/CapturesKeptAtExit.h"
#include "app/core/CommandLine.h"
#include "app/core/DebugTrace.h"
#include "app/core/HandOverServer.h"
#include "app/core/RunFlags.h"
#include "app/core/SingleInstance.h"
#include "app/core/Startup.h"
#include "app/core/TerminationWatch.h"

#include "platform/descriptors/Descriptors.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/qt/Application.h"

#include <QApplication>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

enum Status { ended = 0, handedOver = 1, badSyntax = 2, notStarted = 3 };

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// $XDG_STATE_HOME/Pelisca/console.log, else the same under ~/.local/state.
void OpenConsoleLog()
{
    std::filesystem::path state;
    if (IsSet("XDG_STATE_HOME"))
        state = std::getenv("XDG_STATE_HOME");
    else if (IsSet("HOME"))
        state = std::filesystem::path(std::getenv("HOME")) / ".local" / "state";
    else
        return;
    const std::filesystem::path folder = state / "Pelisca";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error)
        qelcore::utility::SetConsoleLogFile(folder / "console.log");
}

struct Instance {
    std::optional<std::filesystem::path> socket;
    std::optional<pelisca::InstanceLock> lock;
    bool First() const { return lock && lock->Held(); }
};

void TakeInstance(Instance& instance)
{
    if (const std::optional<std::filesystem::path> folder = pelisca::InstanceFolder()) {
        instance.socket = pelisca::InstanceSocketPath(*folder);
        instance.lock.emplace(*folder);
    }
}

std::unique_ptr<pelisca::HandOverServer> Serve(const Instance& instance, pelisca::App& app)
{
    if (!instance.First())
        return nullptr;
    const int fd = pelisca::ListenOnInstanceSocket(*instance.socket);
    if (fd < 0) {
        qelcore::utility::WriteConsoleLogLine("Cannot listen on " + instance.socket->string());
        return nullptr;
    }
    return std::make_unique<pelisca::HandOverServer>(
        fd, ::getuid(), [&app](const pelisca::HandOver& handOver) { app.ReceiveHandOver(handOver); });
}

int Run(int argc, char** argv)
{
    const std::vector<std::string> tokens(argv + 1, argv + argc);
    std::error_code error;
    const std::string workingFolder = std::filesystem::current_path(error).string();
    Instance instance;
    TakeInstance(instance);
    if (instance.socket && !instance.First() &&
        pelisca::HandOverToRunningInstance(*instance.socket, {workingFolder, tokens}))
        return handedOver;
    boost::program_options::variables_map options;
    if (!pelisca::ParseCommandlineArgs(tokens, options))
        return badSyntax;
    std::unique_ptr<QApplication> application;
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY")) {
        QCoreApplication::setApplicationName(QStringLiteral("Pelisca"));
        application = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::EnvironmentElseDisplay);
    }
    if (!application) {
        std::fprintf(stderr, "pelisca: no display\n");
        return notStarted;
    }
    pelisca::App app;
    const pelisca::TerminationWatch termination([&app](int signal) { app.EndWithoutAsking(signal); });
    pelisca::armCaptureKeepingAtExit();
    const std::unique_ptr<pelisca::HandOverServer> server = Serve(instance, app);
    int status = notStarted;
    if (pelisca::AppStartup(app, options, workingFolder)) {
        pelisca::AddExitCommand(app);
        app.WatchTestRun();
        status = app.RunEventLoop();
    } else {
        std::fprintf(stderr, "pelisca: the start failed\n");
    }
    app.Terminate();
    pelisca::disarmCaptureKeepingAtExit();
    return status;
}

}

int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN);
    // Runtimes and the window share the descriptors; a desktop's soft limit is often a fraction of what is allowed.
    platform::raiseDescriptorLimit();
    pelisca::EnableTraceFromEnvironment();
    OpenConsoleLog();
    return Run(argc, argv);
}
