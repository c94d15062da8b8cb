// Files held open for reading, and what their names lead to.
#include "platform/fileops/HeldFile.h"

#include "platform/fileops/FileChecksum.h"

#include <cerrno>
#include <fcntl.h>

namespace platform {

namespace {

// Tells whether a file still has the bytes it had when it was taken. A snapshot pairs the identity
// (device, inode, length, modification time) with an optional checksum; the identity is compared
// first, and the bytes are read again only when it differs and a checksum was noted. HeldFile
// keeps the descriptor open, so it asks about the opened file even if its name later leads
// elsewhere.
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
    // Both parts of the time are compared, so two writes within one second can still differ.
    return sameFile(other) && length == other.length && modified.tv_sec == other.modified.tv_sec
        && modified.tv_nsec == other.modified.tv_nsec;
}

bool FileSnapshot::holdsTheBytesTaken(const FileIdentity& now,
                                      const std::function<std::optional<std::uint64_t>()>& checksumNow)
{
    if (now.sameState(identity))
        return true;
    // Without a checksum a new time counts as a change, and a different length settles it without
    // reading. A failed read gives nullopt, which differs from the stored checksum and so also
    // counts as a change.
    if (!checksum || now.length != identity.length || checksumNow() != checksum)
        return false;
    // Adopting the new identity spares the next check another read: a file merely touched is read
    // once, then matches by its state.
    identity = now;
    return true;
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
    struct stat status {};
    const std::optional<FileIdentity> identity
        = ::fstat(file.descriptor(), &status) == 0 ? FileIdentity::of(status) : std::nullopt;
    if (!identity) {
        // The zeroed status is no directory, so a failed fstat gives invalid_argument as well.
        error = std::make_error_code(S_ISDIR(status.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
        return HeldFile();
    }
    // The identity comes from the open descriptor, so a name replaced meanwhile cannot mix two
    // files.
    file.taken_ = {*identity, std::nullopt};
    error.clear();
    return file;
}

std::optional<FileIdentity> HeldFile::current() const
{
    return held() ? identityOf(descriptor()) : std::nullopt;
}

void HeldFile::noteChecksum(std::uint64_t checksum)
{
    const std::optional<FileIdentity> now = current();
    // A checksum is kept only while the file is still in the state taken; otherwise it could
    // describe later bytes under the earlier identity.
    if (now && now->sameState(taken_.identity))
        taken_.checksum = checksum;
}

bool HeldFile::changed()
{
    const std::optional<FileIdentity> now = current();
    // The callback delays the costly read until the cheap comparisons leave the matter open.
    return !now || !taken_.holdsTheBytesTaken(*now, [this] { return fileChecksum(descriptor()); });
}

void HeldFile::noteCurrent()
{
    if (const std::optional<FileIdentity> now = current())
        taken_ = {*now, std::nullopt};
}

}
