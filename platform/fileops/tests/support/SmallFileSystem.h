// A file system of a given size mounted for one test (memory-backed), for copies that run out of room: it needs the
// right to mount, which a test without it skips on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace platform::testing {

class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& where, std::size_t bytes) : path_(where)
    {
        std::filesystem::create_directories(where);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

}
