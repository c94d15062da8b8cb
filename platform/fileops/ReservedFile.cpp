// Reserved files: made exclusively without following a link, their blocks allocated, locked as claims are.
#include "platform/fileops/ReservedFile.h"

#include "platform/fileops/PositionedIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

std::error_code allocate(int descriptor, std::size_t length)
{
    // posix_fallocate returns its error instead of setting errno, so the loop tests the result;
    // starting at EINTR lets the first pass run.
    int result = EINTR;
    while (result == EINTR)
        result = ::posix_fallocate(descriptor, 0, off_t(length));
    return {result, std::system_category()};
}

// Fails at once when another open of the file holds the lock. The lock goes with the open file, so
// it lasts while the descriptor is kept.
std::error_code claim(int descriptor)
{
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? std::error_code() : lastError();
}

}

ReservedFile ReservedFile::create(const fs::path& file, std::string_view contents, std::error_code& error)
{
    fs::remove(file, error);
    if (error)
        return {};
    // O_EXCL makes this fail if something took the name again since the removal.
    Descriptor descriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (descriptor.get() < 0) {
        error = lastError();
        return {};
    }
    // Room comes before the bytes, so a full disk shows here, before anything is written.
    error = allocate(descriptor.get(), contents.size());
    if (!error)
        error = writeAt(descriptor.get(), contents, 0);
    if (!error)
        error = claim(descriptor.get());
    if (error) {
        // A separate error keeps the first failure's reason for the caller.
        std::error_code ignored;
        fs::remove(file, ignored);
        return {};
    }
    return ReservedFile(std::move(descriptor), contents.size());
}

std::error_code ReservedFile::rewrite(std::string_view contents)
{
    if (!held())
        return std::make_error_code(std::errc::bad_file_descriptor);
    // Longer contents could need new blocks, and shorter ones would leave an old tail: 5 bytes
    // over 8 keep the last 3.
    if (contents.size() != length_)
        return std::make_error_code(std::errc::invalid_argument);
    return writeAt(descriptor_.get(), contents, 0);
}

}
