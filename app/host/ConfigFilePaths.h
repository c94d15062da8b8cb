// Where the runtime keeps its telemetry configuration files.
#pragma once

#include <filesystem>
#include <vector>

namespace pelisca {

// ".telemetry.cfg" in each folder. Without `runtimes`: the program's settings folder
// ($XDG_CONFIG_HOME/Pelisca). With it: the home folder, then the runtime's home inside the browser plug-in's
// folder ($XDG_CONFIG_HOME/chromium/Default/Pepper Data/Brumble Vintar/UserHome), made when missing but only
// while the browser's "Default" folder exists, and left out when it cannot be made.
std::vector<std::filesystem::path> TelemetryConfigFilePaths(bool runtimes);

}
