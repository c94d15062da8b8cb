// Regular files on POSIX descriptors.
#include "qellua/services/RegularFiles.h"

#include "platform/fileops/DescriptorCopy.h"
#include "platform/fileops/StagedReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qellua::services {

namespace {

namespace fs = std::filesystem;

// Opens, replaces and copies whole regular files, reporting failures as error codes.
// CopyRegularFile joins the other two: it opens the source, passes its size and mode to
// ReplaceRegularFile, and supplies a callback that streams the open descriptor into the new file.
std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code NotRegular() { return std::make_error_code(std::errc::invalid_argument); }

}

int OpenRegularFile(const fs::path& path, std::error_code& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = LastError();
        return -1;
    }
    // Opened without waiting, then checked again, so that nothing that became a pipe meanwhile is waited for.
    const int descriptor = S_ISREG(status.st_mode) ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (descriptor < 0) {
        // A descriptor of -1 has two causes, and errno tells the reason just when open itself was
        // tried.
        error = S_ISREG(status.st_mode) ? LastError() : NotRegular();
        return -1;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        error = NotRegular();
        return -1;
    }
    // The caller's code may hold an earlier error, as in CopyRegularFile after a failed
    // comparison.
    error.clear();
    return descriptor;
}

std::error_code ReplaceRegularFile(const fs::path& path, std::optional<mode_t> mode, uint64_t length,
                                   const std::function<std::error_code(platform::OutputFile& out)>& fill)
{
    std::error_code error;
    const platform::ReplacedFile replaced = platform::replacedFileOf(path, error);
    if (error)
        return error;
    platform::NewContents contents;
    contents.length = length;
    contents.write = fill;
    // Drops the file type bits that stat reports: 0100640 becomes 0640.
    if (mode)
        contents.mode = static_cast<fs::perms>(*mode & 07777);
    contents.creationMode = static_cast<fs::perms>(0666);  // what open makes of it: the umask decides
    return platform::replaceWhole(platform::systemFileOperations(), replaced, contents).error;
}

std::error_code CopyRegularFile(const fs::path& source, const fs::path& destination)
{
    std::error_code error;
    // A comparison that fails gives false, so a destination that does not exist yet passes; a
    // missing source is reported by the open below.
    if (fs::equivalent(source, destination, error))
        return std::make_error_code(std::errc::file_exists);
    const int in = OpenRegularFile(source, error);
    if (in < 0)
        return error;
    struct stat status {};
    // Size and mode come from the open descriptor, so they describe the file being read even if
    // the path now names another.
    if (::fstat(in, &status) != 0) {
        // Saved before close, which may change errno.
        error = LastError();
        ::close(in);
        return error;
    }
    error = ReplaceRegularFile(destination, status.st_mode, static_cast<uint64_t>(status.st_size),
                               [in](platform::OutputFile& out) { return platform::copyToEnd(in, out); });
    ::close(in);
    return error;
}

}
