// toolkit-scene [--png FILE] SCENE: runs a scene script offscreen and prints what its nodes receive.
#include "toolkit/scene/Scene.h"

#include "toolkit/qelui/qt/Application.h"

#include <QApplication>

#include <cstring>
#include <iostream>

// Picks out the scene and the optional PNG path, then runs the scene under an offscreen
// application and returns the runner's status.
int main(int argc, char** argv)
{
    std::filesystem::path png;
    std::filesystem::path scene;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (scene.empty() && argv[i][0] != '-')
            scene = argv[i];
        else
            scene.clear(), i = argc;
    }
    // Empty when no scene was named, and also after a bad argument, which clears the name and ends
    // the loop.
    if (scene.empty()) {
        std::cerr << "usage: toolkit-scene [--png FILE] SCENE\n";
        return 1;
    }
    const auto application = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen);
    return toolkit::scene::RunSceneFile(scene, png, std::cout, std::cerr);
}
