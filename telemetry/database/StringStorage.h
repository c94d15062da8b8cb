// Owner of the pool's texts: short strings packed into fixed chunks, long ones in blocks of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace telemetry {

class StringStorage {
public:
    static constexpr uint32_t chunkSize = 100000;
    static constexpr uint32_t largeStringLength = 10000;

    StringStorage();

    // Stores a zero-terminated copy of text at an address that never changes; returns its index.
    uint32_t append(std::string_view text);
    void clear();

    const char* at(uint32_t index) const { return strings[index]; }
    uint32_t count() const { return uint32_t(strings.size()); }
    uint64_t memoryUse() const;

private:
    std::vector<const char*> strings;
    std::vector<std::unique_ptr<char[]>> chunks;
    std::vector<std::unique_ptr<char[]>> largeStrings;
    uint64_t largeStringBytes = 0;
    uint32_t chunkUsed = chunkSize;
};

}
