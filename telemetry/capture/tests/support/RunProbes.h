// Looking at the process's runs from tests: whether a run is still open, and the text dump of its database.
#pragma once

#include "telemetry/database/RunList.h"
#include "telemetry/decoding/CaptureDatabaseText.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace telemetry::testing {

inline bool isOpen(std::int32_t run)
{
    RunGuard guard(static_cast<std::uint32_t>(run), false);
    return guard.run() != nullptr;
}

// Empty for a closed run.
inline std::string dumpOf(std::int32_t run)
{
    RunGuard guard(static_cast<std::uint32_t>(run), false);
    if (!guard.run())
        return {};
    std::ostringstream text;
    writeCaptureDatabaseText(*guard.run()->database, text);
    return text.str();
}

}
