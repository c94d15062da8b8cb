// The line formats of the debug metric log.
#include "telemetry/capture/MetricsLogger.h"

#include "telemetry/database/StringPool.h"
#include "telemetry/decoding/DoubleConversion.h"

#include "quelt3d/commands/Command3D.h"

#include <string>

namespace telemetry {

namespace {

// Object allocations logged by every logger of the process.
std::atomic<uint64_t> objectAllocationsLogged{0};

// Formats metrics as brace-enclosed text records and hands them to writeLine. begin empties the
// shared line_ buffer and writes the name, the log method adds its fields, and finish closes the
// record and writes it out. valueLine and spanValueLine frame a value that their callback prints,
// so the typed log methods differ mainly in type label and callback. As line_ is shared, a record
// must be finished before the next is begun. Certain metric names also change the indent level or
// the frame counter.
struct Quoted {
    std::string_view text;
};

std::ostream& operator<<(std::ostream& out, Quoted quoted) { return out << '"' << quoted.text << '"'; }

}

MetricsLogger::MetricsLogger(std::optional<std::string_view> name, std::string_view suffix)
    : MetricsLoggerBase(name, suffix)
{
}

// Leaves the name's quote open, so a caller's next text starts with the closing quote: begin("a")
// gives {name= "a and the caller goes on with ", valueType= and so forth.
std::ostringstream& MetricsLogger::begin(std::string_view name)
{
    // Replaces the text only. Format flags set on the stream survive, so a manipulator used in one
    // record would carry over into the next.
    line_.str(std::string());
    line_ << "{name= \"" << name;
    return line_;
}

void MetricsLogger::finish()
{
    line_ << "},";
    writeLine(line_.str());
}

template <typename WriteValue>
void MetricsLogger::valueLine(std::string_view name, const char* type, uint64_t time, WriteValue writeValue)
{
    begin(name) << "\", valueType= \"" << type << "\", value= ";
    // The callback writes straight into line_, between the fields before and after it; it must not
    // call begin, which would discard the record so far.
    writeValue();
    line_ << ", endTime= " << time;
    finish();
}

template <typename WriteValue>
void MetricsLogger::spanValueLine(std::string_view name, const char* type, uint64_t span, uint64_t end,
                                  WriteValue writeValue)
{
    begin(name) << "\", valueType= \"" << type << "\", value= ";
    writeValue();
    writeSpanTimes(span, end);
    finish();
}

void MetricsLogger::writeSpanTimes(uint64_t span, uint64_t end)
{
    // The start is derived rather than stored: a span of 120 ending at 500 gives startTime 380.
    // The times are unsigned, so the span must not exceed the end.
    line_ << ", span= " << span << ", startTime= " << end - span << ", endTime= " << end;
}

void MetricsLogger::writeRectangle(const RectangleRecord& rectangle, const StringPool& strings)
{
    const auto text = [&strings](uint32_t id) { return std::string_view(strings.getStringOrEmpty(id)); };
    line_ << "{xmin= " << rectangle.xmin << ", xmax= " << rectangle.xmax << ", ymin= " << rectangle.ymin
          << ", ymax= " << rectangle.ymax;
    // A zero id means no name here, and the field is left out altogether; symbolName and rectId
    // follow the same rule.
    if (rectangle.nameId != 0)
        line_ << ", rectName= " << Quoted{text(rectangle.nameId)};
    if (rectangle.symbolNameId != 0)
        line_ << ", symbolName= " << Quoted{text(rectangle.symbolNameId)};
    if (rectangle.modified)
        line_ << ", modified= \"1\"";
    if (rectangle.id != 0)
        line_ << ", rectId= \"" << rectangle.id << '"';
    line_ << '}';
}

template <typename T>
void MetricsLogger::writeElements(const T* values, uint32_t count)
{
    line_ << '{';
    // The comma goes before each element but the first, so 4, 5, 6 becomes {4,5,6}. With a count
    // of zero the pointer is not read and the result is {}.
    for (uint32_t i = 0; i < count; ++i)
        line_ << (i ? "," : "") << values[i];
    line_ << '}';
}

void MetricsLogger::logSpanRectangle(std::string_view name, uint64_t span, uint64_t end,
                                     const RectangleRecord& rectangle, const StringPool& strings)
{
    // Built by hand because this record puts the span and start before the value and the end after
    // it, whereas spanValueLine writes all three times after the value.
    begin(name) << "\", valueType= \"rect\", span= " << span << ", startTime= " << end - span << ", value= ";
    writeRectangle(rectangle, strings);
    line_ << ", endTime= " << end;
    finish();
}

void MetricsLogger::logSpanString(std::string_view name, uint64_t span, uint64_t end, std::string_view text)
{
    spanValueLine(name, "char", span, end, [&] { line_ << Quoted{text}; });
}

void MetricsLogger::logSpanDouble(std::string_view name, uint64_t span, uint64_t end, double value)
{
    spanValueLine(name, "double", span, end, [&] { line_ << value; });
}

void MetricsLogger::logSpanBool(std::string_view name, uint64_t span, uint64_t end, bool value)
{
    spanValueLine(name, "bool", span, end, [&] { line_ << value; });
}

void MetricsLogger::logSpanInt(std::string_view name, uint64_t span, uint64_t end, int32_t value)
{
    spanValueLine(name, "int", span, end, [&] { line_ << value; });
}

void MetricsLogger::logSpan(std::string_view name, uint64_t span, uint64_t end)
{
    // A bare span has no type or value, so only the name's quote is closed before the times.
    begin(name) << '"';
    writeSpanTimes(span, end);
    finish();
}

void MetricsLogger::logTime(std::string_view name, uint64_t time)
{
    // The level drops before the exit record is written, while the enter records raise it after
    // theirs, so an enter and its matching exit are written at the same level.
    if (name == ".prof.exit.time")
        --indentLevel;
    begin(name) << "\", endTime= " << time;
    finish();
    // Reset after the record is written, so this record still uses the old level and the next one
    // starts from zero.
    if (name == ".enter")
        indentLevel = 0;
}

// Shares logTime's path, including its changes to the indent level.
void MetricsLogger::logTimeValue(std::string_view name, uint64_t time) { logTime(name, time); }

void MetricsLogger::logMemory(std::string_view name, uint64_t time, const MemoryMetricData& record)
{
    begin(name) << "\", timestamp= " << record.time << ", id= " << record.id;
    // Only object allocations carry a size, type and count; other memory records stop at time and
    // id. The counter is shared by the whole process and raised before printing, so the first
    // allocation shows count 1, and being atomic it gives loggers on different threads distinct
    // numbers.
    if (const auto* allocation = dynamic_cast<const ObjectAllocationMetricData*>(&record))
        line_ << ", size= " << allocation->size << ", type= " << allocation->type
              << ", count= " << ++objectAllocationsLogged;
    line_ << "}, endTime= " << time;
    finish();
}

void MetricsLogger::logSample(std::string_view name, uint64_t time, const SampleData& sample)
{
    // A null array counts as no times whatever tickTimeCount says, which keeps the reads below
    // from touching it.
    const uint32_t timed = sample.tickTimes ? sample.tickTimeCount : 0;
    begin(name) << "\", timestamp= " << sample.time << ", numticks= " << sample.tickCount
                << ", numticktimes= " << timed;
    if (timed > 0)
        line_ << ", ticktimes= {" << NativeNolt::doubleToUInt64(sample.tickTimes[0]);
    // Only the first and last times are printed: with five, those at index 0 and 4 with dots
    // between; with one, just the first.
    if (timed > 1)
        line_ << ", ..., " << NativeNolt::doubleToUInt64(sample.tickTimes[timed - 1]);
    line_ << "}, endTime= " << time;
    finish();
}

void MetricsLogger::logThreeDCommand(std::string_view name, const quelt3d::commands::Command3D& command,
                                     uint64_t time)
{
    valueLine(name, "3D", time, [&] { command.dump(line_, false); });
}

void MetricsLogger::logDoubleVector(std::string_view name, const double* values, uint32_t count, uint64_t time)
{
    valueLine(name, "doubleVector", time, [&] { writeElements(values, count); });
}

void MetricsLogger::logUintVector(std::string_view name, const uint32_t* values, uint32_t count, uint64_t time)
{
    valueLine(name, "uintVector", time, [&] { writeElements(values, count); });
}

void MetricsLogger::logRectangle(std::string_view name, const RectangleRecord& rectangle, const StringPool& strings,
                                 uint64_t time)
{
    valueLine(name, "rect", time, [&] { writeRectangle(rectangle, strings); });
}

void MetricsLogger::logString(std::string_view name, std::string_view text, uint64_t time)
{
    valueLine(name, "char", time, [&] { line_ << Quoted{text}; });
    // Raised only after this record is written, so the records that follow are the ones nested one
    // level deeper.
    if (name == ".prof.enter.name")
        ++indentLevel;
}

void MetricsLogger::logDouble(std::string_view name, double value, uint64_t time)
{
    valueLine(name, "double", time, [&] { line_ << value; });
}

void MetricsLogger::logBool(std::string_view name, bool value, uint64_t time)
{
    valueLine(name, "bool", time, [&] { line_ << value; });
}

void MetricsLogger::logInt(std::string_view name, int32_t value, uint64_t time)
{
    valueLine(name, "int", time, [&] { line_ << value; });
    // An enter record that carries a method id nests just as one that carries a name does.
    if (name == ".prof.enter.methodId")
        ++indentLevel;
    // A frame metric is followed by a separate debug record. The counter is raised before it is
    // printed, so the number includes the frame just logged.
    if (name == ".qvx.frame")
        writeLine("{debug= \"end of frame " + std::to_string(++frameCounter_) + "\"},\n");
}

void MetricsLogger::logSkipped(std::string_view name, uint32_t)
{
    begin(name) << ", skipped=\"true\"},";
    writeLine(line_.str());
}

}
