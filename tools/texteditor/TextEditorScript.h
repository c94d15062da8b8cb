// The interpreter behind texteditor-script: one focused code editor filling an offscreen window, driven by a
// script of commands, one a line, with real keystrokes and clicks.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace texteditor_script {

struct Options {
    // The editing component fails to be made, so every operation acts on nothing.
    bool noComponent = false;
    // Where a grab of the window is saved after the script; none when empty.
    std::filesystem::path png;
};

constexpr int kExitOk = 0;
constexpr int kExitUnreadable = 1;
constexpr int kExitBadLine = 2;

// Runs the script; needs a QApplication. Returns the exit status; reasons go to `errors`.
int RunScript(std::istream& script, const Options& options, std::ostream& out, std::ostream& errors);
int RunScriptFile(const std::filesystem::path& file, const Options& options, std::ostream& out, std::ostream& errors);

}
