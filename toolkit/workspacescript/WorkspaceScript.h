// Workspace scripts: lines that build, change, save and load a workspace in an offscreen main window and print
// its layout and what its panels were told.
#pragma once

#include "toolkit/qelworkspace/qt/MainWindowView.h"
#include "toolkit/workspacescript/ScriptPanel.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace toolkit::workspacescript {

constexpr int kScriptOk = 0;
constexpr int kScriptFileFailed = 1;
constexpr int kScriptBadLine = 2;

class WorkspaceScript {
public:
    WorkspaceScript(std::ostream& out, std::ostream& err);
    ~WorkspaceScript();

    // Runs the lines up to the first that fails; answers the exit status. A failing line is told on the error
    // stream as "line N: reason".
    int Run(std::istream& script);
    ScriptWorkspace& GetWorkspace() { return *workspace_; }
    qelworkspace::qt::MainWindowView& GetView() const;
    // The layout as print writes it.
    void Print(std::ostream& out) const;

private:
    struct Failure {
        int status;
        std::string reason;
    };
    void RunLine(const std::string& line);
    qelworkspace::workspace::TabPanel* PanelOf(const std::string& id) const;
    qelworkspace::workspace::LayoutNode* NodeAt(const std::string& path) const;
    void Resize(int width, int height);

    std::ostream& out_;
    std::ostream& err_;
    std::shared_ptr<EventLog> log_;
    std::unique_ptr<ScriptWorkspace> workspace_;
};

// The layout in tree order as print writes it: the static elements, then the splitters, frames and proxies.
void PrintWorkspaceLayout(const qelworkspace::workspace::Workspace& workspace, std::ostream& out);

// The whole run of a script file, with a grab of the window saved to png when one is named.
int RunWorkspaceFile(const std::filesystem::path& script, const std::filesystem::path& png, std::ostream& out,
                     std::ostream& err);

// Lets Qt deliver what is waiting, deferred deletions too.
void DeliverPendingEvents();

}
