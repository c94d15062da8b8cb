// The program's application object: its own objects for the framework's start, the one script state, and the
// events that reach the scripts (idle ticks, files to open, hand-overs, the question whether it may end).
#pragma once

#include "app/core/HandOverMessage.h"

#include "toolkit/kirn/app/App.h"

#include <memory>
#include <string>

struct lua_State;
struct ZtLuaUniverse;
class QTimer;

namespace platform {
class Executor;
}
namespace kirn::uisupport {
class PlatformMenuHelper;
class WorkspacesCmdAttachment;
}

namespace pelisca {

struct ScriptFolders;

namespace testing {
class Harness;
class RunWatchdog;
}

struct AppOptions {
    float brightness = 0;
    bool generateKnownGoods = false;
    bool generateKVLs = false;
    bool debugMenu = false;
};

class App final : public kirn::app::App {
public:
    App();
    ~App() override;
    static App* Get();

    void SetOptions(const AppOptions& options) { options_ = options; }
    const AppOptions& Options() const { return options_; }
    // Null outside InitApplication .. TerminateApplication.
    lua_State* State() const { return state_; }

    // Offers the file to Optimize_openFileFromOS, which tells a file it cannot open and why; the script's answer as a
    // boolean (an error message counts as true).
    bool OpenFile(const std::string& path);
    // Each file in order, made absolute; true when any was opened.
    bool OpenFilesFromOS(const std::vector<std::string>& paths);
    // True without a script state; otherwise Optimize_canShutdown's answer.
    bool CanShutdown();
    // The user asked the program to end (File > Exit, Ctrl+Q, the main window closed): when CanShutdown allows it the
    // event loop ends, and the end then tells what it could not keep for the next start while the window stands.
    void Quit();
    // The arguments of a second start: the window raised, and the file opened when it is the only option.
    void ReceiveHandOver(const HandOver& handOver);
    // The system asked the program to end (a logout, a shutdown): it ends as File > Exit does but without asking,
    // every dialog closed, and the captures never saved are kept for the next start instead of removed.
    void EndWithoutAsking(int signal);

    // Runs tvRunTestAutomation with the six values (empty for nil); the idle tick then watches the tests' end.
    int DoSmokeTest(const std::string* values[6]);
    // In a test run, from now on: a run past its time (PELISCA_TEST_TIMEOUT, or a probe's own limit, from now or
    // from its last progress) is ended with status 5 after ReportTestTimeout, or by the watchdog when the main thread
    // stays busy.
    void WatchTestRun();
    // The scripts name what was running (Unittests_handleTimeout).
    void ReportTestTimeout();

    // The main window, raised to the front (restored when minimised).
    void RaiseMainWindow();
    // The built-in layout's name: the settings' "defaultWorkspaceName", stored there at first.
    std::u16string GetDefaultWorkspaceName();

protected:
    void CreateErrorManager() override;
    void CreateLocalizer() override;
    void InitResourceManager() override;
    void CreateConsoleTabCreator(kirn::workspace::Workspace& workspace) override;
    void LoadCommandRegistry() override;
    std::unique_ptr<qelworkspace::workspace::BuiltInWorkspaceProviderBase> CreateWorkspaceProvider() override;
    void ApplyDefaultWorkspace() override;
    void InitMenus() override;
    void ShowMainWindow() override;
    bool InitApplication() override;
    void TerminateApplication() override;
    void DoIdle() override;

    bool DoHandleCommand(int32_t commandId) override;
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) override;

private:
    void PrepareScriptState(lua_State* L, const ScriptFolders& folders);
    void RunTestIdle();
    void StartIdleTimer();
    void WatchMainWindowClose();

    AppOptions options_;
    bool testAutomationRunning_ = false;
    bool keepUnsavedCaptures_ = false;
    bool quitAsked_ = false;
    bool inIdle_ = false;
    ZtLuaUniverse* universe_ = nullptr;
    lua_State* state_ = nullptr;
    std::shared_ptr<platform::Executor> mainThread_;
    std::unique_ptr<QTimer> idleTimer_;
    std::unique_ptr<testing::RunWatchdog> watchdog_;
    std::unique_ptr<testing::Harness> harness_;
    struct CloseWatch;
    std::unique_ptr<CloseWatch> closeWatch_;
    std::unique_ptr<kirn::uisupport::PlatformMenuHelper> workspaceMenu_;
    kirn::uisupport::WorkspacesCmdAttachment* workspacesAttachment_ = nullptr;
};

}
