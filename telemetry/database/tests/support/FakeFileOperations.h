// File operations for tests: the real ones, except that chosen operations report errors first.
#pragma once

#include "platform/fileops/FileOperations.h"

#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace telemetry::testing {

// Each operation except exists first asks failed() whether an error is due under its own name, and
// otherwise goes on to the system's file operations. A test fills failures beforehand and reads
// attempts afterwards. Created files are wrapped in File, whose writes come back to the same
// tables under "write", so the files of one object share one count of write failures. The object
// must therefore outlive the files it created.
class FakeFileOperations final : public platform::FileOperations {
public:
    // How often an operation fails, and with which error, before it is passed on.
    struct Failure {
        int times = 0;
        std::error_code error;
    };

    std::unique_ptr<platform::OutputFile> createExclusive(const std::filesystem::path& file,
                                                          std::error_code& error) override
    {
        if (failed("createExclusive", error))
            return nullptr;
        auto created = real().createExclusive(file, error);
        // A null from the real call stays null instead of being wrapped, because File uses its
        // inner file without checking it.
        return created ? std::make_unique<File>(*this, std::move(created)) : nullptr;
    }
    bool exists(const std::filesystem::path& file, std::error_code& error) override
    {
        return real().exists(file, error);
    }
    void remove(const std::filesystem::path& file, std::error_code& error) override
    {
        if (!failed("remove", error))
            real().remove(file, error);
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code& error) override
    {
        // The destination goes along so that a due failure can leave bytes there; the source is
        // not touched in that case.
        if (!failed("rename", error, to))
            real().rename(from, to, error);
    }
    void copy(const std::filesystem::path& from, const std::filesystem::path& to,
              std::error_code& error) override
    {
        if (!failed("copy", error, to))
            real().copy(from, to, error);
    }
    void overwrite(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& error) override
    {
        if (!failed("overwrite", error, to))
            real().overwrite(from, to, error);
    }
    void setPermissions(const std::filesystem::path& file, std::filesystem::perms permissions,
                        std::error_code& error) override
    {
        if (!failed("setPermissions", error))
            real().setPermissions(file, permissions, error);
    }
    void resize(const std::filesystem::path& file, std::uint64_t size, std::error_code& error) override
    {
        if (!failed("resize", error))
            real().resize(file, size, error);
    }

    // Keyed by the method's name, or "write" for writes to a created file; a misspelt key is
    // simply not consulted.
    std::map<std::string, Failure> failures;
    // The bytes a failing copy or rename leaves at its destination first, as a full disk leaves a file's start.
    std::map<std::string, std::string> leaves;
    // Counts failed calls as well as those passed on, so two failures followed by a success make
    // 3.
    std::map<std::string, int> attempts;

private:
    // Passes writes on to the real file unless a "write" failure is due.
    class File final : public platform::OutputFile {
    public:
        File(FakeFileOperations& owner, std::unique_ptr<platform::OutputFile> file)
            : owner_(owner), file_(std::move(file))
        {
        }
        std::error_code write(const void* bytes, std::size_t count) override
        {
            std::error_code error;
            // A due failure returns before the real file is reached, so none of the bytes of that
            // call are written.
            return owner_.failed("write", error) ? error : file_->write(bytes, count);
        }
        std::error_code close() override { return file_->close(); }

    private:
        FakeFileOperations& owner_;
        std::unique_ptr<platform::OutputFile> file_;
    };

    static platform::FileOperations& real() { return platform::systemFileOperations(); }

    bool failed(const std::string& operation, std::error_code& error, const std::filesystem::path& destination = {})
    {
        ++attempts[operation];
        // Looking up an operation that was not set up creates an entry with times 0, which lets
        // the call through. With times 2, the first two calls fail and bring it to 1 and 0, and
        // the third is passed on.
        Failure& failure = failures[operation];
        if (failure.times == 0)
            return false;
        --failure.times;
        error = failure.error;
        // Only rename, copy and overwrite hand over a destination, so an entry in leaves has no
        // effect for other operations. Opening the stream truncates, so a file already there keeps
        // nothing of its former content.
        if (const auto left = leaves.find(operation); left != leaves.end() && !destination.empty())
            std::ofstream(destination, std::ios::binary) << left->second;
        return true;
    }
};

}
