// Byte-wise file comparison in blocks of 1,000,000 bytes.
#include "telemetry/capture/FileComparison.h"

#include "telemetry/capture/StreamLength.h"

#include <algorithm>
#include <fstream>
#include <memory>

namespace telemetry {

namespace {

// Compares two files by size first and then block by block, with one buffer of this size for each,
// so memory use does not grow with the files. A file that cannot be opened or read in full counts
// as different.
constexpr std::streamsize blockSize = 1000000;

bool isReadableFile(const std::filesystem::path& path)
{
    std::error_code error;
    // Only directories are refused here; a missing path passes and is caught when opening it
    // fails.
    return !std::filesystem::is_directory(path, error);
}

}

bool filesAreEqual(const std::filesystem::path& first, const std::filesystem::path& second)
{
    if (!isReadableFile(first) || !isReadableFile(second))
        return false;
    std::ifstream a(first, std::ios::binary);
    if (!a)
        return false;
    std::ifstream b(second, std::ios::binary);
    if (!b)
        return false;
    const std::optional<std::uint64_t> size = streamLength(a);
    if (!size || size != streamLength(b))
        return false;

    const auto bufferA = std::make_unique<char[]>(blockSize);
    const auto bufferB = std::make_unique<char[]>(blockSize);
    for (std::uint64_t left = *size; left > 0;) {
        // A size of 2,500,000 is read as 1,000,000, 1,000,000 and 500,000, so a short count means
        // a failed read, not the normal end.
        const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(left, blockSize));
        a.read(bufferA.get(), wanted);
        b.read(bufferB.get(), wanted);
        if (a.gcount() != wanted || b.gcount() != wanted
            || !std::equal(bufferA.get(), bufferA.get() + wanted, bufferB.get()))
            return false;
        left -= wanted;
    }
    return true;
}

}
