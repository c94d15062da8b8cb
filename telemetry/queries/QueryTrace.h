// The query code's lines in the debug trace: category "telemetryCore.Query", level 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace telemetry {

bool isQueryTraceEnabled();
void writeQueryTraceLine(std::string_view text);

// Incorrect-data lines share one limit per process: true, and the line counted, while the trace
// is enabled and fewer than `incorrectDataLineLimit` have been written.
constexpr uint32_t incorrectDataLineLimit = 100;
bool reserveIncorrectDataLine();
uint32_t incorrectDataLinesWritten();

}
