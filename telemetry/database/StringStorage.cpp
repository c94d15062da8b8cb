// Owner of the pool's texts: short strings packed into fixed chunks, long ones in blocks of their own.
#include "telemetry/database/StringStorage.h"

#include <cstring>

namespace telemetry {

namespace {

const char emptyString[] = "";

}

StringStorage::StringStorage()
{
    clear();
}

// Written field by field, then counted.
void StringStorage::addIndex(const char* text, uint32_t length, uint32_t hash)
{
    const uint32_t index = stringCount.load(std::memory_order_relaxed);
    const uint64_t shifted = uint64_t(index) + firstIndexBlock;
    const uint32_t block = indexBlockOf(shifted);
    if (!indexBlocks[block])
        // Not zeroed: an entry is written before it is counted, so an empty pool touches one page.
        indexBlocks[block].reset(new Entry[size_t(firstIndexBlock) << block]);
    Entry& added = indexBlocks[block][shifted - (uint64_t(firstIndexBlock) << block)];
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
    for (std::unique_ptr<Entry[]>& block : indexBlocks)
        block.reset();
    stringCount.store(0, std::memory_order_release);
    addIndex(emptyString, 0, 0);
    chunkUsed = chunkSize;
}

uint64_t StringStorage::memoryUse() const
{
    return sizeof(Entry) * uint64_t(count()) + uint64_t(chunkSize) * chunks.size() + largeStringBytes;
}

}
