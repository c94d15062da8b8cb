// The marker texts of a trace file's events, each built once per file and shared by the runs of all its threads.
#include "telemetry/capture/browser/TraceMarkerTexts.h"

#include "telemetry/capture/browser/BrowserText.h"

#include <algorithm>

namespace telemetry {

namespace {

constexpr size_t initialSlots = 1024;

}

TraceMarkerTexts::TraceMarkerTexts(const StringPool& events) : events_(events), slots_(initialSlots) {}

inline TraceMarkerTexts::Key TraceMarkerTexts::keyOf(const TraceEvent& event)
{
    return {event.cat, event.ph, event.name, event.id, event.args.name};
}

// Inline: the array's own comparison is a call to memcmp.
inline bool TraceMarkerTexts::sameKey(const Key& a, const Key& b)
{
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4])) == 0;
}

inline uint64_t TraceMarkerTexts::hashOf(const Key& key)
{
    uint64_t hash = (uint64_t(key[0]) << 32 | key[1]) * 0x9E3779B97F4A7C15u;
    hash ^= (uint64_t(key[2]) << 32 | key[3]) * 0xC2B2AE3D27D4EB4Fu;
    hash ^= uint64_t(key[4]) * 0x165667B19E3779F9u;
    return hash ^ hash >> 31;
}

uint32_t TraceMarkerTexts::indexOf(const TraceEvent& event)
{
    const Key key = keyOf(event);
    const uint64_t hash = hashOf(key);
    const auto tag = uint32_t(hash >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& entry = slots_[slot];
        if (entry.indexPlusOne == 0)
            return add(key, tag, slot);
        if (entry.tag == tag && sameKey(keys_[entry.indexPlusOne - 1], key))
            return entry.indexPlusOne - 1;
    }
}

// The events' texts hold no zero byte, so neither does a marker text.
uint32_t TraceMarkerTexts::add(const Key& key, uint32_t tag, size_t slot)
{
    const uint64_t offset = bytes_.size();
    bytes_ += events_.getStringOrEmpty(key[0]);
    for (size_t part = 1; part < key.size(); ++part) {
        bytes_ += '.';
        bytes_ += events_.getStringOrEmpty(key[part]);
    }
    const size_t length = std::min<size_t>(bytes_.size() - offset, maxBrowserTextLength);
    bytes_.resize(offset + length);
    const auto index = uint32_t(texts_.size());
    texts_.push_back({offset, uint32_t(length), stringHash(std::string_view(bytes_.data() + offset, length))});
    keys_.push_back(key);
    slots_[slot] = {tag, index + 1};
    // At most half full, so a probe meets a free slot soon.
    if (texts_.size() * 2 > slots_.size())
        grow();
    return index;
}

void TraceMarkerTexts::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& entry : old) {
        if (entry.indexPlusOne == 0)
            continue;
        size_t slot = hashOf(keys_[entry.indexPlusOne - 1]) & mask;
        while (slots_[slot].indexPlusOne != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = entry;
    }
}

}
