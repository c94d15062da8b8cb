// HashTable.cpp: lookup, insertion, removal and growth of the chained hash table.
#include "telemetry/decoding/HashTable.h"

#include <cstddef>
#include <new>

namespace telemetry {

// Stores entries as nodes chained from an array of buckets, where a key's bucket is its hash
// modulo the bucket count. Adding a node may trigger grow(), which moves the nodes into a larger
// array. Subclasses can change hashing and equality, and learn through onRemove() of values that
// leave. A count of zero or less leaves buckets_ null, which the operations check for.
HashTable::HashTable(int32_t buckets)
{
    if (buckets > 0) {
        buckets_ = new Node*[static_cast<size_t>(buckets)]();
        bucketCount_ = buckets;
    }
}

HashTable::~HashTable()
{
    clear();
    delete[] buckets_;
}

HashTable::Node** HashTable::bucketOf(uint64_t key) const
{
    return &buckets_[hash(key) % static_cast<uint64_t>(bucketCount_)];
}

bool HashTable::find(uint64_t key, void*& value) const
{
    if (!buckets_)
        return false;
    for (const Node* node = *bucketOf(key); node; node = node->next) {
        if (equals(node->key, key)) {
            value = node->value;
            return true;
        }
    }
    return false;
}

bool HashTable::put(uint64_t key, void* value)
{
    if (!buckets_)
        return false;
    Node** head = bucketOf(key);
    for (Node* node = *head; node; node = node->next) {
        if (equals(node->key, key)) {
            // The subclass sees the old key and value before they are overwritten, even if the
            // same value is put again. The key is stored anew because equals() may match keys that
            // differ in their bits.
            onRemove(node->key, node->value);
            node->key = key;
            node->value = value;
            return true;
        }
    }
    Node* node = new (std::nothrow) Node{*head, key, value};
    if (!node)
        return false;
    *head = node;
    ++entryCount_;
    // From 15 buckets, the seventh entry (15 / 2 = 7) doubles them to 30. A failed grow() is
    // ignored: the entry is already stored and chains merely get longer.
    if (entryCount_ >= bucketCount_ / 2)
        grow();
    return true;
}

bool HashTable::remove(uint64_t key)
{
    if (!buckets_)
        return false;
    // Walking the links instead of the nodes lets the first node of a chain be unlinked like any
    // other.
    for (Node** link = bucketOf(key); *link; link = &(*link)->next) {
        Node* node = *link;
        if (equals(node->key, key)) {
            *link = node->next;
            onRemove(node->key, node->value);
            delete node;
            --entryCount_;
            return true;
        }
    }
    return false;
}

bool HashTable::grow()
{
    // Above INT32_MAX / 2 the doubled count would overflow int32_t.
    if (!buckets_ || bucketCount_ > INT32_MAX / 2)
        return false;
    const int32_t grown = bucketCount_ * 2;
    Node** buckets = new (std::nothrow) Node*[static_cast<size_t>(grown)]();
    if (!buckets)
        return false;
    for (int32_t bucket = 0; bucket < bucketCount_; ++bucket) {
        for (Node* node = buckets_[bucket]; node;) {
            // Saved first, because relinking overwrites node->next. Existing nodes are reused, so
            // no allocation can fail midway.
            Node* next = node->next;
            Node** head = &buckets[hash(node->key) % static_cast<uint64_t>(grown)];
            node->next = *head;
            *head = node;
            node = next;
        }
    }
    delete[] buckets_;
    buckets_ = buckets;
    bucketCount_ = grown;
    return true;
}

void HashTable::clear()
{
    for (int32_t bucket = 0; bucket < bucketCount_; ++bucket) {
        for (Node* node = buckets_[bucket]; node;) {
            Node* next = node->next;
            onRemove(node->key, node->value);
            delete node;
            node = next;
        }
        // The bucket array stays, so the table can be filled again after a clear.
        buckets_[bucket] = nullptr;
    }
    entryCount_ = 0;
}

}
