// KeyIndexTable.h: a chained hash table from a key to a reference index, for ReferenceTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NativeNolt {

// Starts with 128 buckets (made at the first insertion) and doubles them before an insertion would
// exceed one entry per bucket.
template <typename Key, typename Hash>
class KeyIndexTable {
public:
    // Also what bucketCount() reports before the first insertion, while heads_ is still empty.
    static constexpr uint32_t kInitialBuckets = 128;

    KeyIndexTable() = default;

    template <typename Probe>
    int32_t find(const Probe& key) const
    {
        // An empty heads_ would make bucketOf() divide by zero.
        if (heads_.empty())
            return -1;
        const int32_t slot = slotOf(key);
        return slot == kNone ? -1 : entries_[slot].index;
    }

    // Returns true when the key is new.
    template <typename Probe>
    bool put(const Probe& key, int32_t index)
    {
        if (heads_.empty())
            heads_.assign(kInitialBuckets, kNone);
        const int32_t slot = slotOf(key);
        if (slot != kNone) {
            // A known key keeps its entry and only takes the new index, so size() is unchanged.
            entries_[slot].index = index;
            return false;
        }
        // With 128 buckets, the 128th key still fits and the 129th doubles them to 256 first.
        if (entries_.size() + 1 > heads_.size())
            rehash(heads_.empty() ? 2 : heads_.size() * 2);
        // Computed after the possible rehash, since the bucket depends on the current bucket
        // count.
        const uint32_t bucket = bucketOf(key, heads_.size());
        // The new entry goes to the front of its chain: its next is the old head, and its slot
        // becomes the head.
        entries_.push_back(Entry{Key(key), index, heads_[bucket]});
        heads_[bucket] = static_cast<int32_t>(entries_.size() - 1);
        return true;
    }

    // Visits keys in the order they were first put, since entries are only appended.
    template <typename Visit>
    void forEachKey(Visit&& visit) const
    {
        for (const Entry& entry : entries_)
            visit(entry.key);
    }

    void clear()
    {
        entries_.clear();
        // The bucket count reached so far is kept, so refilling needs no rehash up to that size.
        heads_.assign(heads_.size(), kNone);
    }

    uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
    uint32_t bucketCount() const { return heads_.empty() ? kInitialBuckets : static_cast<uint32_t>(heads_.size()); }

private:
    static constexpr int32_t kNone = -1;

    struct Entry {
        Key key;
        int32_t index;
        // A slot in entries_, not a pointer, so it stays valid when the vector reallocates; kNone
        // ends the chain.
        int32_t next;
    };

    // A probe may have another type than Key, so Hash must give a probe and its equal key the same
    // hash, or lookups would miss.
    template <typename Probe>
    static uint32_t bucketOf(const Probe& key, size_t buckets)
    {
        return static_cast<uint32_t>(Hash::hash(key) % buckets);
    }

    template <typename Probe>
    int32_t slotOf(const Probe& key) const
    {
        for (int32_t slot = heads_[bucketOf(key, heads_.size())]; slot != kNone; slot = entries_[slot].next) {
            if (Hash::equal(entries_[slot].key, key))
                return slot;
        }
        return kNone;
    }

    void rehash(size_t buckets)
    {
        // Allocated before any chain is touched, so a throw here leaves the table as it was.
        // Entries keep their slots; only the links are rebuilt.
        std::vector<int32_t> heads(buckets, kNone);
        for (size_t slot = 0; slot < entries_.size(); ++slot) {
            const uint32_t bucket = bucketOf(entries_[slot].key, buckets);
            entries_[slot].next = heads[bucket];
            heads[bucket] = static_cast<int32_t>(slot);
        }
        heads_.swap(heads);
    }

    std::vector<int32_t> heads_;
    std::vector<Entry> entries_;
};

}
