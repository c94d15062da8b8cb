// The debug metric log: the line of every operation, indentation, frame notes and its file.
#include "telemetry/capture/MetricsLogger.h"
#include "telemetry/capture/TelemetryLogging.h"
#include "telemetry/database/StringPool.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "quelt3d/commands/Command3D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;

// Each logging call is checked against the exact text it writes, with standard output redirected
// for loggers without a file name and with the log file read back for named ones. A minimal 3D
// command serves as the value of a command metric. Further cases check what carries over between
// calls: the indentation and frame notes of one logger, and the allocation count that goes on from
// one logger to the next. The last case goes through the database builder, which makes its own
// logger if logging is on when it is constructed.
class ClearCommand final : public quelt3d::commands::Command3D {
public:
    void replay(quelt3d::ReplayContext&) override {}
    // The copy is built in memory the caller provides, which must have room for objectSize()
    // bytes.
    Command3D* cloneInto(void* memory) const override { return new (memory) ClearCommand(*this); }
    std::size_t objectSize() const override { return sizeof(ClearCommand); }
    quelt3d::commands::CommandType getType() const override { return quelt3d::commands::CommandType(0); }
    // The two texts differ so that the log shows which form was asked for; the expected line has
    // the short one.
    void dump(std::ostream& out, bool detailed) const override { out << (detailed ? "clear(detailed)" : "clear(0)"); }
};

// Everything written to standard output while it lives.
class CapturedOutput {
public:
    CapturedOutput() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
    // The old buffer has to be back before text_ is destroyed, or standard output would write into
    // a dead buffer.
    ~CapturedOutput() { std::cout.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    // Must stay declared before saved_, whose initialiser already uses this stream's buffer.
    std::ostringstream text_;
    std::streambuf* saved_;
};

std::string logged(const std::function<void(MetricsLogger&)>& calls)
{
    // Declared before the logger, so the redirection outlasts it.
    CapturedOutput output;
    MetricsLogger logger(std::nullopt, "");
    calls(logger);
    // The logger is still alive when the text is taken, so each line must have been written by the
    // call itself and not at the logger's end.
    return output.text();
}

TEST(MetricsLoggerTest, WritesTheLineOfEveryOperation)
{
    StringPool strings;
    const RectangleRecord named{1, 2, 3, 4, internString(strings, "n"), internString(strings, "s"), 1, 7};
    // With both names and the last two fields at zero, the line ends after the coordinates; the
    // named rectangle shows the four extra fields.
    const RectangleRecord plain{-1, 2, 3, 4, 0, 0, 0, 0};
    DeallocationMetricData freed;
    freed.time = 12;
    freed.id = 34;
    // The tick time 100.9 is printed as 100: the fraction is cut off, not rounded.
    const double ticks[] = {100.9, 200, 300};
    SampleData untimed;
    untimed.time = 8;
    untimed.tickCount = 4;
    SampleData oneTick = untimed;
    oneTick.tickTimes = ticks;
    oneTick.tickTimeCount = 1;
    // From three tick times the line shows the first and the last with dots between them, so the
    // 200 must not appear.
    SampleData threeTicks = oneTick;
    threeTicks.tickTimeCount = 3;
    // Doubles have the stream's default six significant digits: 1e20 becomes 1e+20, and 1234567
    // further down becomes 1.23457e+06.
    const double doubles[] = {1.5, 2, 1e20};
    const uint32_t uints[] = {1, 4294967295u};
    const ClearCommand command;

    struct Case {
        std::function<void(MetricsLogger&)> call;
        const char* line;
    };
    // Span calls take the length and the end, and the line adds the start as their difference:
    // length 10 and end 50 give 40, length 5 and end 20 give 15.
    const Case cases[] = {
        {[&](MetricsLogger& l) { l.logSpanRectangle("r", 10, 50, named, strings); },
            "{name= \"r\", valueType= \"rect\", span= 10, startTime= 40, value= {xmin= 1, xmax= 2, ymin= 3, ymax= 4, "
            "rectName= \"n\", symbolName= \"s\", modified= \"1\", rectId= \"7\"}, endTime= 50},"},
        {[](MetricsLogger& l) { l.logSpanString("s", 5, 20, "txt"); },
            "{name= \"s\", valueType= \"char\", value= \"txt\", span= 5, startTime= 15, endTime= 20},"},
        {[](MetricsLogger& l) { l.logSpanDouble("d", 5, 20, 0.5); },
            "{name= \"d\", valueType= \"double\", value= 0.5, span= 5, startTime= 15, endTime= 20},"},
        {[](MetricsLogger& l) { l.logSpanBool("b", 5, 20, true); },
            "{name= \"b\", valueType= \"bool\", value= 1, span= 5, startTime= 15, endTime= 20},"},
        {[](MetricsLogger& l) { l.logSpanInt("i", 5, 20, -3); },
            "{name= \"i\", valueType= \"int\", value= -3, span= 5, startTime= 15, endTime= 20},"},
        {[](MetricsLogger& l) { l.logSpan("x", 5, 20); }, "{name= \"x\", span= 5, startTime= 15, endTime= 20},"},
        {[](MetricsLogger& l) { l.logTime("t", 99); }, "{name= \"t\", endTime= 99},"},
        {[](MetricsLogger& l) { l.logTimeValue("t", 98); }, "{name= \"t\", endTime= 98},"},
        {[&](MetricsLogger& l) { l.logMemory(".memory.deleteObject", 99, freed); },
            "{name= \".memory.deleteObject\", timestamp= 12, id= 34}, endTime= 99},"},
        {[&](MetricsLogger& l) { l.logSample(".sampler.sample", 99, untimed); },
            "{name= \".sampler.sample\", timestamp= 8, numticks= 4, numticktimes= 0}, endTime= 99},"},
        {[&](MetricsLogger& l) { l.logSample(".sampler.sample", 99, oneTick); },
            "{name= \".sampler.sample\", timestamp= 8, numticks= 4, numticktimes= 1, ticktimes= {100}, endTime= 99},"},
        {[&](MetricsLogger& l) { l.logSample(".sampler.sample", 99, threeTicks); },
            "{name= \".sampler.sample\", timestamp= 8, numticks= 4, numticktimes= 3, ticktimes= {100, ..., 300}, "
            "endTime= 99},"},
        {[&](MetricsLogger& l) { l.logThreeDCommand(".3d", command, 99); },
            "{name= \".3d\", valueType= \"3D\", value= clear(0), endTime= 99},"},
        {[&](MetricsLogger& l) { l.logDoubleVector("dv", doubles, 3, 99); },
            "{name= \"dv\", valueType= \"doubleVector\", value= {1.5,2,1e+20}, endTime= 99},"},
        {[&](MetricsLogger& l) { l.logUintVector("uv", uints, 2, 99); },
            "{name= \"uv\", valueType= \"uintVector\", value= {1,4294967295}, endTime= 99},"},
        {[&](MetricsLogger& l) { l.logUintVector("uv", uints, 0, 99); },
            "{name= \"uv\", valueType= \"uintVector\", value= {}, endTime= 99},"},
        {[&](MetricsLogger& l) { l.logRectangle("r", plain, strings, 99); },
            "{name= \"r\", valueType= \"rect\", value= {xmin= -1, xmax= 2, ymin= 3, ymax= 4}, endTime= 99},"},
        {[](MetricsLogger& l) { l.logString("s", "hi", 99); },
            "{name= \"s\", valueType= \"char\", value= \"hi\", endTime= 99},"},
        {[](MetricsLogger& l) { l.logDouble("d", 1234567.0, 99); },
            "{name= \"d\", valueType= \"double\", value= 1.23457e+06, endTime= 99},"},
        {[](MetricsLogger& l) { l.logBool("b", false, 99); }, "{name= \"b\", valueType= \"bool\", value= 0, endTime= 99},"},
        {[](MetricsLogger& l) { l.logInt("i", 42, 99); }, "{name= \"i\", valueType= \"int\", value= 42, endTime= 99},"},
        {[](MetricsLogger& l) { l.logSkipped("k", 3); }, "{name= \"k, skipped=\"true\"},"},
    };
    // Every row gets a fresh logger, so no indentation is carried from one row to the next.
    for (const Case& c : cases)
        EXPECT_EQ(logged(c.call), std::string(c.line) + "\n");
}

TEST(MetricsLoggerTest, CountsObjectAllocationsAcrossLoggers)
{
    ObjectAllocationMetricData allocation;
    allocation.time = 1;
    allocation.id = 2;
    allocation.size = 48;
    allocation.type = 9;
    // The count runs on across loggers, so its value depends on what was logged earlier in the
    // process. Two loggers are used, and just the step of one between them is checked.
    uint64_t counts[2];
    for (uint64_t& count : counts) {
        const std::string line = logged([&](MetricsLogger& l) { l.logMemory(".memory.newObject", 5, allocation); });
        const std::string head = "{name= \".memory.newObject\", timestamp= 1, id= 2, size= 48, type= 9, count= ";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        // The conversion stops at the first character that is not a digit, here the brace after
        // the count.
        count = std::stoull(line.substr(head.size()));
        EXPECT_EQ(line.substr(line.find('}')), "}, endTime= 5},\n");
    }
    EXPECT_EQ(counts[1], counts[0] + 1);
}

TEST(MetricsLoggerTest, IndentsCallsAndNotesFramesAndCommands)
{
    // Names beginning with .prof.enter move the lines after them two blanks to the right;
    // .prof.exit.time moves back before its own line is written. So the two enter lines stand at 0
    // and 2 blanks, "inner" at 4 and the exit at 2. A frame line starts at the margin again,
    // whatever was open.
    const std::string text = logged([](MetricsLogger& l) {
        l.logInt(".prof.enter.methodId", 1, 10);
        l.logString(".prof.enter.name", "f", 10);
        l.logTime("inner", 11);
        l.logTime(".prof.exit.time", 12);
        l.logTime(".enter", 13);
        // The value is the number named in the end-of-frame note, which is followed by an empty
        // line.
        l.logInt(".qvx.frame", 1, 13);
        l.logCommand("pause", "1");
        l.logInt(".qvx.frame", 2, 14);
        // A command without an argument is written with empty parentheses.
        l.logCommand("collectGarbage", std::nullopt);
        l.logTime(".prof.exit.time", 15);
        // Nothing is open at the last two exits, so the depth must stay at zero and not fall below
        // it.
        l.logTime(".prof.exit.time", 16);
    });
    EXPECT_EQ(text,
        "{name= \".prof.enter.methodId\", valueType= \"int\", value= 1, endTime= 10},\n"
        "  {name= \".prof.enter.name\", valueType= \"char\", value= \"f\", endTime= 10},\n"
        "    {name= \"inner\", endTime= 11},\n"
        "  {name= \".prof.exit.time\", endTime= 12},\n"
        "  {name= \".enter\", endTime= 13},\n"
        "{name= \".qvx.frame\", valueType= \"int\", value= 1, endTime= 13},\n"
        "{debug= \"end of frame 1\"},\n"
        "\n"
        "{debug= \"sending command pause(1)\"},\n"
        "{name= \".qvx.frame\", valueType= \"int\", value= 2, endTime= 14},\n"
        "{debug= \"end of frame 2\"},\n"
        "\n"
        "{debug= \"sending command collectGarbage()\"},\n"
        "{name= \".prof.exit.time\", endTime= 15},\n"
        "{name= \".prof.exit.time\", endTime= 16},\n");
}

fs::path documentsFolder() { return fs::path(std::getenv("HOME")) / "PeliscaDocuments"; }

std::vector<fs::path> logFiles()
{
    std::vector<fs::path> files;
    // The iterator throws for a folder that does not exist; the check turns that into an empty
    // list.
    if (fs::exists(documentsFolder()))
        for (const fs::directory_entry& entry : fs::directory_iterator(documentsFolder()))
            files.push_back(entry.path());
    return files;
}

std::vector<std::string> linesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    // The line ends are dropped, and an empty line in the log comes back as an empty string.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(MetricsLoggerTest, NamedLoggerWritesATimeStampedFileInTheDocumentsFolder)
{
    // Files left by an earlier case would spoil the count of one below.
    fs::remove_all(documentsFolder());
    MetricsLogger logger("Telemetry", ".txt");
    logger.logTime(".enter", 5);
    const std::vector<fs::path> files = logFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("Telemetry ", 0), 0u) << name;
    // The time stamp between prefix and extension changes with each run, so just the two ends of
    // the name are compared.
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    // Written before the logger ends.
    EXPECT_EQ(linesOf(files[0]), std::vector<std::string>{"{name= \".enter\", endTime= 5},"});
}

TEST(MetricsLoggerTest, BuildersMadeWhileLoggingIsOnLogEveryMetric)
{
    fs::remove_all(documentsFolder());
    TelemetryDataBase database(0);
    // Made before logging is switched on, so it has no logger and never gets one later.
    TelemetryDataBaseBuilder quiet(database, false);
    enableTelemetryLogging();
    TelemetryDataBaseBuilder logging(database, false);
    // Switched off before any metric is added: the second builder keeps the logger it was made
    // with, and builders made from here on get none.
    disableTelemetryLogging();
    EXPECT_EQ(quiet.getMetricsLogger(), nullptr);
    ASSERT_NE(logging.getMetricsLogger(), nullptr);
    // Names go into the database's own pool, where the builder can find the text for the log.
    const auto id = [&](std::string_view name) { return internString(database.strings, name); };

    // This adds the same metric as the next line but must leave no trace in the log, where the
    // time 100 appears once for it.
    quiet.addTime(id(".enter"), 100);
    logging.addTime(id(".enter"), 100);
    logging.addIntValue(id(".qvx.frame"), 1);
    // The span has length 30 and ends 50 after the builder's current time: 100 + 50 = 150, so it
    // started at 120. The time stays at 150 for the label that follows.
    logging.addSpanDoubleValue(id("work"), 30, 50, 0.25);
    logging.addStringValue(id("label"), id("text"));
    logging.getMetricsLogger()->logCommand("pause", std::nullopt);

    const std::vector<fs::path> files = logFiles();
    // One file for two builders: the quiet one has not created any.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(linesOf(files[0]), (std::vector<std::string>{
        "{name= \".enter\", endTime= 100},",
        "{name= \".qvx.frame\", valueType= \"int\", value= 1, endTime= 100},",
        "{debug= \"end of frame 1\"},",
        "",
        "{name= \"work\", valueType= \"double\", value= 0.25, span= 30, startTime= 120, endTime= 150},",
        "{name= \"label\", valueType= \"char\", value= \"text\", endTime= 150},",
        "{debug= \"sending command pause()\"},",
    }));
}

}
}
