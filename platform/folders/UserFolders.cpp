// User folders on Linux.
#include "platform/folders/UserFolders.h"

#include "platform/descriptors/Descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Finds the user's folders from the environment, with the account database or a fixed path as
// fallback, and makes a folder private to the effective user. The lookups report an unknown folder
// as an empty path, while ensurePrivateFolder throws through this helper.
[[noreturn]] void fail(const char* what, const fs::path& folder, std::error_code error)
{
    throw fs::filesystem_error(what, folder, error);
}

std::filesystem::path environmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

}

fs::path temporaryFolder()
{
    fs::path folder = environmentFolder("TMPDIR");
    return folder.empty() ? fs::path("/tmp") : folder;
}

fs::path userHomeFolder()
{
    fs::path folder = environmentFolder("HOME");
    if (!folder.empty())
        return folder;
    // sysconf may answer -1 for "no fixed limit", hence the 16384 bytes to fall back on.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account also returns 0, so found must be checked. pw_dir points into buffer and is
    // copied into the returned path before buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return {};
}

fs::path userDataFolder()
{
    fs::path folder = environmentFolder("XDG_DATA_HOME");
    if (!folder.empty())
        return folder;
    const fs::path home = userHomeFolder();
    return home.empty() ? fs::path() : home / ".local" / "share";
}

std::string currentUserTag()
{
    return std::to_string(geteuid());
}

void ensurePrivateFolder(const fs::path& folder)
{
    // EEXIST says nothing about what is there or whose it is; the checks below decide that.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot create folder", folder, {errno, std::system_category()});

    // Status and mode go through this one descriptor, so the object checked is the object changed,
    // even if the name is replaced meanwhile.
    const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor.get() < 0)
        fail("cannot open folder", folder, {errno, std::system_category()});
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        fail("cannot read folder status", folder, {errno, std::system_category()});
    // Comes before the mode change, since root could otherwise alter another user's folder.
    if (status.st_uid != geteuid())
        fail("folder belongs to another user", folder, std::make_error_code(std::errc::permission_denied));
    // Mode 0755 leaves 0055 under the mask and is set to 0700; 0700 leaves 0 and is not touched.
    if ((status.st_mode & 0077) != 0 && ::fchmod(descriptor.get(), 0700) != 0)
        fail("cannot make folder private", folder, {errno, std::system_category()});
}

}
