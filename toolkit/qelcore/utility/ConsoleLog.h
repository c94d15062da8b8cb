// The toolkit's way to the application's console log, so every library of the toolkit writes to one log.
#pragma once

#include <exception>
#include <filesystem>
#include <string_view>

namespace qelcore::utility {

void WriteConsoleLogLine(std::string_view text);
// The error's text, then the current native call stack.
void LogExceptionWithStack(const std::exception* error);
// Later entries go to the end of that file; an empty path means standard error.
void SetConsoleLogFile(const std::filesystem::path& file);

}
