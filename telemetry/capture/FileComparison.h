// Byte-wise comparison of two files.
#pragma once

#include <filesystem>

namespace telemetry {

// True when both files can be opened and hold the same bytes; never throws for unreadable files.
bool filesAreEqual(const std::filesystem::path& first, const std::filesystem::path& second);

}
