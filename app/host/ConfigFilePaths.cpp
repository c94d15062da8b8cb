// The configuration file locations.
#include "app/host/ConfigFilePaths.h"

#include "platform/folders/UserFolders.h"
#include "toolkit/qelcore/filesupport/Dir.h"

#include <system_error>

namespace pelisca {

namespace {

namespace fs = std::filesystem;

constexpr const char* fileName = ".telemetry.cfg";

}

std::vector<fs::path> TelemetryConfigFilePaths(bool runtimes)
{
    const fs::path configuration = qelcore::filesupport::Dir::UserConfigDir().Path();
    if (!runtimes)
        return {configuration / "Pelisca" / fileName};
    std::vector<fs::path> paths;
    const fs::path home = platform::userHomeFolder();
    if (!home.empty())
        paths.push_back(home / fileName);
    const fs::path browserProfile = configuration / "chromium" / "Default";
    const fs::path runtimeHome = browserProfile / "Pepper Data" / "Brumble Vintar" / "UserHome";
    std::error_code error;
    if (fs::is_directory(browserProfile, error)) {
        fs::create_directories(runtimeHome, error);
        if (!error && fs::is_directory(runtimeHome, error))
            paths.push_back(runtimeHome / fileName);
    }
    return paths;
}

}
