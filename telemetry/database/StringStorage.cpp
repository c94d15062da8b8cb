// Owner of the pool's texts: short strings packed into fixed chunks, long ones in blocks of their own.
#include "telemetry/database/StringStorage.h"

#include <cstring>

namespace telemetry {

namespace {

const char emptyString[] = "";

}

StringStorage::StringStorage()
{
    // Room for the block pointers of every possible id, so the table itself never moves.
    indexBlocks.reserve(size_t(1) << (32 - indexBlockBits));
    clear();
}

// Written field by field, then counted.
void StringStorage::addIndex(const char* text, uint32_t length, uint32_t hash)
{
    const uint32_t index = stringCount.load(std::memory_order_relaxed);
    if ((index & indexBlockMask) == 0 && index >> indexBlockBits == indexBlocks.size())
        // Not zeroed: an entry is written before it is counted, so an empty pool touches one page.
        indexBlocks.push_back(std::unique_ptr<Entry[]>(new Entry[size_t(1) << indexBlockBits]));
    Entry& added = indexBlocks[index >> indexBlockBits][index & indexBlockMask];
    added.text = text;
    added.length = length;
    added.hash = hash;
    stringCount.store(index + 1, std::memory_order_release);
}

uint32_t StringStorage::append(std::string_view text, uint32_t hash)
{
    const uint64_t length = text.size();
    char* copy;
    if (length < largeStringLength) {
        if (length >= chunkSize - chunkUsed) {
            // Not zeroed: every byte is written before its string is counted.
            chunks.push_back(std::unique_ptr<char[]>(new char[chunkSize]));
            chunkUsed = 0;
        }
        copy = chunks.back().get() + chunkUsed;
        chunkUsed += uint32_t(length) + 1;
    } else {
        largeStrings.push_back(std::unique_ptr<char[]>(new char[length + 1]));
        copy = largeStrings.back().get();
        largeStringBytes += length;
    }
    std::memcpy(copy, text.data(), length);
    copy[length] = '\0';
    addIndex(copy, uint32_t(length), hash);
    return count() - 1;
}

void StringStorage::clear()
{
    chunks.clear();
    largeStrings.clear();
    largeStringBytes = 0;
    indexBlocks.clear();
    stringCount.store(0, std::memory_order_release);
    addIndex(emptyString, 0, 0);
    chunkUsed = chunkSize;
}

uint64_t StringStorage::memoryUse() const
{
    return sizeof(Entry) * uint64_t(count()) + uint64_t(chunkSize) * chunks.size() + largeStringBytes;
}

}
