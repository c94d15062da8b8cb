// The configuration file locations.
#include "app/host/ConfigFilePaths.h"

#include "platform/folders/UserFolders.h"
#include "toolkit/qelcore/filesupport/Dir.h"

#include "kernel/Tessivar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pelisca {

namespace {

namespace fs = std::filesystem;

// Works out where the telemetry configuration files lie and makes such a file private to its
// owner. The path list may come back empty or shortened, since places that do not exist are left
// out. Lua reaches the second part through a wrapper that turns the reason text into return
// values.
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
        // An existing folder is no error here. The second check confirms that what stands at the
        // path is a folder.
        fs::create_directories(runtimeHome, error);
        if (!error && fs::is_directory(runtimeHome, error))
            paths.push_back(runtimeHome / fileName);
    }
    return paths;
}

std::string MakeFilePrivate(const fs::path& path)
{
    // The mode counts only for a file created here; an existing one is corrected below through the
    // same descriptor, so the file checked is the file changed. O_NOFOLLOW refuses a link as the
    // last part of the path, and O_NONBLOCK keeps a FIFO from blocking the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::strerror(errno);
    struct stat status {};
    std::string failure;
    if (::fstat(descriptor, &status) != 0)
        failure = std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        failure = "not a regular file";
    else if ((status.st_mode & 07777) != 0600 && ::fchmod(descriptor, 0600) != 0)
        failure = std::strerror(errno);
    ::close(descriptor);
    return failure;
}

int MakeFilePrivateFunction(lua_State* L)
{
    const std::string failure = MakeFilePrivate(luaL_checkstring(L, 1));
    lua_pushboolean(L, failure.empty() ? 1 : 0);
    if (failure.empty())
        return 1;
    lua_pushlstring(L, failure.data(), failure.size());
    return 2;
}

}
