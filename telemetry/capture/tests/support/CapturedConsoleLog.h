// The console log sent to a file of the test's own while this lives, and what was written to it.
#pragma once

#include "platform/consolelog/ConsoleLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace telemetry::testing {

class CapturedConsoleLog {
public:
    // The file is made afresh under the test's TMPDIR.
    explicit CapturedConsoleLog(const std::string& name = "console.log")
        : file_(std::filesystem::path(std::getenv("TMPDIR")) / name)
    {
        std::filesystem::remove(file_);
        platform::setConsoleLogFile(file_);
    }
    ~CapturedConsoleLog() { platform::setConsoleLogFile({}); }
    CapturedConsoleLog(const CapturedConsoleLog&) = delete;
    CapturedConsoleLog& operator=(const CapturedConsoleLog&) = delete;

    // Every entry so far, each ending in "\r\n".
    std::string text() const
    {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path file_;
};

}
