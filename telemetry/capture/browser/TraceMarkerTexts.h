// The marker texts of a trace file's events, each built once per file and shared by the runs of all its threads.
#pragma once

#include "telemetry/capture/browser/TraceEvent.h"
#include "telemetry/database/StringPool.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry {

class TraceMarkerTexts {
public:
    // `events` holds the events' texts.
    explicit TraceMarkerTexts(const StringPool& events);

    // A marker text as a run interns it, cut to a browser text's length, with its pool hash.
    struct Text {
        std::string_view text;
        uint32_t hash;
    };

    // The dense index of the event's marker text, "cat.ph.name.id.args-name": 0, 1, 2... in order of first use.
    uint32_t indexOf(const TraceEvent& event);
    // Valid until the next new text.
    Text text(uint32_t index) const
    {
        const Placed& placed = texts_[index];
        return {std::string_view(bytes_.data() + placed.offset, placed.length), placed.hash};
    }

private:
    using Key = std::array<uint32_t, 5>;
    // Open addressing over small slots, the keys apart in keys_ by text index: a slot holds the key's
    // hash bits and its text's index plus one, 0 when free.
    struct Slot {
        uint32_t tag;
        uint32_t indexPlusOne;
    };

    static inline Key keyOf(const TraceEvent& event);
    static inline bool sameKey(const Key& a, const Key& b);
    static inline uint64_t hashOf(const Key& key);
    uint32_t add(const Key& key, uint32_t tag, size_t slot);
    void grow();

    // Where a text lies in bytes_.
    struct Placed {
        uint64_t offset;
        uint32_t length;
        uint32_t hash;
    };

    const StringPool& events_;
    std::vector<Slot> slots_;
    std::vector<Key> keys_;
    // Every text side by side, as a run interns it.
    std::string bytes_;
    std::vector<Placed> texts_;
};

}
