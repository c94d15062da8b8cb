// The record of a cut capture: a few lines of "name number" after a first line that says what the file is, every one
// as long as the longest, so that a record is rewritten in place in the room taken for it.
#include "telemetry/capture/CaptureLossRecord.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/fileops/ReplacedFile.h"
#include "platform/fileops/SmallFile.h"
#include "platform/fileops/StagedReplacement.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

constexpr std::string_view firstLine = "Pelisca capture cut";
// The first line of a room taken for a record that has not been written.
constexpr std::string_view roomLine = "Pelisca capture whole";
// Far more than a record takes: a longer file is no record.
constexpr std::size_t longestRecord = 1024;
// Every count is written in the digits of the largest 64-bit one.
constexpr std::size_t countDigits = 20;
constexpr std::array<std::string_view, 5> countNames = {"fileBytes", "bytesKept", "bytesReceived", "framesKept",
                                                        "framesReceived"};
// The counts of bytes, first among them, which every record has.
constexpr std::size_t byteCounts = 3;

// The length of a record with every count: that of every record and of the room taken for one.
constexpr std::size_t recordLength()
{
    std::size_t length = firstLine.size() + 1;
    for (const std::string_view name : countNames)
        length += name.size() + 1 + countDigits + 1;
    return length;
}

// A record without the frame counts takes up their room in leading zeros of its last count, read as any count is.
std::string recordText(const CaptureLoss& loss)
{
    const bool frames = loss.framesKept != CaptureLoss::unknown && loss.framesReceived != CaptureLoss::unknown;
    const std::array<std::uint64_t, countNames.size()> counts = {
        loss.fileBytes, loss.bytesKept, loss.bytesReceived, std::uint64_t(std::max(loss.framesKept, 0)),
        std::uint64_t(std::max(loss.framesReceived, 0))};
    std::string text = std::string(firstLine) + "\n";
    for (std::size_t i = 0; i < (frames ? countNames.size() : byteCounts); ++i) {
        const std::string digits = std::to_string(counts[i]);
        text += std::string(countNames[i]) + " " + std::string(countDigits - digits.size(), '0') + digits + "\n";
    }
    text.insert(text.rfind(' ') + 1, recordLength() - text.size(), '0');
    return text;
}

std::string roomText()
{
    std::string text = std::string(roomLine) + "\n";
    text.resize(recordLength(), '\n');
    return text;
}

// The lines after the first as names and numbers; none when a line is no such pair or a name comes twice.
std::optional<std::map<std::string, std::uint64_t>> recordFields(std::istream& in)
{
    std::map<std::string, std::uint64_t> fields;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0)
            return std::nullopt;
        std::uint64_t value = 0;
        const char* end = line.data() + line.size();
        const auto [last, error] = std::from_chars(line.data() + blank + 1, end, value);
        if (error != std::errc() || last != end || line.size() == blank + 1
            || !fields.emplace(line.substr(0, blank), value).second)
            return std::nullopt;
    }
    return fields;
}

std::optional<CaptureLoss> lossOf(const std::map<std::string, std::uint64_t>& fields)
{
    const auto field = [&](const char* name) -> std::optional<std::uint64_t> {
        const auto found = fields.find(name);
        return found == fields.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
    };
    const auto fileBytes = field("fileBytes"), bytesKept = field("bytesKept"), bytesReceived = field("bytesReceived");
    const auto framesKept = field("framesKept"), framesReceived = field("framesReceived");
    constexpr std::uint64_t mostFrames = std::uint64_t(std::numeric_limits<std::int32_t>::max());
    if (!fileBytes || !bytesKept || !bytesReceived || *bytesKept > *fileBytes || *fileBytes > *bytesReceived
        || framesKept.has_value() != framesReceived.has_value()
        || (framesKept && (*framesKept > *framesReceived || *framesReceived > mostFrames)))
        return std::nullopt;
    CaptureLoss loss;
    loss.fileBytes = *fileBytes;
    loss.bytesKept = *bytesKept;
    loss.bytesReceived = *bytesReceived;
    if (framesKept) {
        loss.framesKept = std::int32_t(*framesKept);
        loss.framesReceived = std::int32_t(*framesReceived);
    }
    return loss;
}

}

fs::path captureLossRecordPath(const fs::path& capture)
{
    return capture.parent_path() / ("." + capture.filename().string() + ".cut");
}

std::optional<fs::path> captureOfLossRecord(const fs::path& record)
{
    const std::string name = record.filename().string();
    constexpr std::string_view suffix = ".cut";
    if (name.size() <= 1 + suffix.size() || name[0] != '.'
        || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    return record.parent_path() / name.substr(1, name.size() - 1 - suffix.size());
}

platform::ReservedFile reserveCaptureLossRecord(const fs::path& capture, std::error_code& error)
{
    return platform::ReservedFile::create(captureLossRecordPath(capture), roomText(), error);
}

std::error_code rewriteCaptureLossRecord(platform::ReservedFile& room, const CaptureLoss& loss)
{
    return room.rewrite(recordText(loss));
}

std::error_code writeCaptureLossRecord(const fs::path& capture, const CaptureLoss& loss,
                                       platform::FileOperations& files)
{
    std::error_code error;
    CaptureLoss described = loss;
    described.fileBytes = fs::file_size(capture, error);
    if (error)
        return error;
    described.bytesKept = std::min(described.bytesKept, described.fileBytes);
    described.bytesReceived = std::max(described.bytesReceived, described.fileBytes);
    // The record is a file of its own under its name, as it is read: whatever stands there, a link too, is replaced
    // rather than written through.
    const platform::ReplacedFile replaced{captureLossRecordPath(capture), std::nullopt};
    const std::string text = recordText(described);
    platform::NewContents contents;
    contents.length = text.size();
    contents.write = [&text](platform::OutputFile& out) { return out.write(text.data(), text.size()); };
    return platform::replaceWhole(files, replaced, contents).error;
}

std::optional<CaptureLoss> readCaptureLossRecord(const fs::path& capture)
{
    // Whatever else stands under the record's name (a pipe, a folder, a link, a file of any length) is no record.
    const std::optional<std::string> text =
        platform::readSmallRegularFile(captureLossRecordPath(capture), longestRecord);
    if (!text)
        return std::nullopt;
    std::istringstream lines(*text);
    std::string first;
    if (!std::getline(lines, first) || first != firstLine)
        return std::nullopt;
    const std::optional<std::map<std::string, std::uint64_t>> fields = recordFields(lines);
    const std::optional<CaptureLoss> loss = fields ? lossOf(*fields) : std::nullopt;
    std::error_code error;
    if (!loss || fs::file_size(capture, error) != loss->fileBytes || error)
        return std::nullopt;
    return loss;
}

void moveCaptureLossRecord(const fs::path& from, const fs::path& to, const std::optional<CaptureLoss>& loss)
{
    std::error_code error;
    if (loss) {
        fs::rename(captureLossRecordPath(from), captureLossRecordPath(to), error);
        if (error)
            error = writeCaptureLossRecord(to, *loss);
        if (error)
            platform::WriteConsoleLogLine("The cut capture " + to.string() + " is kept without the record of its cut: "
                                          + error.message());
    }
    removeCaptureLossRecord(from);
}

void removeCaptureLossRecord(const fs::path& capture)
{
    std::error_code error;
    fs::remove(captureLossRecordPath(capture), error);
}

}
