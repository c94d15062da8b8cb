// The application object over Qt's event loop.
#include "toolkit/kirn/app/App.h"

#include "toolkit/kirn/uisupport/KeyCommandManager.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/filesupport/Dir.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/qt/EventTranslation.h"
#include "toolkit/qelui/qt/MenuBar.h"
#include "toolkit/qelui/ui/UI_Dialog.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/OSMenu.h"
#include "toolkit/qelui/utility/ResourceManager.h"
#include "toolkit/qelworkspace/workspace/Manager.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWidget>

namespace kirn::app {

namespace {

// Runs the application on Qt: the event loop and its exit code, the settings file, the workspace
// objects, and the main window's menu and shortcut keys. Initialize builds these up in a fixed
// order and ends by showing the window; Terminate stores the layout, takes the workspace down and
// saves the settings last. Subclasses supply their parts through the Create and Init steps called
// on the way. The pointer here names the App constructed last, until that object is destroyed.
App* theApp = nullptr;

// Keys that reach the main window itself (no node of it has the focus) go to the shortcuts too.
class ShortcutKeys : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps a press that was used as a shortcut from reaching the window; other
    // events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        bool taken = false;
        qelui::ui::UI_NodeManager::Get()->Guard([&] {
            taken = uisupport::KeyCommandManager::Get().RouteKeyEvent(
                qelui::qt::ToKeyboardEvent(*static_cast<QKeyEvent*>(event), true));
        });
        return taken;
    }
};

}

struct OS_AppBase::Loop {
    QEventLoop loop;
};

OS_AppBase::OS_AppBase() = default;

OS_AppBase::~OS_AppBase() = default;

// Blocks until the loop is ended and returns its code. An end requested before the loop exists is
// used up here: after EndEventLoop(3), the next run returns 3 at once.
int32_t OS_AppBase::RunEventLoop()
{
    if (endRequested_) {
        endRequested_ = false;
        return exitCode_;
    }
    loop_ = std::make_unique<Loop>();
    running_ = true;
    exitCode_ = loop_->loop.exec();
    qelui::ui::UI_Dialog::CancelModalRuns(false);
    running_ = false;
    // With loop_ empty again, a later EndEventLoop is remembered for the next run instead of going
    // to a finished loop.
    loop_.reset();
    return exitCode_;
}

void OS_AppBase::EndEventLoop(int32_t code)
{
    exitCode_ = code;
    if (loop_) {
        loop_->loop.exit(code);
        // A dialog's loop inside this one would keep it running until someone closed the dialog.
        qelui::ui::UI_Dialog::CancelModalRuns(true);
    } else
        endRequested_ = true;
}

// The connected lambda captures the AppBase and has no context object, so Qt would go on calling
// it after the AppBase is gone. Disconnecting in the destructor prevents that.
struct AppBase::ActivationWatch {
    QMetaObject::Connection connection;
    ~ActivationWatch() { QObject::disconnect(connection); }
};

AppBase::AppBase(const std::u16string& appName)
    : appName_(appName), resources_(std::make_unique<qelui::utility::ResourceManager>()),
      imageCache_(std::make_unique<qelui::utility::VellamImageResourceCache>()),
      activationWatch_(std::make_unique<ActivationWatch>())
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        activationWatch_->connection = QObject::connect(
            application, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState state) {
                qelui::ui::UI_NodeManager::Get()->Guard([&] {
                    // Every state but active counts as deactivated, including hidden and
                    // suspended.
                    const AppActivationMessage message(state == Qt::ApplicationActive ? AppActivationMessage::kActivated
                                                                                      : AppActivationMessage::kDeactivated);
                    activation_.BroadcastMessage(message);
                });
            });
    }
}

AppBase::~AppBase() = default;

std::filesystem::path AppBase::GetAppSettingsFileName() const
{
    return qelcore::filesupport::Dir::UserConfigDir().Path() / qelcore::utility::UTF16to8(appName_) / "Settings.json";
}

// A missing file is normal and leaves the settings as they are. An unreadable one is renamed, so
// that the next save does not write over it, and the reason is logged.
void AppBase::LoadAppSettings()
{
    const std::filesystem::path file = GetAppSettingsFileName();
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return;
    std::string reason;
    if (qelcore::proplist::utils::ReadPropListFile(file, settings_, reason))
        return;
    const std::filesystem::path aside = file.string() + ".unreadable";
    std::filesystem::rename(file, aside, error);
    qelcore::utility::WriteConsoleLogLine("Settings " + file.string() + " unreadable (" + reason + "); set aside as " +
                                          aside.string());
    // Drops whatever the failed read may have left in the list.
    settings_.Clear();
}

void AppBase::SaveAppSettings()
{
    // Records a save made while Terminate is running, so that Terminate does not write the file
    // again.
    settingsSavedInEnd_ = settingsSavedInEnd_ || ending_;
    const std::filesystem::path file = GetAppSettingsFileName();
    std::error_code error;
    // create_directories also answers false when the folder already exists; only the error code
    // marks a failure.
    if (!std::filesystem::create_directories(file.parent_path(), error) && error)
        throw qelcore::filesupport::FileWriteException(file, "cannot make its folder", error.message());
    qelcore::proplist::utils::WritePropListFile(file, settings_);
}

void AppBase::InitWorkspace()
{
    MakeWorkspace();
    // The qualified name runs this class's version even where a subclass has its own; Initialize
    // makes the call unqualified.
    AppBase::ApplyDefaultWorkspace();
}

void AppBase::TerminateWorkspace()
{
    KeepWorkspaceLayout();
    EndWorkspace();
}

void AppBase::MakeWorkspace()
{
    workspace_ = CreateWorkspace();
    workspaceProvider_ = CreateWorkspaceProvider();
    // The manager is given raw pointers to the workspace and the provider, so it is made last and
    // only if there is a workspace. EndWorkspace destroys it first for the same reason.
    workspaceManager_ = workspace_ ? CreateWorkspaceManager() : nullptr;
}

void AppBase::ApplyDefaultWorkspace()
{
    if (workspaceManager_)
        workspaceManager_->Initialize();
}

void AppBase::KeepWorkspaceLayout()
{
    if (!workspaceManager_)
        return;
    workspaceManager_->TakeWriteFailure();
    workspaceManager_->Terminate();
}

void AppBase::EndWorkspace()
{
    workspaceManager_.reset();
    workspace_.reset();
    workspaceProvider_.reset();
}

void AppBase::ShowMainWindow()
{
    workspace::Workspace* workspace = GetWorkspace();
    auto* view = workspace ? dynamic_cast<QWidget*>(workspace->GetMainTopLevelWindow()->GetView()) : nullptr;
    if (view)
        view->show();
}

// InitApplication runs once the workspace, its manager and the command registry are there, but
// before the layout is applied and the window shown. If it answers false, those last steps are
// skipped.
bool AppBase::Initialize()
{
    CreateErrorManager();
    CreateLocalizer();
    LoadAppSettings();
    InitResourceManager();
    MakeWorkspace();
    if (workspace_)
        CreateConsoleTabCreator(*workspace_);
    LoadCommandRegistry();
    // Set before InitApplication, so Terminate still cleans up after a start that failed there.
    initialized_ = true;
    if (!InitApplication())
        return false;
    ApplyDefaultWorkspace();
    InitMenus();
    ShowMainWindow();
    return true;
}

// Does nothing before Initialize has got far enough, or on a second call. The layout is kept
// first, while the workspace and the application's own parts still exist.
void AppBase::Terminate()
{
    if (!initialized_)
        return;
    initialized_ = false;
    ending_ = true;
    KeepWorkspaceLayout();
    TerminateApplication();
    EndWorkspace();
    if (settingsSavedInEnd_)
        return;
    // A failed save is logged rather than thrown, so it does not interrupt the shutdown.
    try {
        SaveAppSettings();
    } catch (const std::exception& error) {
        qelcore::utility::WriteConsoleLogLine(std::string("Settings not saved: ") + error.what());
    }
}

std::unique_ptr<workspace::Workspace> AppBase::CreateWorkspace() { return std::make_unique<workspace::Workspace>(); }

std::unique_ptr<qelworkspace::workspace::BuiltInWorkspaceProviderBase> AppBase::CreateWorkspaceProvider()
{
    return nullptr;
}

std::unique_ptr<qelworkspace::workspace::Manager> AppBase::CreateWorkspaceManager()
{
    return std::make_unique<qelworkspace::workspace::Manager>(
        workspace_.get(), qelworkspace::workspace::workspaceutils::GetWorkspaceDirs(appName_), workspaceProvider_.get(), 0);
}

// Only stores the pointer; the menu appears when AttachMainMenu is called.
void AppBase::SetMainMenu(qelui::utility::OSMenu* menu) { mainMenu_ = menu; }

// Answers false if there is no main window, its view is not a QMainWindow or no menu was set.
bool AppBase::AttachMainMenu()
{
    workspace::Workspace* workspace = GetWorkspace();
    auto* window = workspace && workspace->GetMainTopLevelWindow()
                       ? dynamic_cast<QMainWindow*>(workspace->GetMainTopLevelWindow()->GetView())
                       : nullptr;
    if (!window || !mainMenu_)
        return false;
    qelui::qt::MenuBarCommands commands;
    // Commands no handler answers for stay enabled below the first automatically disabled id.
    commands.state = [this](int32_t id, bool& enabled, bool& checked) {
        // Required by the call but not used here. With autoDisableFrom_ at 1000, an unanswered
        // command 999 stays enabled and 1000 is disabled; at 0 none is disabled this way.
        std::u16string text;
        if (!uisupport::CommandHandlerBase::CallCommandEnabledChain(id, enabled, checked, text))
            enabled = autoDisableFrom_ == 0 || id < autoDisableFrom_;
    };
    commands.perform = [](int32_t id) {
        qelui::ui::UI_NodeManager::Get()->Guard([id] { uisupport::CommandHandlerBase::CallCommandChain(id); });
    };
    qelui::qt::ShowMenuBar(*window, mainMenu_, std::move(commands));
    // The object name marks a window that already has the filter. Attaching the menu again would
    // otherwise add a second one, and a press could be routed twice. The window owns the filter as
    // its parent.
    if (!window->findChild<QObject*>(QStringLiteral("kirnShortcutKeys"), Qt::FindDirectChildrenOnly)) {
        auto* keys = new ShortcutKeys(window);
        keys->setObjectName(QStringLiteral("kirnShortcutKeys"));
        window->installEventFilter(keys);
    }
    return true;
}

// Makes this object the one GetApp answers and the application's command handler, and sends the
// node manager's keys to the shortcuts.
App::App(const std::u16string& appName) : AppBase(appName)
{
    theApp = this;
    uisupport::CommandHandlerBase::SetApplicationCommandHandler(this);
    qelui::ui::UI_NodeManager::Get()->SetKeyRouter(
        [](const qelui::ui::KeyboardEvent& event) { return uisupport::KeyCommandManager::Get().RouteKeyEvent(event); });
}

App::~App()
{
    qelui::ui::UI_NodeManager::Get()->SetKeyRouter({});
    // An App made later may have taken the place, and its pointer must stay.
    if (theApp == this)
        theApp = nullptr;
}

App* App::GetApp() { return theApp; }

}

namespace kirn::utility {

// Asks the node manager rather than the App, so it does not depend on GetApp answering an object.
qelui::utility::ResourceManager* GetResourceManager() { return qelui::ui::UI_NodeManager::Get()->GetResourceManager(); }

qelui::utility::VellamImageResourceCache* GetVellamImageCache()
{
    return qelui::ui::UI_NodeManager::Get()->GetVellamImageResourceCache();
}

}
