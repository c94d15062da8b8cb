// A private folder on another file system than a given folder's, reached without the right to mount one: made in the
// first of the machine's shared-memory and temporary folders that lies on another device, removed with what it holds.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace platform::testing {

class OtherFileSystem {
public:
    explicit OtherFileSystem(const std::filesystem::path& near)
    {
        struct stat own {};
        if (::stat(near.c_str(), &own) != 0)
            return;
        for (const char* candidate : {"/dev/shm", "/var/tmp", "/tmp"}) {
            struct stat status {};
            if (::stat(candidate, &status) != 0 || status.st_dev == own.st_dev)
                continue;
            std::string folder = std::string(candidate) + "/profiler-other-XXXXXX";
            if (::mkdtemp(folder.data())) {
                path_ = folder;
                return;
            }
        }
    }
    ~OtherFileSystem()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    // Empty when every candidate lies on the given folder's file system or takes no new folder.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}
