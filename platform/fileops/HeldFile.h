// A file kept open for reading, so that its bytes stay within reach whatever later happens to its name.
#pragma once

#include "platform/descriptors/Descriptor.h"

#include <cstdint>
#include <filesystem>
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

// A rename or a removal of the file's name, or another file put in its place, leaves the held bytes as they were; a
// write into the file itself changes them, and `changed` tells so.
class HeldFile {
public:
    HeldFile() = default;
    // The regular file the name leads to, links followed; nothing held (and the reason) otherwise.
    static HeldFile open(const std::filesystem::path& name, std::error_code& error);

    bool held() const { return descriptor_.get() >= 0; }
    int descriptor() const { return descriptor_.get(); }
    // The file as it was taken, or as `noteCurrent` last found it.
    const FileIdentity& identity() const { return identity_; }
    // The file as it is now; none when that cannot be told.
    std::optional<FileIdentity> current() const;
    // Whether something wrote into the file since; true too when that cannot be told.
    bool changed() const;
    // The holder's own write into the file: it is taken as it is now.
    void noteCurrent();

private:
    Descriptor descriptor_;
    FileIdentity identity_;
};

}
