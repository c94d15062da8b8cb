// Console log on Linux: a file opened for appending, or standard error.
#include "platform/consolelog/ConsoleLog.h"

#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct ConsoleLog {
    std::mutex mutex;
    std::unique_ptr<std::FILE, FileCloser> file;

    std::FILE* sink() { return file ? file.get() : stderr; }
};

ConsoleLog& consoleLog()
{
    static ConsoleLog* log = new ConsoleLog;  // outlives every thread that logs
    return *log;
}

void writeEntry(std::FILE* sink, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), sink);
    std::fputs("\r\n", sink);
}

}

void WriteConsoleLogLine(std::string_view text)
{
    ConsoleLog& log = consoleLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    writeEntry(log.sink(), text);
    std::fflush(log.sink());
}

void LogExceptionWithStack(const std::exception* error)
{
    LogMessageWithStack(error ? error->what() : "Unknown exception");
}

void LogMessageWithStack(std::string_view text)
{
    constexpr int maxFrames = 64;
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);

    ConsoleLog& log = consoleLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    writeEntry(log.sink(), text);
    for (int i = 0; symbols && i < count; ++i)
        writeEntry(log.sink(), symbols.get()[i]);
    std::fflush(log.sink());
}

void setConsoleLogFile(const std::filesystem::path& file)
{
    std::unique_ptr<std::FILE, FileCloser> opened;
    if (!file.empty())
        opened.reset(std::fopen(file.c_str(), "ab"));
    ConsoleLog& log = consoleLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.file = std::move(opened);
}

}
