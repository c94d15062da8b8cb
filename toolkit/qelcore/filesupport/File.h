// Files: existence, read-only state, modification time, name, parent folder and removal.
#pragma once

#include "toolkit/qelcore/filesupport/Dir.h"

#include <cstdint>
#include <stdexcept>

namespace qelcore::filesupport {

// A failed file or folder operation, with the system's reason in its message.
class FileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class File {
public:
    File() = default;
    explicit File(const std::u16string& path);
    explicit File(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }
    std::u16string FullPath() const;
    std::u16string GetName() const;
    Dir Parent() const { return Dir(path_.parent_path()); }
    // A regular file (or a link to one) of that name.
    bool Exists() const;
    // Exists, and the user may not write to it.
    bool IsReadOnly() const;
    int64_t Size() const;
    boost::posix_time::ptime Modified() const;
    // Throws FileException when the file is missing or cannot be removed.
    void Delete() const;

private:
    std::filesystem::path path_;
};

}
