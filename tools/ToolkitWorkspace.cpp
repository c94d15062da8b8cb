// toolkit-workspace [--png FILE] SCRIPT: runs a workspace script offscreen and prints the layout and its events.
#include "toolkit/workspacescript/WorkspaceScript.h"

#include "toolkit/qelui/qt/Application.h"

#include <QApplication>

#include <cstring>
#include <iostream>

// Picks out the script and the optional PNG path, then runs the script under an offscreen
// application and returns the runner's status; bad usage gives 2.
int main(int argc, char** argv)
{
    std::filesystem::path png;
    std::filesystem::path script;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (script.empty() && argv[i][0] != '-')
            script = argv[i];
        else
            script.clear(), i = argc;
    }
    // Also true after an unknown option, a second script or a --png without a value, since each
    // clears the name.
    if (script.empty()) {
        std::cerr << "usage: toolkit-workspace [--png FILE] SCRIPT\n";
        return 2;
    }
    const auto application = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen);
    return toolkit::workspacescript::RunWorkspaceFile(script, png, std::cout, std::cerr);
}
