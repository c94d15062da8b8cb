// The rule of whole-file saves on Linux.
#include "platform/fileops/ReplacedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Bounds the walk, so that links leading in a circle end it.
constexpr int kLongestLinkChain = 40;

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code notRegular() { return std::make_error_code(std::errc::invalid_argument); }

fs::path followLinks(fs::path path)
{
    for (int hop = 0; hop < kLongestLinkChain; ++hop) {
        std::error_code error;
        // A name with nothing under it ends the walk too, so a link that leads nowhere gives its
        // target.
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error)
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        // A relative target counts from the link's own folder: /a/link to ../c/f gives /a/../c/f.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}

ReplacedFile replacedFileOf(const fs::path& path, std::error_code& error)
{
    ReplacedFile replaced{followLinks(path), std::nullopt};
    struct stat status {};
    error.clear();
    if (::stat(replaced.file.c_str(), &status) != 0) {
        // A missing file is no error, only one without permissions. A circle of links, still a
        // link after the walk, fails here with the system's reason.
        if (errno != ENOENT)
            error = lastError();
        return replaced;
    }
    if (!S_ISREG(status.st_mode))
        error = notRegular();
    else
        replaced.permissions = static_cast<fs::perms>(status.st_mode & 07777);
    return replaced;
}

bool rewritesInPlace(const ReplacedFile& replaced, const std::error_code& besideError)
{
    // Other reasons, such as a full disk, leave the old file untouched and the save failed.
    return replaced.permissions
        && (besideError == std::errc::permission_denied || besideError == std::errc::operation_not_permitted);
}

int openInPlace(const fs::path& file, std::error_code& error)
{
    // Without O_TRUNC the old bytes stay until the first write; O_NONBLOCK keeps a pipe without a
    // reader from holding up the open.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = lastError();
        return -1;
    }
    struct stat status {};
    // Asked of the descriptor, not the name, so the answer is about the very file that was opened.
    error = ::fstat(descriptor, &status) != 0 ? lastError() : S_ISREG(status.st_mode) ? std::error_code() : notRegular();
    if (error) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}
