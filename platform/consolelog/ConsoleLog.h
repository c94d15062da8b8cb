// The application's console log: each entry is its text followed by "\r\n".
#pragma once

#include <exception>
#include <filesystem>
#include <string_view>

namespace platform {

// Appends one entry; safe from any thread.
void WriteConsoleLogLine(std::string_view text);

// Writes the error's text ("Unknown exception" without one), then the current native call stack.
void LogExceptionWithStack(const std::exception* error);
// Writes the text, then the current native call stack.
void LogMessageWithStack(std::string_view text);

// Sends later entries to the end of that file; an empty path means standard error (the default).
void setConsoleLogFile(const std::filesystem::path& file);

}
