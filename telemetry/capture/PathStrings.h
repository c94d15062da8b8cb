// Conversions between UTF-16 strings and file-system paths.
#pragma once

#include <filesystem>
#include <string>

namespace telemetry {

std::filesystem::path toPathString(const std::u16string& text);
std::u16string pathToWideString(const std::filesystem::path& path);

}
