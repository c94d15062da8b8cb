// A file kept open for reading, so that its bytes stay within reach whatever later happens to its name.
#pragma once

#include "platform/descriptors/Descriptor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace platform {

// Which file a name led to and how it was then: a rewrite of the file in place shows in its length or its time of
// last change, a replacement of the name in the file it leads to.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t length = 0;
    timespec modified{};

    static std::optional<FileIdentity> of(const struct stat& status);
    // The file the name leads to, links followed; none when there is no such file.
    static std::optional<FileIdentity> ofName(const std::filesystem::path& name);

    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    // The same file with the same length and time of last change.
    bool sameState(const FileIdentity& other) const;
};

// A file as it was taken: which it was, how it was then and, where its bytes could be read unchanged, their checksum.
struct FileSnapshot {
    FileIdentity identity;
    std::optional<std::uint64_t> checksum;

    // Whether the file found as `now` holds the bytes taken: in the same state, or of the same length with the same
    // checksum (`checksumNow` gives it), as a file touched, written again with the same bytes or put back under its
    // name is; the snapshot then takes `now` as the file's state, so that the bytes are read once per change.
    bool holdsTheBytesTaken(const FileIdentity& now, const std::function<std::optional<std::uint64_t>()>& checksumNow);
};

// A rename or a removal of the file's name, or another file put in its place, leaves the held bytes as they were; a
// write into the file itself changes them, and `changed` tells so.
class HeldFile {
public:
    HeldFile() = default;
    // The regular file the name leads to, links followed; nothing held (and the reason) otherwise: the system's, or
    // is_a_directory for a folder and invalid_argument for another file that is no regular file.
    static HeldFile open(const std::filesystem::path& name, std::error_code& error);

    bool held() const { return descriptor_.get() >= 0; }
    int descriptor() const { return descriptor_.get(); }
    // The file as it was taken, or as `noteCurrent` last found it.
    const FileIdentity& identity() const { return taken_.identity; }
    const FileSnapshot& snapshot() const { return taken_; }
    // The checksum of the file's bytes, taken from a read or a write of all of them since the file was taken: it holds
    // while the file is still as it was taken, and a later change then counts only when it changed the bytes. Without
    // it any change counts.
    void noteChecksum(std::uint64_t checksum);
    // The file as it is now; none when that cannot be told.
    std::optional<FileIdentity> current() const;
    // Whether something changed the bytes of the file since; true too when that cannot be told.
    bool changed();
    // The holder's own write into the file: it is taken as it is now, without a checksum.
    void noteCurrent();

private:
    Descriptor descriptor_;
    FileSnapshot taken_;
};

}
