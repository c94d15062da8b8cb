// Where the profiler keeps the files it creates: the live-capture folder, the recovered captures and the user's folder.
#pragma once

#include <filesystem>

namespace telemetry {

// The system temporary folder; throws std::runtime_error "Failed to find temporary directory".
std::filesystem::path getTempDirectory();

// "Morvane Performance Data" inside a folder of the current user's own under the temporary folder;
// both are created when missing and are private to the user. Throws the file-system error.
std::filesystem::path getTempDataDirectory();

// "Recovered Captures" in the program's folder "Pelisca" of the user's data folder: the captures kept from a run of
// the program that ended without saving them. Empty without a data folder; whether it exists is not checked.
std::filesystem::path recoveredCapturesPath();

// The folder of recovered captures, created when missing and private to the user; throws std::runtime_error "Failed
// to find the data folder" without one, or the file-system error.
std::filesystem::path getRecoveredCapturesDirectory();

// The user's profile folder; throws std::runtime_error "Failed to find user folder".
std::filesystem::path getUserDirectory();

}
