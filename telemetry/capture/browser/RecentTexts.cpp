// The ids of short texts a parser interns again and again, found without a lookup in the pool.
#include "telemetry/capture/browser/RecentTexts.h"

#include "telemetry/capture/browser/BrowserText.h"

#include <algorithm>
#include <cstring>

namespace telemetry {

namespace {

// Up to eight bytes from `at`, the others zero.
uint64_t wordAt(const char* at, size_t length)
{
    uint64_t word = 0;
    std::memcpy(&word, at, std::min<size_t>(length, sizeof word));
    return word;
}

}

// The first and the last eight bytes and the length: a few multiplies, where the pool hashes every word.
size_t RecentTexts::slotOf(std::string_view text)
{
    const size_t length = text.size();
    const uint64_t head = wordAt(text.data(), length);
    const uint64_t tail = length > 8 ? wordAt(text.data() + length - 8, 8) : 0;
    const uint64_t hash = (head ^ length) * 0x9E3779B97F4A7C15u + tail * 0xC2B2AE3D27D4EB4Fu;
    return size_t(hash >> 56) % entryCount;
}

uint32_t RecentTexts::intern(StringPool& pool, std::string_view text)
{
    if (text.size() > maxLength)
        return internBrowserText(pool, text);
    Entry& entry = entries_[slotOf(text)];
    if (entry.id != 0 && entry.length == text.size() && std::memcmp(entry.text, text.data(), text.size()) == 0)
        return entry.id;
    const uint32_t id = internBrowserText(pool, text);
    std::memcpy(entry.text, text.data(), text.size());
    entry.length = uint32_t(text.size());
    entry.id = id;
    return id;
}

}
