// toolkit-workspace [--png FILE] SCRIPT: runs a workspace script offscreen and prints the layout and its events.
#include "toolkit/workspacescript/WorkspaceScript.h"

#include <QApplication>

#include <clocale>
#include <cstring>
#include <iostream>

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
    if (script.empty()) {
        std::cerr << "usage: toolkit-workspace [--png FILE] SCRIPT\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return toolkit::workspacescript::RunWorkspaceFile(script, png, std::cout, std::cerr);
}
