// File operations on whole files (create, open in place, remove, rename, copy, sync, mode, resize), behind a seam for
// tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

namespace platform {

// A file open for writing; closing happens at destruction at the latest.
class OutputFile {
public:
    virtual ~OutputFile();
    // Writes all bytes or reports why not.
    virtual std::error_code write(const void* bytes, std::size_t count) = 0;
    // Makes what was written last through a power cut.
    virtual std::error_code sync() = 0;
    // Gives the file room for its first `length` bytes, so that writing them cannot run out of space.
    virtual std::error_code reserve(std::uint64_t length) = 0;
    // Cuts the file, or extends it with zeros, to `length` bytes.
    virtual std::error_code resize(std::uint64_t length) = 0;
    virtual std::error_code close() = 0;
};

// Every operation reports failure through its error code and never throws.
class FileOperations {
public:
    virtual ~FileOperations();

    // Creates a new file for writing, with the mode less the process's umask; fails when anything, even a link, has
    // that name.
    virtual std::unique_ptr<OutputFile> createExclusive(const std::filesystem::path& file,
                                                        std::filesystem::perms mode, std::error_code& error) = 0;
    // A new private file (mode 0600).
    std::unique_ptr<OutputFile> createExclusive(const std::filesystem::path& file, std::error_code& error)
    {
        return createExclusive(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    }
    // The regular file opened for writing over its bytes from its start, as they are (its writer cuts it to what it
    // wrote); never created, and what is no regular file is refused (invalid_argument) without waiting on it.
    virtual std::unique_ptr<OutputFile> openInPlace(const std::filesystem::path& file, std::error_code& error) = 0;
    virtual bool exists(const std::filesystem::path& file, std::error_code& error) = 0;
    // Removing a file that does not exist succeeds.
    virtual void remove(const std::filesystem::path& file, std::error_code& error) = 0;
    // Replaces `to`; across file systems the file is copied and the original removed.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::error_code& error) = 0;
    // Fails when `to` exists.
    virtual void copy(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& error) = 0;
    // Makes a file's bytes, or a folder's names, last through a power cut.
    virtual void sync(const std::filesystem::path& file, std::error_code& error) = 0;
    virtual void setPermissions(const std::filesystem::path& file, std::filesystem::perms permissions,
                                std::error_code& error) = 0;
    virtual void resize(const std::filesystem::path& file, std::uint64_t size,
                        std::error_code& error) = 0;
};

// The operating system's file operations.
FileOperations& systemFileOperations();

}
