// Console log on Linux: a file opened for appending, or standard error.
#include "platform/consolelog/ConsoleLog.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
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

std::string hex(std::uintptr_t value)
{
    char text[2 + 16 + 1];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, value);
    return text;
}

std::string demangled(const char* symbol)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && name ? name.get() : symbol;
}

// "function+0xOFFSET (module)"; without a symbol "0xADDRESS (module+0xOFFSET)", which addr2line reads;
// "0xADDRESS" without a module.
std::string describeFrame(void* frame)
{
    // a return address points after the call: the instruction before it names the caller's line
    const auto address = reinterpret_cast<std::uintptr_t>(frame);
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(address - 1), &info) || !info.dli_fname)
        return hex(address);
    const std::string_view path = info.dli_fname;
    const std::string module(path.substr(path.rfind('/') + 1));  // the whole path when it has no "/"
    const auto offset = [address](const void* start) { return hex(address - reinterpret_cast<std::uintptr_t>(start)); };
    if (info.dli_sname)
        return demangled(info.dli_sname) + "+" + offset(info.dli_saddr) + " (" + module + ")";
    return hex(address) + " (" + module + "+" + offset(info.dli_fbase) + ")";
}

}

__attribute__((noinline)) std::string GetNativeStackText(std::string_view heading)
{
    constexpr int maxFrames = 64;
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    // the stack starts at the caller: frames before (this function, a sanitizer's) are left out
    int first = 0;
    while (first < count && frames[first] != __builtin_return_address(0))
        ++first;
    std::string text(heading);
    text += "\r\n";
    for (int i = first < count ? first : 0; i < count; ++i)
        text.append("    ").append(describeFrame(frames[i])).append("\r\n");
    return text;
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
    const std::string stack = GetNativeStackText({});
    ConsoleLog& log = consoleLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    writeEntry(log.sink(), text);
    writeEntry(log.sink(), stack);
    std::fflush(log.sink());
}

void setConsoleLogFile(const std::filesystem::path& file)
{
    std::unique_ptr<std::FILE, FileCloser> opened;
    if (!file.empty())
        opened.reset(std::fopen(file.c_str(), "abe"));  // "e": programs the process starts do not get it
    ConsoleLog& log = consoleLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.file = std::move(opened);
}

}
