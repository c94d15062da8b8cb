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

    // The dense index of the event's marker text, "cat.ph.name.id.args-name": 0, 1, 2... in order of first use.
    uint32_t indexOf(const TraceEvent& event);
    std::string_view text(uint32_t index) const { return texts_[index]; }

private:
    using Key = std::array<uint32_t, 5>;
    // Open addressing; a slot holds its text's index plus one, 0 when free.
    struct Slot {
        Key key;
        uint32_t indexPlusOne;
    };

    static Key keyOf(const TraceEvent& event);
    static uint64_t hashOf(const Key& key);
    uint32_t add(const Key& key, size_t slot);
    void grow();

    const StringPool& events_;
    std::vector<Slot> slots_;
    std::vector<std::string> texts_;
};

}
