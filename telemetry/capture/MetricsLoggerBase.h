// The debug metric log: one line of text per metric a builder records, and per command sent.
#pragma once

#include "telemetry/database/MemoryMetricData.h"
#include "telemetry/database/RectangleRecord.h"
#include "telemetry/database/SampleData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>

namespace quelt3d::commands {
class Command3D;
}

namespace telemetry {

class StringPool;

// Names are the metric names' texts; times are microseconds of the stream clock. `end` is a span's
// end time and `time` the builder's current stream time.
class MetricsLoggerBase {
public:
    // Without a name the lines go to standard output. With one, to a new file named
    // "<name> <time stamp><suffix>" in "PeliscaDocuments" under the user's folder, which is
    // created when missing.
    MetricsLoggerBase(std::optional<std::string_view> name, std::string_view suffix);
    MetricsLoggerBase(const MetricsLoggerBase&) = delete;
    MetricsLoggerBase& operator=(const MetricsLoggerBase&) = delete;
    virtual ~MetricsLoggerBase();

    virtual void logSpanRectangle(std::string_view name, uint64_t span, uint64_t end, const RectangleRecord& rectangle,
                                  const StringPool& strings) = 0;
    virtual void logSpanString(std::string_view name, uint64_t span, uint64_t end, std::string_view text) = 0;
    virtual void logSpanDouble(std::string_view name, uint64_t span, uint64_t end, double value) = 0;
    virtual void logSpanBool(std::string_view name, uint64_t span, uint64_t end, bool value) = 0;
    virtual void logSpanInt(std::string_view name, uint64_t span, uint64_t end, int32_t value) = 0;
    virtual void logSpan(std::string_view name, uint64_t span, uint64_t end) = 0;
    virtual void logTime(std::string_view name, uint64_t time) = 0;
    virtual void logTimeValue(std::string_view name, uint64_t time) = 0;
    virtual void logMemory(std::string_view name, uint64_t time, const MemoryMetricData& record) = 0;
    virtual void logSample(std::string_view name, uint64_t time, const SampleData& sample) = 0;
    virtual void logThreeDCommand(std::string_view name, const quelt3d::commands::Command3D& command,
                                  uint64_t time) = 0;
    virtual void logDoubleVector(std::string_view name, const double* values, uint32_t count, uint64_t time) = 0;
    virtual void logUintVector(std::string_view name, const uint32_t* values, uint32_t count, uint64_t time) = 0;
    virtual void logRectangle(std::string_view name, const RectangleRecord& rectangle, const StringPool& strings,
                              uint64_t time) = 0;
    virtual void logString(std::string_view name, std::string_view text, uint64_t time) = 0;
    virtual void logDouble(std::string_view name, double value, uint64_t time) = 0;
    virtual void logBool(std::string_view name, bool value, uint64_t time) = 0;
    virtual void logInt(std::string_view name, int32_t value, uint64_t time) = 0;
    virtual void logSkipped(std::string_view name, uint32_t nameId) = 0;

    // A command sent to the runtime, with its parameter or none; may be called from another thread
    // than the one that logs metrics.
    void logCommand(std::string_view method, std::optional<std::string_view> parameter);

protected:
    // Writes the indentation, `text` and a line break in one write, and flushes.
    void writeLine(std::string_view text);

    std::atomic<int32_t> indentLevel{0};

private:
    std::mutex writing_;
    std::unique_ptr<std::ostream> ownStream_;
    std::ostream* stream_;
};

}
