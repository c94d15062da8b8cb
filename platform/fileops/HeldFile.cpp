// Files held open for reading, and what their names lead to.
#include "platform/fileops/HeldFile.h"

#include <cerrno>
#include <fcntl.h>

namespace platform {

namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

std::optional<FileIdentity> identityOf(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return FileIdentity::of(status);
}

}

std::optional<FileIdentity> FileIdentity::of(const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size), status.st_mtim};
}

std::optional<FileIdentity> FileIdentity::ofName(const std::filesystem::path& name)
{
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
        return std::nullopt;
    return of(status);
}

bool FileIdentity::sameState(const FileIdentity& other) const
{
    return sameFile(other) && length == other.length && modified.tv_sec == other.modified.tv_sec
        && modified.tv_nsec == other.modified.tv_nsec;
}

// Opened without waiting on a pipe or a device, which is then refused as no regular file.
HeldFile HeldFile::open(const std::filesystem::path& name, std::error_code& error)
{
    HeldFile file;
    file.descriptor_.reset(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.held()) {
        error = lastError();
        return file;
    }
    const std::optional<FileIdentity> identity = identityOf(file.descriptor());
    if (!identity) {
        error = std::make_error_code(std::errc::invalid_argument);
        return HeldFile();
    }
    file.identity_ = *identity;
    error.clear();
    return file;
}

std::optional<FileIdentity> HeldFile::current() const
{
    return held() ? identityOf(descriptor()) : std::nullopt;
}

bool HeldFile::changed() const
{
    const std::optional<FileIdentity> now = current();
    return !now || !now->sameState(identity_);
}

void HeldFile::noteCurrent()
{
    if (const std::optional<FileIdentity> now = current())
        identity_ = *now;
}

}
