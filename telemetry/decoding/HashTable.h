// HashTable.h: a chained hash table from a 64-bit key to a pointer value.
#pragma once

#include <cstdint>

namespace telemetry {

// Grows to twice its buckets once the entry count reaches half the bucket count. Every operation
// on a table without buckets finds nothing and fails; failed allocations leave the table unchanged.
class HashTable {
public:
    explicit HashTable(int32_t buckets);
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    virtual ~HashTable();

    bool find(uint64_t key, void*& value) const;
    bool put(uint64_t key, void* value);
    bool remove(uint64_t key);
    bool grow();
    void clear();

    // Calls visit(key, value) for every entry, bucket by bucket; stops at the first false.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (int32_t bucket = 0; bucket < bucketCount_; ++bucket) {
            for (const Node* node = buckets_[bucket]; node; node = node->next) {
                if (!visit(node->key, node->value))
                    return;
            }
        }
    }

    int32_t bucketCount() const { return bucketCount_; }
    int32_t entryCount() const { return entryCount_; }

protected:
    virtual uint64_t hash(uint64_t key) const { return key; }
    virtual bool equals(uint64_t a, uint64_t b) const { return a == b; }
    // Called for every entry that leaves the table or whose value is replaced.
    // A subclass that overrides it clears the table in its own destructor.
    virtual void onRemove(uint64_t key, void* value) {}

private:
    struct Node {
        Node* next;
        uint64_t key;
        void* value;
    };

    Node** bucketOf(uint64_t key) const;

    Node** buckets_ = nullptr;
    int32_t bucketCount_ = 0;
    int32_t entryCount_ = 0;
};

}
