// A process's claim on a file it writes or keeps: an exclusive lock that the system drops when the process ends,
// however it ends, so that another process can tell a file still in use from one left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace platform {

class FileClaim {
public:
    FileClaim() = default;
    ~FileClaim();
    FileClaim(FileClaim&& other) noexcept;
    FileClaim& operator=(FileClaim&& other) noexcept;
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

    // Claims the file, waiting while another holder has it; an empty claim, and the error, when the file cannot be
    // opened or locked.
    static FileClaim wait(const std::filesystem::path& file, std::error_code& error);
    // Claims the file only when nobody holds it (another process, or another claim of this one); else empty.
    static FileClaim tryTake(const std::filesystem::path& file);

    bool held() const { return descriptor_ >= 0; }
    // The size of the claimed file now; 0 without a claim.
    std::uintmax_t size() const;
    // Gives the claim up.
    void release();

private:
    explicit FileClaim(int descriptor) : descriptor_(descriptor) {}
    static FileClaim take(const std::filesystem::path& file, bool waiting, std::error_code& error);

    int descriptor_ = -1;
};

}
