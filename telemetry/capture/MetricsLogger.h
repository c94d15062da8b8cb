// The debug metric log's line for each kind of metric, indented by calls, with a note at the end of each frame.
#pragma once

#include "telemetry/capture/MetricsLoggerBase.h"

#include <sstream>

namespace telemetry {

// Formats metrics as text lines for the debug log. The log methods share one buffer, line_: begin
// opens a line in it, the caller adds what belongs to its kind of metric, and finish closes it, so
// a line must be finished before the next is begun. Because that buffer has no lock of its own,
// metrics must be logged from one thread at a time; logCommand in the base builds its text in a
// local string and may run beside them.
class MetricsLogger final : public MetricsLoggerBase {
public:
    MetricsLogger(std::optional<std::string_view> name, std::string_view suffix);

    void logSpanRectangle(std::string_view name, uint64_t span, uint64_t end, const RectangleRecord& rectangle,
                          const StringPool& strings) override;
    void logSpanString(std::string_view name, uint64_t span, uint64_t end, std::string_view text) override;
    void logSpanDouble(std::string_view name, uint64_t span, uint64_t end, double value) override;
    void logSpanBool(std::string_view name, uint64_t span, uint64_t end, bool value) override;
    void logSpanInt(std::string_view name, uint64_t span, uint64_t end, int32_t value) override;
    void logSpan(std::string_view name, uint64_t span, uint64_t end) override;
    void logTime(std::string_view name, uint64_t time) override;
    void logTimeValue(std::string_view name, uint64_t time) override;
    void logMemory(std::string_view name, uint64_t time, const MemoryMetricData& record) override;
    void logSample(std::string_view name, uint64_t time, const SampleData& sample) override;
    void logThreeDCommand(std::string_view name, const quelt3d::commands::Command3D& command,
                          uint64_t time) override;
    void logDoubleVector(std::string_view name, const double* values, uint32_t count, uint64_t time) override;
    void logUintVector(std::string_view name, const uint32_t* values, uint32_t count, uint64_t time) override;
    void logRectangle(std::string_view name, const RectangleRecord& rectangle, const StringPool& strings,
                      uint64_t time) override;
    void logString(std::string_view name, std::string_view text, uint64_t time) override;
    void logDouble(std::string_view name, double value, uint64_t time) override;
    void logBool(std::string_view name, bool value, uint64_t time) override;
    void logInt(std::string_view name, int32_t value, uint64_t time) override;
    void logSkipped(std::string_view name, uint32_t nameId) override;

private:
    // "{name= \"" and the name; the caller writes the middle.
    std::ostringstream& begin(std::string_view name);
    // "}," and the line.
    void finish();
    // A value line; `writeValue` writes the value after "value= ".
    template <typename WriteValue>
    void valueLine(std::string_view name, const char* type, uint64_t time, WriteValue writeValue);
    // The counterpart of valueLine for a span, with two times in place of one. `writeValue` is
    // taken by value, so a log method can pass a lambda holding its value.
    template <typename WriteValue>
    void spanValueLine(std::string_view name, const char* type, uint64_t span, uint64_t end, WriteValue writeValue);
    // Both times are unsigned: subtracting a larger from a smaller one wraps to a huge number.
    void writeSpanTimes(uint64_t span, uint64_t end);
    void writeRectangle(const RectangleRecord& rectangle, const StringPool& strings);
    // `count` is in elements, not bytes, and `values` must point to at least that many.
    template <typename T>
    void writeElements(const T* values, uint32_t count);

    // Not atomic, unlike indentLevel, so it belongs to the thread that logs metrics.
    uint32_t frameCounter_ = 0;
    // A string stream keeps its text and format flags between uses: old text must be cleared
    // before a new line.
    std::ostringstream line_;
};

}
