// Interning of names that come from a browser or a trace file: a name is cut to 99999 bytes.
#pragma once

#include "telemetry/database/StringPool.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace telemetry {

constexpr std::size_t maxBrowserTextLength = 99999;

inline uint32_t internBrowserText(StringPool& pool, std::string_view text)
{
    return internString(pool, text.substr(0, maxBrowserTextLength));
}

}
