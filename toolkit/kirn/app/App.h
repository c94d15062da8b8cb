// The application object: event loop, settings, resources, workspace, main menu, activation messages and the
// application's place at the end of the command chain.
#pragma once

#include "toolkit/kirn/app/AppActivationMessage.h"
#include "toolkit/kirn/messaging/Listener.h"
#include "toolkit/kirn/uisupport/CommandHandler.h"
#include "toolkit/qelcore/proplist/PropList.h"

#include <boost/intrusive_ptr.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace qelui::utility {
class OSMenu;
class ResourceManager;
class VellamImageResourceCache;
}
namespace qelui::ui {
class OS_Window;
}

namespace kirn::workspace {
class Workspace;
}
namespace qelworkspace::workspace {
class BuiltInWorkspaceProviderBase;
class Manager;
}

namespace kirn::app {

class OS_AppBase {
public:
    OS_AppBase();
    virtual ~OS_AppBase();

    // Runs the event loop until EndEventLoop; returns its exit code.
    int32_t RunEventLoop();
    // Ends the running event loop; before one runs, the next one ends at once.
    void EndEventLoop(int32_t code = 0);
    bool IsRunningEventLoop() const { return running_; }

    virtual bool InitApplication() { return true; }
    virtual void TerminateApplication() {}

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
    bool running_ = false;
    bool endRequested_ = false;
    int32_t exitCode_ = 0;
};

using AppActivationNotifier = messaging::Broadcaster<const AppActivationMessage&>;

class AppBase : public OS_AppBase {
public:
    explicit AppBase(const std::u16string& appName);
    ~AppBase() override;

    const std::u16string& GetAppName() const { return appName_; }

    // Settings, read by LoadAppSettings and written by SaveAppSettings.
    qelcore::proplist::PropList* GetAppSettings() { return &settings_; }
    // The settings file: "Settings.json" in the application's folder under the user's configuration folder.
    virtual std::filesystem::path GetAppSettingsFileName() const;
    // An unreadable file is set aside (renamed with ".unreadable") and logged; the settings then start empty.
    void LoadAppSettings();
    // Throws qelcore::filesupport::FileException when the file cannot be written (a FileWriteException, with the
    // file and the system's reason, when the system refused it). Called during Terminate, it is the end's save.
    void SaveAppSettings();

    qelui::utility::ResourceManager* GetAppResourceManager() { return resources_.get(); }
    qelui::utility::VellamImageResourceCache* GetVellamImageCache() { return imageCache_.get(); }

    // The docking workspace, the provider of its built-in layouts and the manager of its named layouts; null
    // until InitWorkspace.
    workspace::Workspace* GetWorkspace() { return workspace_.get(); }
    qelworkspace::workspace::Manager* GetWorkspaceManager() { return workspaceManager_.get(); }
    qelworkspace::workspace::BuiltInWorkspaceProviderBase* GetWorkspaceProvider() { return workspaceProvider_.get(); }
    // Makes the workspace, the provider and the manager through the Create operations, then lets the manager
    // bring back the layout of the last exit.
    void InitWorkspace();
    // Keeps the layout for the next start and ends the workspace.
    void TerminateWorkspace();

    // The application's start: the error manager, the localizer, the settings, the resources, the workspace with
    // its provider and manager, the console's tab creator and the command registry, then InitApplication, the
    // default layout, the menus and the main window shown. False when InitApplication fails.
    bool Initialize();
    // The application's end: the layout kept for the next start, TerminateApplication, the workspace ended and
    // the settings saved (a failure logged), unless TerminateApplication saved them itself, as one that tells the
    // user what could not be kept does. Does nothing more after the first call.
    void Terminate();

    qelui::utility::OSMenu* GetMainMenu() const { return mainMenu_.get(); }
    void SetMainMenu(qelui::utility::OSMenu* menu);
    // Shows the main menu as the main window's menu bar, its states asked of the command chain as a menu opens
    // and its items performed through it; false without a menu or a main window.
    bool AttachMainMenu();

    AppActivationNotifier& GetAppActivationNotifier() { return activation_; }

    // Commands from this id on are disabled unless a handler enables them.
    void AutoDisableUserCmds(int32_t firstId) { autoDisableFrom_ = firstId; }
    int32_t GetAutoDisableUserCmds() const { return autoDisableFrom_; }

    // The idle tick: calls DoIdle.
    void OnIdle() { DoIdle(); }

protected:
    // The creation operations that Initialize calls, in its order.
    virtual void CreateErrorManager() {}
    virtual void CreateLocalizer() {}
    virtual void InitResourceManager() {}
    virtual void CreateConsoleTabCreator(workspace::Workspace& workspace) {}
    virtual void LoadCommandRegistry() {}
    // The base brings back the layout of the last exit, else the provider's first.
    virtual void ApplyDefaultWorkspace();
    virtual void InitMenus() {}
    // The base shows the workspace's main window.
    virtual void ShowMainWindow();

    // The workspace, the provider and the manager, made through the Create operations; no layout yet.
    void MakeWorkspace();
    // The layout in use written for the next start; the manager's TakeWriteFailure then gives this write's failure.
    void KeepWorkspaceLayout();
    // The workspace, the manager and the provider deleted without writing anything.
    void EndWorkspace();

    virtual void DoIdle() {}
    virtual std::unique_ptr<workspace::Workspace> CreateWorkspace();
    virtual std::unique_ptr<qelworkspace::workspace::BuiltInWorkspaceProviderBase> CreateWorkspaceProvider();
    // The base keeps layouts in the application's workspace folders.
    virtual std::unique_ptr<qelworkspace::workspace::Manager> CreateWorkspaceManager();

private:
    std::u16string appName_;
    qelcore::proplist::PropList settings_;
    std::unique_ptr<qelui::utility::ResourceManager> resources_;
    std::unique_ptr<qelui::utility::VellamImageResourceCache> imageCache_;
    std::unique_ptr<workspace::Workspace> workspace_;
    std::unique_ptr<qelworkspace::workspace::BuiltInWorkspaceProviderBase> workspaceProvider_;
    std::unique_ptr<qelworkspace::workspace::Manager> workspaceManager_;
    boost::intrusive_ptr<qelui::utility::OSMenu> mainMenu_;
    AppActivationNotifier activation_;
    struct ActivationWatch;
    std::unique_ptr<ActivationWatch> activationWatch_;
    int32_t autoDisableFrom_ = 0;
    bool initialized_ = false;
    bool ending_ = false;
    bool settingsSavedInEnd_ = false;
};

// The process's one application; it is the last handler of the command chain and routes keys to its shortcuts.
class App : public AppBase, public uisupport::CommandHandler {
public:
    explicit App(const std::u16string& appName);
    ~App() override;

    // Null while no application exists.
    static App* GetApp();
};

}

namespace kirn::utility {
// The framework's own resources: the toolkit's resource manager and image cache.
qelui::utility::ResourceManager* GetResourceManager();
qelui::utility::VellamImageResourceCache* GetVellamImageCache();
}
