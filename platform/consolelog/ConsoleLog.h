// The application's console log: each entry is its text followed by "\r\n".
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Appends one entry; safe from any thread.
void WriteConsoleLogLine(std::string_view text);

// The calling thread's native call stack: the heading and "\r\n", then one line per frame (its function,
// the offset into it and the module holding it), each indented by four blanks and ended by "\r\n".
// Functions of programs are named only when they export their symbols (-rdynamic).
std::string GetNativeStackText(std::string_view heading);

// Writes the error's text ("Unknown exception" without one), then the current native call stack, as two
// entries.
void LogExceptionWithStack(const std::exception* error);
// Writes the text, then the current native call stack, as two entries.
void LogMessageWithStack(std::string_view text);

// Sends later entries to the end of that file; an empty path means standard error (the default).
void setConsoleLogFile(const std::filesystem::path& file);

}
