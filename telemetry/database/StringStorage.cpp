// Owner of the pool's texts: short strings packed into fixed chunks, long ones in blocks of their own.
#include "telemetry/database/StringStorage.h"

#include <cstring>

namespace telemetry {

namespace {

const char emptyString[] = "";

}

StringStorage::StringStorage()
{
    strings.push_back(emptyString);
}

uint32_t StringStorage::append(std::string_view text)
{
    const uint64_t length = text.size();
    char* copy;
    if (length < largeStringLength) {
        if (length >= chunkSize - chunkUsed) {
            chunks.push_back(std::make_unique<char[]>(chunkSize));
            chunkUsed = 0;
        }
        copy = chunks.back().get() + chunkUsed;
        chunkUsed += uint32_t(length) + 1;
    } else {
        largeStrings.push_back(std::make_unique<char[]>(length + 1));
        copy = largeStrings.back().get();
        largeStringBytes += length;
    }
    std::memcpy(copy, text.data(), length);
    copy[length] = '\0';
    strings.push_back(copy);
    return uint32_t(strings.size() - 1);
}

void StringStorage::clear()
{
    chunks.clear();
    largeStrings.clear();
    largeStringBytes = 0;
    strings.assign(1, emptyString);
    chunkUsed = chunkSize;
}

uint64_t StringStorage::memoryUse() const
{
    return 8 * uint64_t(strings.size()) + uint64_t(chunkSize) * chunks.size() + largeStringBytes;
}

}
