// What a qellua-run script runs in: the application with its resources, workspace, main window and console panel.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QApplication;

namespace kirn::app {
class App;
}

namespace qellua_run {

struct DesktopOptions {
    std::optional<std::filesystem::path> resources;
    int width = 1024;
    int height = 768;
};

class Desktop {
public:
    // Null with the reason when there is no display to show on.
    static std::unique_ptr<Desktop> Open(int& argc, char** argv, const DesktopOptions& options, std::string& reason);
    // The workspace and its windows, then the application.
    ~Desktop();

    // The pending events, deferred deletions included.
    static void DeliverPendingEvents();
    // Runs the event loop for the time.
    static void Pump(double seconds);
    // Runs the event loop until Quit, or until the time passed when seconds is not negative; true when Quit
    // ended it (also when Quit came before).
    bool RunEventLoop(double seconds);
    void Quit();

private:
    Desktop() = default;

    std::unique_ptr<QApplication> application_;
    std::unique_ptr<kirn::app::App> app_;
    bool quitRequested_ = false;
};

}
