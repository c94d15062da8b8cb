// Where the runtime keeps its telemetry configuration files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct lua_State;

namespace pelisca {

// ".telemetry.cfg" in each folder. Without `runtimes`: the program's settings folder
// ($XDG_CONFIG_HOME/Pelisca). With it: the home folder, then the runtime's home inside the browser plug-in's
// folder ($XDG_CONFIG_HOME/chromium/Default/Pepper Data/Brumble Vintar/UserHome), made when missing but only
// while the browser's "Default" folder exists, and left out when it cannot be made.
std::vector<std::filesystem::path> TelemetryConfigFilePaths(bool runtimes);

// Makes the regular file only its owner reads and writes (mode 0600), creating it empty when missing; links are
// not followed. Empty on success, else the reason.
std::string MakeFilePrivate(const std::filesystem::path& path);

// General.makeFilePrivate(path): true, or false and the reason.
int MakeFilePrivateFunction(lua_State* L);

}
