// The ids of short texts a parser interns again and again, found without a lookup in the pool.
#pragma once

#include "telemetry/capture/browser/ShortTextHash.h"
#include "telemetry/database/StringPool.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace telemetry {

class RecentTexts {
public:
    // Texts up to this long are kept; longer ones always go to the pool.
    static constexpr size_t maxLength = 32;

    // The id internBrowserText gives `text` in `pool`, which must be the same pool on every call.
    uint32_t intern(StringPool& pool, std::string_view text);

private:
    struct Entry {
        char text[maxLength];
        uint32_t length;
        uint32_t id;  // 0 when the entry is free
    };
    static constexpr size_t entryCount = 256;

    // Inline, as every string value of a trace passes here.
    static size_t slotOf(std::string_view text) { return size_t(shortTextHash(text) >> 56) % entryCount; }

    std::array<Entry, entryCount> entries_{};
};

}
