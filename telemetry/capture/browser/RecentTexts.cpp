// The ids of short texts a parser interns again and again, found without a lookup in the pool.
#include "telemetry/capture/browser/RecentTexts.h"

#include "telemetry/capture/browser/BrowserText.h"

#include <cstring>

namespace telemetry {

uint32_t RecentTexts::internAfresh(StringPool& pool, std::string_view text)
{
    if (text.size() > maxLength)
        return internBrowserText(pool, text);
    Entry& entry = entries_[slotOf(text)];
    const uint32_t id = internBrowserText(pool, text);
    std::memcpy(entry.text, text.data(), text.size());
    entry.length = uint32_t(text.size());
    entry.id = id;
    return id;
}

}
