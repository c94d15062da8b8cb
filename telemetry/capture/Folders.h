// Where the profiler keeps the files it creates: the live-capture folder and the user's folder.
#pragma once

#include <filesystem>

namespace telemetry {

// The system temporary folder; throws std::runtime_error "Failed to find temporary directory".
std::filesystem::path getTempDirectory();

// "Morvane Performance Data" inside a folder of the current user's own under the temporary folder;
// both are created when missing and are private to the user. Throws the file-system error.
std::filesystem::path getTempDataDirectory();

// The user's profile folder; throws std::runtime_error "Failed to find user folder".
std::filesystem::path getUserDirectory();

}
