// File claims as flock locks on a descriptor of their own, closed on exec so that no child keeps one.
#include "platform/fileops/FileClaim.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

// Holds an exclusive flock for as long as a descriptor stays open, with -1 standing for no claim.
// Both ways of claiming go through take, which opens the file anew each time, so two claims within
// one process also exclude each other. Moving hands the descriptor over and leaves the source
// empty, so it is closed once.
FileClaim::~FileClaim() { release(); }

FileClaim::FileClaim(FileClaim&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept
{
    if (this != &other) {
        // The claim held so far is given up first, or its descriptor would leak and stay locked.
        release();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileClaim FileClaim::wait(const std::filesystem::path& file, std::error_code& error)
{
    return take(file, true, error);
}

FileClaim FileClaim::tryTake(const std::filesystem::path& file)
{
    std::error_code ignored;
    return take(file, false, ignored);
}

FileClaim FileClaim::take(const std::filesystem::path& file, bool waiting, std::error_code& error)
{
    error.clear();
    // A link as the last part of the name is refused by O_NOFOLLOW.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error.assign(errno, std::generic_category());
        return {};
    }
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | (waiting ? 0 : LOCK_NB));
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // errno is stored before close, which may change it.
        error.assign(errno, std::generic_category());
        ::close(descriptor);
        return {};
    }
    return FileClaim(descriptor);
}

std::uintmax_t FileClaim::size() const
{
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0)
        return 0;
    return static_cast<std::uintmax_t>(status.st_size);
}

void FileClaim::release()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    // Resetting to -1 makes a second release, or the destructor after one, do nothing.
    descriptor_ = -1;
}

}
