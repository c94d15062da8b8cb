// Live-capture, recovered-capture and user folders.
#include "telemetry/capture/Folders.h"

#include "platform/folders/UserFolders.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

// Resolves the folders for captures from the platform's temporary, data and home folders. The
// temporary and home folders must exist already or their getters throw, while the capture folders
// beneath are created on demand. recoveredCapturesPath only composes a path, so it can be asked
// without touching the disk layout.
bool isFolder(const fs::path& path)
{
    std::error_code error;
    // The error_code overload turns a failed lookup into false instead of an exception, so callers
    // can throw their own message.
    return !path.empty() && fs::is_directory(path, error);
}

}

fs::path getTempDirectory()
{
    fs::path folder = platform::temporaryFolder();
    if (!isFolder(folder))
        throw std::runtime_error("Failed to find temporary directory");
    return folder;
}

fs::path getTempDataDirectory()
{
    const fs::path userFolder = getTempDirectory() / ("vintar-profiler-" + platform::currentUserTag());
    // The outer folder is made private first, so the data folder is created inside one that
    // already is.
    platform::ensurePrivateFolder(userFolder);
    fs::path dataFolder = userFolder / "Morvane Performance Data";
    platform::ensurePrivateFolder(dataFolder);
    return dataFolder;
}

fs::path recoveredCapturesPath()
{
    const fs::path data = platform::userDataFolder();
    return data.empty() ? fs::path() : data / "Pelisca" / "Recovered Captures";
}

fs::path getRecoveredCapturesDirectory()
{
    fs::path folder = recoveredCapturesPath();
    if (folder.empty())
        throw std::runtime_error("Failed to find the data folder");
    fs::create_directories(folder.parent_path());
    platform::ensurePrivateFolder(folder);
    return folder;
}

fs::path getUserDirectory()
{
    fs::path folder = platform::userHomeFolder();
    if (!isFolder(folder))
        throw std::runtime_error("Failed to find user folder");
    return folder;
}

}
