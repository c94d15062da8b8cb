// The record of a cut capture: a few lines of "name number" after a first line that says what the file is.
#include "telemetry/capture/CaptureLossRecord.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/fileops/ReplacedFile.h"
#include "platform/fileops/SmallFile.h"
#include "platform/fileops/StagedReplacement.h"

#include <algorithm>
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
// Far more than a record takes: a longer file is no record.
constexpr std::size_t longestRecord = 1024;

std::string recordText(const CaptureLoss& loss)
{
    std::ostringstream text;
    text << firstLine << "\nfileBytes " << loss.fileBytes << "\nbytesKept " << loss.bytesKept << "\nbytesReceived "
         << loss.bytesReceived << "\n";
    if (loss.framesKept != CaptureLoss::unknown && loss.framesReceived != CaptureLoss::unknown)
        text << "framesKept " << loss.framesKept << "\nframesReceived " << loss.framesReceived << "\n";
    return text.str();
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

void moveCaptureLossRecord(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(captureLossRecordPath(from), captureLossRecordPath(to), error);
    if (error && error != std::errc::no_such_file_or_directory)
        platform::WriteConsoleLogLine("The record of the cut capture " + from.string() + " stays behind: "
                                      + error.message());
}

void removeCaptureLossRecord(const fs::path& capture)
{
    std::error_code error;
    fs::remove(captureLossRecordPath(capture), error);
}

}
