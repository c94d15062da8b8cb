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

    // The id internBrowserText gives `text` in `pool`, which must be the same pool on every call. Inline, as
    // every string value of a trace passes here and most are found.
    uint32_t intern(StringPool& pool, std::string_view text)
    {
        const uint32_t id = find(text);
        return id != 0 ? id : internAfresh(pool, text);
    }

    // The id of `text` if it is among the recent texts, else 0.
    uint32_t find(std::string_view text) const
    {
        if (text.size() > maxLength)
            return 0;
        const Entry& entry = entries_[slotOf(text)];
        return entry.id != 0 && sameShortText(std::string_view(entry.text, entry.length), text) ? entry.id : 0;
    }

private:
    struct Entry {
        char text[maxLength];
        uint32_t length;
        uint32_t id;  // 0 when the entry is free
    };
    static constexpr size_t entryCount = 256;

    static size_t slotOf(std::string_view text) { return size_t(shortTextHash(text) >> 56) % entryCount; }

    // A text not found among the recent ones: from the pool, kept when short.
    uint32_t internAfresh(StringPool& pool, std::string_view text);

    std::array<Entry, entryCount> entries_{};
};

}
