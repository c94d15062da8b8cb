// The application, its resources, workspace, main window and console panel, and the event loop of qellua-run.
#include "tools/qellua_run/Desktop.h"

#include "qellua/EmbeddedScripts.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/filesupport/Dir.h"
#include "toolkit/qelui/qt/Application.h"
#include "toolkit/qelui/utility/ResourceManager.h"
#include "toolkit/qelworkspace/qt/MainWindowView.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"
#include "toolkit/qelworkspace/workspace/Manager.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <stdlib.h>

#include <algorithm>
#include <string>

namespace qellua_run {

namespace {

using qelworkspace::sharedui::ConsolePanel;
namespace workspaceutils = qelworkspace::workspace::workspaceutils;

// The application of a run: it keeps its workspace layouts in a folder of its own, which goes with it, so that a run
// restores nothing it did not load itself and leaves nothing for the next.
class RunApp : public kirn::app::App {
public:
    RunApp() : App(u"qellua-run") {}
    ~RunApp() override
    {
        std::error_code error;
        // The error code overload keeps a failed removal from throwing out of the destructor. The
        // folder is empty when no workspace manager was created, and then there is nothing to
        // remove.
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }

protected:
    std::unique_ptr<qelworkspace::workspace::Manager> CreateWorkspaceManager() override
    {
        std::string pattern = (qelcore::filesupport::Dir::TempDir().Path() / "qellua-run-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so the string must be writable and
        // afterwards holds the real path.
        if (!mkdtemp(pattern.data()))
            return nullptr;
        // Set only once the folder exists, so the destructor removes nothing but a folder this run
        // made.
        folder_ = pattern;
        const qelcore::filesupport::Dir root(folder_);
        workspaceutils::WorkspaceDirs dirs{root.GetSubdir(u"Saved"), root.GetSubdir(u"Modified"),
                                           root.GetSubdir(u"LastUsed")};
        std::error_code error;
        // The folders are created before the dirs are moved into the manager.
        for (const qelcore::filesupport::Dir* dir : {&dirs.saved, &dirs.modified, &dirs.lastUsed})
            std::filesystem::create_directories(dir->Path(), error);
        return std::make_unique<qelworkspace::workspace::Manager>(GetWorkspace(), std::move(dirs),
                                                                  GetWorkspaceProvider());
    }

private:
    std::filesystem::path folder_;
};

int Milliseconds(double seconds)
{
    // 1.5 seconds gives 1500 and a negative time gives 0. The upper bound lies below the largest
    // 32-bit int, so the cast cannot overflow.
    return static_cast<int>(std::clamp(seconds * 1000, 0.0, 2.0e9));
}

void ShowMainWindow(kirn::workspace::Workspace& workspace, const DesktopOptions& options)
{
    auto* view = dynamic_cast<qelworkspace::qt::MainWindowView*>(workspace.GetMainTopLevelWindow()->GetView());
    if (!view)
        return;
    view->show();
    view->ResizeClient(options.width, options.height);
}

}

std::unique_ptr<Desktop> Desktop::Open(int& argc, char** argv, const DesktopOptions& options, std::string& reason)
{
    std::unique_ptr<Desktop> desktop(new Desktop);
    desktop->application_ = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::EnvironmentElseOffscreen);
    if (!desktop->application_) {
        reason = "no display";
        return nullptr;
    }
    desktop->app_ = std::make_unique<RunApp>();
    qelui::utility::ResourceManager& resources = *desktop->app_->GetAppResourceManager();
    // Scripts and resource folder are set before the workspace is initialised, so they are in
    // place when it comes up.
    qellua::AddEmbeddedScripts(resources);
    if (options.resources)
        resources.SetResourceFolder(*options.resources);
    desktop->app_->InitWorkspace();
    kirn::workspace::Workspace* workspace = desktop->app_->GetWorkspace();
    if (!workspace) {
        reason = "no workspace";
        return nullptr;
    }
    // The creator is registered before the toggle below asks for a tab of its type.
    workspace->RegisterTabCreator(std::make_unique<ConsolePanel::TabCreator>());
    qelworkspace::workspace::WorkspaceUtils::ToggleTabState(workspace, ConsolePanel::GetTabType(), false);
    ShowMainWindow(*workspace, options);
    // Lets the work queued by showing the window and toggling the tab run before the panel is
    // looked for.
    DeliverPendingEvents();
    if (!ConsolePanel::GetInstance()) {
        reason = "no console panel";
        return nullptr;
    }
    return desktop;
}

Desktop::~Desktop()
{
    // An Open that gave up early destroys a desktop whose app was never made, hence the check.
    if (app_)
        app_->TerminateWorkspace();
    // Objects the workspace marked for later deletion are destroyed here, while the app still
    // exists.
    DeliverPendingEvents();
    // The app goes before the Qt application, because widgets must not outlive it.
    app_.reset();
    application_.reset();
}

void Desktop::DeliverPendingEvents()
{
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletions when called outside an event loop, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Desktop::Pump(double seconds)
{
    QEventLoop loop;
    // The timer is tied to the local loop, which keeps handling events until the time is up.
    QTimer::singleShot(Milliseconds(seconds), &loop, &QEventLoop::quit);
    loop.exec();
}

bool Desktop::RunEventLoop(double seconds)
{
    // A Quit made before the loop starts is remembered, and the call then returns true at once
    // without running it.
    if (!quitRequested_) {
        QTimer deadline;
        deadline.setSingleShot(true);
        // A negative time sets no deadline, and the loop runs until something else ends it.
        if (seconds >= 0) {
            // Ends the loop without setting the quit flag, so the result is false when only the
            // time ran out.
            QObject::connect(&deadline, &QTimer::timeout, [this] { app_->EndEventLoop(0); });
            deadline.start(Milliseconds(seconds));
        }
        app_->RunEventLoop();
    }
    const bool quit = quitRequested_;
    // Reset so that a later run does not end because of this request.
    quitRequested_ = false;
    return quit;
}

void Desktop::Quit()
{
    // Set even when no loop is running, so that the next RunEventLoop sees it.
    quitRequested_ = true;
    if (app_->IsRunningEventLoop())
        app_->EndEventLoop(0);
}

}
