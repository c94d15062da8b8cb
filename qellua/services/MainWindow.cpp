// The main window through the application's workspace.
#include "qellua/services/MainWindow.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"

namespace qellua::services {

// Walks from the application to its workspace, its main top-level window and that window's node,
// stopping with null at the first missing link, so callers must check the result.
qelui::ui::OS_Window* MainWindow()
{
    kirn::app::App* application = kirn::app::App::GetApp();
    kirn::workspace::Workspace* workspace = application ? application->GetWorkspace() : nullptr;
    qelworkspace::workspace::TopLevelWindow* window = workspace ? workspace->GetMainTopLevelWindow() : nullptr;
    return window ? window->GetWindowNode() : nullptr;
}

}
