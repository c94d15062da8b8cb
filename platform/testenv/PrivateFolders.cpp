// A test process's own folders, made and set in the environment.
#include "platform/testenv/PrivateFolders.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testenv {

namespace {

namespace fs = std::filesystem;

// Gives the process fresh home and temporary folders and points its environment at them for as
// long as a PrivateFolders lives. The two roots get unique names, and setFolder then makes fixed
// names inside them. setenv changes the whole process, so the object belongs before any code that
// reads these variables and before other threads start.
fs::path makePrivateFolder(const fs::path& parent, const char* tag)
{
    std::string pattern = (parent / (std::string("profiler-test-") + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder under " + parent.string());
    return pattern;
}

void setFolder(const char* variable, const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
    setenv(variable, folder.c_str(), 1);
}

}

PrivateFolders::PrivateFolders()
{
    const char* base = std::getenv("TMPDIR");
    // A copy of the old value, needed because setting TMPDIR below may invalidate the pointer from
    // getenv. An empty value counts as unset.
    const fs::path parent = base && *base ? base : "/tmp";
    home_ = makePrivateFolder(parent, "home");
    tmp_ = makePrivateFolder(parent, "tmp");
    setenv("HOME", home_.c_str(), 1);
    setenv("TMPDIR", tmp_.c_str(), 1);
    setFolder("XDG_CONFIG_HOME", home_ / ".config");
    setFolder("XDG_DATA_HOME", home_ / ".local" / "share");
    setFolder("XDG_STATE_HOME", home_ / ".local" / "state");
    setFolder("XDG_CACHE_HOME", home_ / ".cache");
    const fs::path runtime = tmp_ / "runtime";
    setFolder("XDG_RUNTIME_DIR", runtime);
    // create_directories follows the umask: under 022 the folder would be 0755.
    if (chmod(runtime.c_str(), S_IRWXU) != 0)
        throw std::runtime_error("cannot make " + runtime.string() + " private");
}

PrivateFolders::~PrivateFolders()
{
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(home_, ignored);
    fs::remove_all(tmp_, ignored);
}

}
