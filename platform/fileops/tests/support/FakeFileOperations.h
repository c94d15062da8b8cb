// File operations for tests: the real ones, except that chosen operations report errors first; each call is logged.
#pragma once

#include "platform/fileops/FileOperations.h"

#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace platform::testing {

class FakeFileOperations final : public FileOperations {
public:
    // How often an operation fails, and with which error, before it is passed on; the first `after` calls pass.
    struct Failure {
        int times = 0;
        std::error_code error;
        int after = 0;
    };

    using FileOperations::createExclusive;
    std::unique_ptr<OutputFile> createExclusive(const std::filesystem::path& file, std::filesystem::perms mode,
                                                std::error_code& error) override
    {
        if (failed("createExclusive", error))
            return nullptr;
        return wrapped(real().createExclusive(file, mode, error));
    }
    std::unique_ptr<OutputFile> openInPlace(const std::filesystem::path& file, std::error_code& error) override
    {
        if (failed("openInPlace", error))
            return nullptr;
        return wrapped(real().openInPlace(file, error));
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
        if (!failed("rename", error, to))
            real().rename(from, to, error);
    }
    void copy(const std::filesystem::path& from, const std::filesystem::path& to,
              std::error_code& error) override
    {
        if (!failed("copy", error, to))
            real().copy(from, to, error);
    }
    void sync(const std::filesystem::path& file, std::error_code& error) override
    {
        if (!failed("sync", error))
            real().sync(file, error);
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

    // Failures by operation: the names of the functions above, and of a file's own "write", "syncWritten" (its
    // sync), "reserve", "cut" (its resize) and "close".
    std::map<std::string, Failure> failures;
    // The bytes a failing copy, rename or write leaves at its destination first, as a full disk leaves a file's start.
    std::map<std::string, std::string> leaves;
    std::map<std::string, int> attempts;
    // Every operation, in order.
    std::vector<std::string> log;

private:
    // Passes a file's operations on to the real file unless a failure is due.
    class File final : public OutputFile {
    public:
        File(FakeFileOperations& owner, std::unique_ptr<OutputFile> file) : owner_(owner), file_(std::move(file)) {}
        std::error_code write(const void* bytes, std::size_t count) override
        {
            std::error_code error;
            if (!owner_.failed("write", error))
                return file_->write(bytes, count);
            if (const auto left = owner_.leaves.find("write"); left != owner_.leaves.end())
                file_->write(left->second.data(), left->second.size());
            return error;
        }
        std::error_code sync() override { return passed("syncWritten", [this] { return file_->sync(); }); }
        std::error_code reserve(std::uint64_t length) override
        {
            return passed("reserve", [&] { return file_->reserve(length); });
        }
        std::error_code resize(std::uint64_t length) override
        {
            return passed("cut", [&] { return file_->resize(length); });
        }
        std::error_code close() override { return passed("close", [this] { return file_->close(); }); }

    private:
        template <typename Operation>
        std::error_code passed(const char* name, Operation operation)
        {
            std::error_code error;
            return owner_.failed(name, error) ? error : operation();
        }

        FakeFileOperations& owner_;
        std::unique_ptr<OutputFile> file_;
    };

    static FileOperations& real() { return systemFileOperations(); }

    std::unique_ptr<OutputFile> wrapped(std::unique_ptr<OutputFile> file)
    {
        return file ? std::make_unique<File>(*this, std::move(file)) : nullptr;
    }

    bool failed(const std::string& operation, std::error_code& error, const std::filesystem::path& destination = {})
    {
        ++attempts[operation];
        log.push_back(operation);
        Failure& failure = failures[operation];
        if (failure.after > 0 && failure.times > 0) {
            --failure.after;
            return false;
        }
        if (failure.times == 0)
            return false;
        --failure.times;
        error = failure.error;
        log.back() += " failed";
        if (const auto left = leaves.find(operation); left != leaves.end() && !destination.empty())
            std::ofstream(destination, std::ios::binary) << left->second;
        return true;
    }
};

}
