// Files: existence, read-only state, modification time, name, parent folder and removal.
#pragma once

#include "toolkit/qelcore/filesupport/Dir.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qelcore::filesupport {

// A failed file or folder operation, with the system's reason in its message.
class FileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that could not be written, with the system's reason apart ("No space left on device"), so that the user can
// be told which file and why.
class FileWriteException : public FileException {
public:
    FileWriteException(std::filesystem::path file, const std::string& step, std::string reason)
        : FileException("cannot write " + file.string() + ": " + step + (step.empty() ? "" : ": ") + reason),
          file_(std::move(file)), reason_(std::move(reason))
    {
    }
    const std::filesystem::path& File() const { return file_; }
    const std::string& Reason() const { return reason_; }

private:
    std::filesystem::path file_;
    std::string reason_;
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
