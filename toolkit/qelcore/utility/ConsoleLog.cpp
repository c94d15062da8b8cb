// Console log entries of the toolkit, written through the platform's console log.
#include "toolkit/qelcore/utility/ConsoleLog.h"

#include "platform/consolelog/ConsoleLog.h"

namespace qelcore::utility {

void WriteConsoleLogLine(std::string_view text) { platform::WriteConsoleLogLine(text); }

void LogExceptionWithStack(const std::exception* error) { platform::LogExceptionWithStack(error); }

void SetConsoleLogFile(const std::filesystem::path& file) { platform::setConsoleLogFile(file); }

}
