// Finding a program by name as a shell would.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The first folder of PATH holding an executable file of that name, joined with it; empty when none does.
std::filesystem::path findProgramOnPath(std::string_view name);

// Whether the path names a regular file this process may execute.
bool isExecutableFile(const std::filesystem::path& path);

}
