// Moves that never replace, through renameat2.
#include "platform/fileops/FileMoves.h"

#include "platform/fileops/WholeCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Moves a file by an atomic rename that refuses an existing target, and falls back to copying and
// removing when the two names lie on different file systems.
bool copyThenRemove(const fs::path& from, const fs::path& to, std::error_code& error)
{
    if (!copyWhole(from, to, error))
        return false;
    // The original goes only after the whole copy succeeded, so a failed copy loses nothing.
    fs::remove(from, error);
    if (error) {
        std::error_code ignored;
        fs::remove(to, ignored);  // the original stays the one copy
    }
    return !error;
}

}

bool moveWithoutReplacing(const fs::path& from, const fs::path& to, std::error_code& error)
{
    error.clear();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    const int failure = errno;
    // A taken name is an answer, not a failure: error stays clear.
    if (failure == EEXIST)
        return false;
    if (failure != EXDEV) {
        error.assign(failure, std::system_category());
        return false;
    }
    return copyThenRemove(from, to, error);
}

}
