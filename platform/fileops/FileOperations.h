// File operations on whole files (create, remove, rename, copy, overwrite, mode, resize), behind a seam for tests.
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
    virtual std::error_code close() = 0;
};

// Every operation reports failure through its error code and never throws.
class FileOperations {
public:
    virtual ~FileOperations();

    // Creates a new file (mode 0600) for writing; fails when anything, even a link, has that name.
    virtual std::unique_ptr<OutputFile> createExclusive(const std::filesystem::path& file,
                                                        std::error_code& error) = 0;
    virtual bool exists(const std::filesystem::path& file, std::error_code& error) = 0;
    // Removing a file that does not exist succeeds.
    virtual void remove(const std::filesystem::path& file, std::error_code& error) = 0;
    // Replaces `to`; across file systems the file is copied and the original removed.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::error_code& error) = 0;
    // Fails when `to` exists.
    virtual void copy(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& error) = 0;
    // Writes the bytes of `from` over those of the regular file `to`, in place (ReplacedFile.h's openInPlace): for a
    // file whose folder takes no new one. `to` keeps its mode; a write that fails part way leaves it cut short.
    virtual void overwrite(const std::filesystem::path& from, const std::filesystem::path& to,
                           std::error_code& error) = 0;
    virtual void setPermissions(const std::filesystem::path& file, std::filesystem::perms permissions,
                                std::error_code& error) = 0;
    virtual void resize(const std::filesystem::path& file, std::uint64_t size,
                        std::error_code& error) = 0;
};

// The operating system's file operations.
FileOperations& systemFileOperations();

}
