// Debug trace: named categories enabled up to a level, written as lines to the debug-output channel.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Enables `category` for levels 1 to `level`; 0 disables it. Moves the change count.
void setTraceLevel(std::string_view category, int level);

// Moves whenever a category's level changes.
uint32_t traceChangeCount();

bool isTraceEnabled(std::string_view category, int level);

// Writes "<thread id> <category> <level> text" as one line; safe from any thread.
void writeTraceLine(std::string_view category, int level, std::string_view text);

// One category at one level whose enabled state is looked up again only when the change count moved.
class TraceCategory {
public:
    TraceCategory(std::string name, int level) : name_(std::move(name)), level_(level) {}

    bool enabled();
    void write(std::string_view text) const { writeTraceLine(name_, level_, text); }

private:
    std::string name_;
    int level_;
    std::atomic<uint32_t> seenChangeCount_{UINT32_MAX};
    std::atomic<bool> enabled_{false};
};

}
