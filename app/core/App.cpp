// The program's application object.
#include "app/core/App.h"

#include "app/core/CapturesKeptAtExit.h"
#include "app/core/CommandLine.h"
#include "app/core/DebugTrace.h"
#include "app/core/ListeningReport.h"
#include "app/core/RunFlags.h"
#include "app/core/ScriptStartup.h"
#include "app/core/UILocale.h"
#include "app/host/Demangler.h"
#include "app/host/ErrorHooks.h"
#include "app/host/ErrorManager.h"
#include "app/host/ErrorReports.h"
#include "app/host/TestEnvironment.h"
#include "app/lexivor/Localizer.h"
#include "app/mainwindow/AboutDialog.h"
#include "app/mainwindow/BuiltInWorkspaceProvider.h"
#include "app/mainwindow/MainMenu.h"
#include "app/mainwindow/ThemeSetup.h"
#include "app/progress/ProgressDialogImpl.h"
#include "app/scripting/AppScriptLibraries.h"
#include "app/testing/Harness.h"
#include "app/testing/RunWatchdog.h"

#include "qellua/ConsoleCommand.h"
#include "qellua/EmbeddedScripts.h"
#include "qellua/ScriptState.h"
#include "qellua/ui/PixelImageProxy.h"
#include "qellua/ui/WrapperFactory.h"

#include "panels/control/TreeControl.h"

#include "telemetry/capture/MainThreadPump.h"
#include "toolkit/kirn/app/EventLoopExecutor.h"
#include "toolkit/kirn/uisupport/ErrorReporting.h"
#include "toolkit/kirn/uisupport/SyntheticCmdMgr.h"
#include "toolkit/kirn/uisupport/WorkspacesCmdAttachment.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelcore/filesupport/Dir.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"
#include "toolkit/qelworkspace/workspace/Manager.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include "kernel/Tessivar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <filesystem>

namespace pelisca {

namespace {

// Runs the program around one Lua state, from the framework's start to its end. InitApplication
// opens the state, PrepareScriptState fills it while it is being opened, and TerminateApplication
// closes it; in between, idle ticks, files to open, the about dialog and the question whether to
// end reach global script functions through state_. The entry points that call scripts during the
// run put the Lua stack back to the height they found. Quit, EndWithoutAsking, the test idle check
// and the watchdog can each end the event loop, and the flags set by the first two tell
// TerminateApplication how to finish.
constexpr int32_t kCommandAbout = 35004;
constexpr int32_t kCommandConsole = 35006;
constexpr int kIdleMilliseconds = 100;
// Differs from the 0 of a finished test run and the 4 of a failed one in RunTestIdle, so that
// whoever started the run can tell a timeout from a failure.
constexpr int kTestTimedOutStatus = 5;

using qelworkspace::sharedui::ConsolePanel;
namespace WorkspaceUtils = qelworkspace::workspace::WorkspaceUtils;

// Null without a workspace, without a main top-level window, or when the window's view is not a
// QWidget, so callers test the result before using it.
QWidget* MainWindowOf(kirn::workspace::Workspace* workspace)
{
    if (!workspace || !workspace->GetMainTopLevelWindow())
        return nullptr;
    return dynamic_cast<QWidget*>(workspace->GetMainTopLevelWindow()->GetView());
}

void RunCoverageChunk(lua_State* L)
{
    // The chunk runs with LUA_MULTRET and may leave several results or an error message, so the
    // height is taken first and restored whatever the outcome.
    const int top = lua_gettop(L);
    static const char chunk[] = "tavrelLoadCoverage()";
    // The array's size counts the closing zero byte: 21 bytes for 20 characters of script, hence
    // the minus 1.
    switch (luaL_loadbuffer(L, chunk, sizeof chunk - 1, "")) {
    case 0:
        lua_pcall(L, 0, LUA_MULTRET, 0);
        break;
    case LUA_ERRSYNTAX:
        Trace("ERROR: Lua Syntax Error");
        break;
    case LUA_ERRMEM:
        Trace("ERROR: Lua Memory Error");
        break;
    default:
        Trace("ERROR: Unknown Lua Error");
    }
    lua_settop(L, top);
}

}

// Closing the main window is a request to end, which the scripts may refuse. The first paint of any widget in it is
// traced: the window's own paint does not come while its children cover it.
struct App::CloseWatch : QObject {
    App& app;
    QWidget& window;
    bool painted = false;
    CloseWatch(App& owner, QWidget& mainWindow) : app(owner), window(mainWindow)
    {
        // Two filters lead to the one eventFilter below: this one, which stays, for the window's
        // close event, and the one on the application object for a paint of any widget inside the
        // window.
        window.installEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window) {
            painted = true;
            // The application's filter sees the events of every object on the main thread, so it
            // is taken out as soon as the first paint is traced. Close events still arrive through
            // the window's own filter.
            QCoreApplication::instance()->removeEventFilter(this);
            Trace("main window painted");
        }
        if (watched != &window || event->type() != QEvent::Close)
            return false;
        // Ignoring the event and returning true keep the window open, also when the scripts
        // refuse. While both filters are installed, returning true also stops the event at the
        // application's filter, so Quit runs once for one close.
        event->ignore();
        app.Quit();
        return true;
    }
};

App::App() : kirn::app::App(u"Pelisca")
{
    kirn::uisupport::SyntheticCmdMgr::InitSyntheticCmdMgr(37000);
    AutoDisableUserCmds(35000);
}

App::~App() = default;

// The cast is unchecked: it relies on the framework's application object being an App.
App* App::Get() { return static_cast<App*>(kirn::app::App::GetApp()); }

void App::CreateErrorManager()
{
    qelcore::config::ErrorManager::Install(std::make_unique<ErrorManager>());
    kirn::uisupport::RegisterErrorInterpreter(InterpretError);
    // Test runs keep reports as log lines: nobody is there to close an alert.
    if (!runFlags().testRun)
        SetReportSink([](const std::u16string& text) { kirn::uisupport::ReportError(text); });
}

void App::CreateLocalizer()
{
    const std::string language =
        ChooseUILocale(qelcore::filesupport::Dir::AppDir().Path(), UserLanguage());
    qelcore::Locale::Initialize(qelcore::utility::UTF8to16(language));
    qelcore::config::Localizer::Install(std::make_unique<Localizer>());
    std::setlocale(LC_ALL, "");
    // Has to follow the call for LC_ALL, which sets the number format too. With "C" restored, C
    // number functions read and write 0.5 with a point even where the user's locale writes 0,5.
    std::setlocale(LC_NUMERIC, "C");
}

void App::InitResourceManager()
{
    qelui::utility::ResourceManager& resources = *GetAppResourceManager();
    qellua::AddEmbeddedScripts(resources);
    resources.SetResourceFolder(qelcore::filesupport::commondirs::ResourcesDir().Path());
}

void App::CreateConsoleTabCreator(kirn::workspace::Workspace& workspace)
{
    workspace.RegisterTabCreator(std::make_unique<ConsolePanel::TabCreator>());
}

// The qualifier reaches the free function; the bare name would find this member, which takes no
// argument.
void App::LoadCommandRegistry() { pelisca::LoadCommandRegistry(GetAppResourceManager()); }

std::u16string App::GetDefaultWorkspaceName()
{
    std::u16string name;
    // A stored name wins over the localized one, so the default workspace keeps its name when the
    // interface language changes later.
    if (GetAppSettings()->GetStringValue("defaultWorkspaceName", name))
        return name;
    name = qelcore::config::Localizer::Get()->GetLocalizedString("$$$/tavrel/app/DefaultWorkspaceName=Default");
    GetAppSettings()->SetStringValue("defaultWorkspaceName", name);
    return name;
}

std::unique_ptr<qelworkspace::workspace::BuiltInWorkspaceProviderBase> App::CreateWorkspaceProvider()
{
    return std::make_unique<BuiltInWorkspaceProvider>(GetDefaultWorkspaceName(), GetAppResourceManager());
}

void App::ApplyDefaultWorkspace()
{
    if (qelui::utility::OSMenuP menu = BuildMainMenu(GetAppResourceManager(), options_.debugMenu)) {
        SetMainMenu(menu.get());
        if (GetWorkspaceManager())
            AttachMainMenu();
    }
    if (GetWorkspace() && GetWorkspace()->GetMainTopLevelWindow()) {
        using namespace qelworkspace::workspace;
        // Set before the base class applies the workspace, so that the layout is made with these
        // priorities.
        GetWorkspace()->GetMainTopLevelWindow()->SetStaticElementLayoutPriority(
            {kInsertLeft, kInsertRight, kInsertTop, kInsertBottom});
    }
    kirn::app::App::ApplyDefaultWorkspace();
    if (GetWorkspace())
        GetWorkspace()->ReLayoutTopLevelWindows();
    // Without a script state the layout is still applied, only the scripts are not told of it.
    if (!state_)
        return;
    const int top = lua_gettop(state_);
    CallGlobal(state_, "Optimize_notifySetupWorkspace", 0, 0);
    lua_settop(state_, top);
}

void App::InitMenus()
{
    qelui::utility::OSMenu* submenu = kirn::uisupport::GetWorkspaceSubMenu(kCommandRestoreWorkspace, GetMainMenu());
    if (!submenu || !GetWorkspaceManager())
        return;
    // The attachment was given a bare pointer to the menu helper, so on a repeated call it is
    // removed before the helper is replaced below. TerminateApplication keeps the same order.
    if (workspacesAttachment_)
        RemoveAttachment(workspacesAttachment_);
    workspaceMenu_ = std::make_unique<kirn::uisupport::PlatformMenuHelper>(
        submenu, GetWorkspaceManager(),
        [](int32_t count) { return kirn::uisupport::SyntheticCmdMgr::Get().ReserveCmdRange(count); });
    workspacesAttachment_ = new kirn::uisupport::WorkspacesCmdAttachment(
        GetWorkspace(), GetWorkspaceManager(), workspaceMenu_.get(), kCommandSaveWorkspaceAs, kCommandRestoreWorkspace,
        kCommandDeleteWorkspace, 0, GetDefaultWorkspaceName());
    AddAttachment(workspacesAttachment_);
}

void App::ShowMainWindow()
{
    QWidget* window = MainWindowOf(GetWorkspace());
    if (!window)
        return;
    window->setWindowTitle(QStringLiteral("Pelisca"));
    // One side too small is enough: 180 x 900 becomes 1024 x 768, while 200 x 150 stays as it is.
    if (window->width() < 200 || window->height() < 150)
        window->resize(1024, 768);
    // Made before the base class shows the window, so that the first paint is not missed.
    closeWatch_ = std::make_unique<CloseWatch>(*this, *window);
    kirn::app::App::ShowMainWindow();
}

void App::RaiseMainWindow()
{
    QWidget* window = MainWindowOf(GetWorkspace());
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->raise();
    window->activateWindow();
}

bool App::InitApplication()
{
    const RunFlags flags = runFlags();
    LoadTheme(GetAppResourceManager(), options_.brightness);
    KrInit();
    // Coverage is switched on before the script state is opened, ahead of the bootstrap and the
    // libraries.
    if (flags.coverage) {
        KrLuaCoverage_enableLineCoverage();
        KrLuaCoverage_initCoverage();
    }
    InstallErrorHooks();
    if (!flags.testRun)
        installProgressDialogs();
    const ScriptFolders folders = FindScriptFolders(flags.testRun);
    // PrepareScriptState is called from within the opening, when state_ is still null; that is why
    // it works on the L it is handed and must not use methods that go through state_.
    const qellua::ScriptState opened =
        qellua::OpenScriptState({ScriptPath(folders), [&](lua_State* L) { PrepareScriptState(L, folders); }});
    universe_ = opened.universe;
    state_ = opened.L;
    if (!state_) {
        qelcore::utility::WriteConsoleLogLine("The scripting kernel did not start.");
        return false;
    }
    lua_State* L = state_;
    RunBootstrap(L);
    // Console commands get the main state of L, not L itself. TerminateApplication takes the
    // pointer back before the state is closed.
    qellua::console::ExecLuaConsoleCmd::SetLuaState(lua_getmainstate(L));
    qellua::console::ExecLuaConsoleCmd::Register();
    LoadDefaultKeyMap(GetAppResourceManager());
    // Started only after the bootstrap, so that no tick calls Optimize_doIdle before the scripts
    // had the chance to define it.
    StartIdleTimer();
    return kirn::app::App::InitApplication();
}

// The program's globals and libraries, and in a test run its test globals, the watchdog of its limit and the
// Harness; before the module paths and the loader are set.
void App::PrepareScriptState(lua_State* L, const ScriptFolders& folders)
{
    const bool testRun = runFlags().testRun;
    const int top = lua_gettop(L);
    SetScriptGlobals(L, folders);
    // Adapts the event loop of the calling thread, so this has to run on the main thread, and
    // before the libraries are registered, since they receive the executor.
    mainThread_ = kirn::app::AdaptCurrentEventLoopAsExecutor();
    RegisterAppScriptLibraries(L, {mainThread_, options_.debugMenu, nullptr, true, qellua::vellam::newProxyOverPixels});
    panels::control::registerTreeControl(L);
    lua_settop(L, top);
    ReportListening(L);
    setUnitTestEnvironment(testRun);
    if (!testRun)
        return;
    SetTestGlobals(L, folders, options_.generateKnownGoods, options_.generateKVLs);
    // Only made here; its time starts with WatchTestRun. On a timeout the scripts report first,
    // because ending the loop leads to the closing of their state.
    watchdog_ = std::make_unique<testing::RunWatchdog>([this] {
        ReportTestTimeout();
        EndEventLoop(kTestTimedOutStatus);
    });
    // Holds on to the script state and the watchdog, so the watchdog is made first, and
    // TerminateApplication destroys the harness before it closes the state.
    harness_ = std::make_unique<testing::Harness>(L, *watchdog_);
}

void App::StartIdleTimer()
{
    idleTimer_ = std::make_unique<QTimer>();
    QObject::connect(idleTimer_.get(), &QTimer::timeout, [this] { OnIdle(); });
    idleTimer_->start(kIdleMilliseconds);
}

void App::TerminateApplication()
{
    // The timer goes first, so that no idle tick enters the scripts while the parts below are
    // taken down.
    idleTimer_.reset();
    if (watchdog_)
        watchdog_->Stop();
    if (workspacesAttachment_)
        RemoveAttachment(workspacesAttachment_);
    workspacesAttachment_ = nullptr;
    workspaceMenu_.reset();
    harness_.reset();
    // Runs while the state is still open and before Optimize_shutdown, so the coverage call finds
    // the scripts as the run left them.
    if (state_ && runFlags().coverage)
        RunCoverageChunk(state_);
    StopDemangler();
    // The argument is true only for an end the user asked for: Quit alone gives true, Quit
    // followed by EndWithoutAsking gives false, and so does a test run ended by its idle check.
    if (state_) {
        // An end the system asked for has nobody to answer an alert: its failures are logged.
        lua_pushboolean(state_, quitAsked_ && !keepUnsavedCaptures_);
        CallGlobal(state_, "Optimize_shutdown", 1, 0);
        qelcore::console::CommandRegistry::Get().UnregisterCommand(qellua::console::ExecLuaConsoleCmd::kName);
        qellua::console::ExecLuaConsoleCmd::SetLuaState(nullptr);
        qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    }
    // A copy of the two members is closed, so both are cleared afterwards. From then on OpenFile,
    // CanShutdown and DoIdle return without touching Lua.
    qellua::ScriptState opened{universe_, state_};
    qellua::CloseScriptState(opened);
    state_ = nullptr;
    universe_ = nullptr;
    // Comes after the scripts' shutdown and the closing of their state. The function acts on its
    // first call in the process only, so a later call from the exit hook finds the work done.
    if (keepUnsavedCaptures_)
        keepUnsavedCapturesOnce();
    UnregisterAppScriptLibraries();
    uninstallProgressDialogs();
    kirn::app::App::TerminateApplication();
}

void App::DoIdle()
{
    // A script called from the tick may run an event loop of its own, in which the timer fires
    // again; inIdle_ turns that nested tick away. Ticks are also skipped while a deferred error is
    // being reported or the interface has its timer calls suspended.
    if (inIdle_ || !state_ || kirn::uisupport::ExecutingDeferredReportError() ||
        qelui::ui::UI_NodeManager::Get()->AreTimerCallsSuspended())
        return;
    inIdle_ = true;
    const int top = lua_gettop(state_);
    CallGlobal(state_, "Optimize_doIdle", 0, 0);
    lua_settop(state_, top);
    if (runFlags().testRun)
        RunTestIdle();
    // RunTestIdle leaves the script's answer on the stack, also on its early returns, and relies
    // on this line to drop it.
    lua_settop(state_, top);
    inIdle_ = false;
}

// The automation ends the run: 0 once no asynchronous test runs; a negative answer, another value or an error
// is a failed run.
void App::RunTestIdle()
{
    CallGlobal(state_, "optimize_unit_test_DoIdleLoop", 0, 0);
    if (!testAutomationRunning_)
        return;
    const bool called = CallGlobal(state_, "optimize_unit_test_AsynchTestsRunning", 0, 1);
    // The type itself is tested, so a string such as "0" counts as a failed run, although
    // lua_tonumber would convert it. A positive number lets the run go on until a later tick.
    if (!called || lua_type(state_, -1) != LUA_TNUMBER) {
        EndEventLoop(4);
        return;
    }
    const lua_Number running = lua_tonumber(state_, -1);
    if (running == 0)
        EndEventLoop(0);
    else if (running < 0)
        EndEventLoop(4);
}

bool App::OpenFile(const std::string& path)
{
    if (!state_)
        return false;
    const int top = lua_gettop(state_);
    lua_pushlstring(state_, path.data(), path.size());
    CallGlobal(state_, "Optimize_openFileFromOS", 1, 1);
    const bool opened = lua_toboolean(state_, -1) != 0;
    lua_settop(state_, top);
    return opened;
}

bool App::OpenFilesFromOS(const std::vector<std::string>& paths)
{
    bool any = false;
    // OpenFile stands before the "or", so each path is tried even after one has opened; the other
    // way round, the first success would skip the rest. With the current folder /home/u, "a/../b"
    // is offered as /home/u/b.
    for (const std::string& path : paths)
        any = OpenFile(std::filesystem::absolute(path).lexically_normal().string()) || any;
    return any;
}

bool App::CanShutdown()
{
    if (!state_)
        return true;
    const int top = lua_gettop(state_);
    CallGlobal(state_, "Optimize_canShutdown", 0, 1);
    const bool allowed = lua_toboolean(state_, -1) != 0;
    lua_settop(state_, top);
    return allowed;
}

void App::Quit()
{
    if (!CanShutdown())
        return;
    // Set only once the scripts have agreed, so a refused request leaves no trace for a later end
    // of another kind.
    quitAsked_ = true;
    EndEventLoop(0);
}

void App::ReceiveHandOver(const HandOver& handOver)
{
    RaiseMainWindow();
    boost::program_options::variables_map options;
    if (!ParseCommandlineArgs(handOver.arguments, options))
        return;
    // A file given together with another option, such as a brightness, counts as two, so the
    // window is raised and nothing is opened.
    if (CountOptions(options) != 1 || !HasOption(options, "inputfile"))
        return;
    const std::filesystem::path file = OptionText(options, "inputfile");
    // A relative name is resolved against the sender's folder, not this process's: "/home/u" and
    // "../x" give "/home/x". An absolute name replaces the folder.
    OpenFile((std::filesystem::path(handOver.folder) / file).lexically_normal().string());
}

void App::EndWithoutAsking(int signal)
{
    qelcore::utility::WriteConsoleLogLine("Ending without asking on signal " + std::to_string(signal));
    // Set before the loop ends, because TerminateApplication reads it both for the argument of
    // Optimize_shutdown and for keeping the captures.
    keepUnsavedCaptures_ = true;
    EndEventLoop(0);
    // Dialogs run loops of their own (alerts, file dialogs): nobody is there to answer them.
    QCoreApplication::exit(0);
}

int App::DoSmokeTest(const std::string* values[6])
{
    testAutomationRunning_ = true;
    lua_State* L = state_;
    if (!L)
        return LUA_ERRRUN;
    const int top = lua_gettop(L);
    for (int i = 0; i < 6; ++i) {
        if (!values[i]) {
            lua_pushnil(L);
            continue;
        }
        lua_pushlstring(L, values[i]->data(), values[i]->size());
        // The fourth value reaches the script as a number when its text reads as one: "3" becomes
        // 3, "abc" stays a string. The other five stay strings or nil.
        if (i == 3 && lua_isnumber(L, -1)) {
            const lua_Number number = lua_tonumber(L, -1);
            lua_pop(L, 1);
            lua_pushnumber(L, number);
        }
    }
    // The function is fetched after its arguments and then moved to top + 1, below the six values,
    // where lua_pcall expects it.
    lua_getglobal(L, "tvRunTestAutomation");
    lua_insert(L, top + 1);
    const int status = lua_pcall(L, 6, LUA_MULTRET, 0);
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        Trace(message ? message : "(error object is not a string)");
        telemetry::postTestException("Error in DoSmokeTest");
    }
    lua_settop(L, top);
    return status;
}

void App::WatchTestRun()
{
    // The watchdog exists only in a test run and only after PrepareScriptState, so a call before
    // InitApplication starts nothing.
    if (watchdog_)
        watchdog_->Start(testing::RunLimitFromEnvironment());
}

void App::ReportTestTimeout()
{
    if (!state_)
        return;
    const int top = lua_gettop(state_);
    CallGlobal(state_, "Unittests_handleTimeout", 0, 0);
    lua_settop(state_, top);
}

bool App::DoHandleCommand(int32_t commandId)
{
    if (commandId == kCommandAbout) {
        RunAboutDialog(*GetAppResourceManager(), GetWorkspace(), [this](const qelui::ui::UI_NodeP& root) {
            if (!state_)
                return;
            const int top = lua_gettop(state_);
            // The wrapper that the factory makes for the dialog's root is the one argument of the
            // call. When the factory fails, the script is not called and the dialog does without
            // its part.
            if (qellua::ui::LuaControlWrapperFactory(root, state_))
                CallGlobal(state_, "Optimize_createAboutDialog", 1, 0);
            lua_settop(state_, top);
        });
        return true;
    }
    if (commandId != kCommandConsole)
        return false;
    WorkspaceUtils::ToggleTabState(GetWorkspace(), ConsolePanel::GetTabType(), false);
    return true;
}

bool App::DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText)
{
    // Both start as false, so a command other than the two below comes out disabled and unchecked.
    // The display text is left as the caller gave it.
    enabled = false;
    checked = false;
    if (commandId == kCommandAbout)
        enabled = true;
    if (commandId == kCommandConsole) {
        enabled = true;
        checked = WorkspaceUtils::TabIsShown(GetWorkspace(), ConsolePanel::GetTabType(), nullptr);
    }
    return true;
}

}
