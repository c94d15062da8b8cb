// The saved form of a telemetry file: its header and block found, its records gathered, its bytes written.
#include "telemetry/capture/SavedTelemetryFile.h"

#include "telemetry/capture/MetaDataBlockWriter.h"
#include "telemetry/capture/TelemetryFileHeader.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/WholeValuesLength.h"

#include "platform/descriptors/Descriptor.h"
#include "platform/fileops/DescriptorCopy.h"
#include "platform/fileops/PositionedIo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace telemetry {

namespace {

// A block of records is a few hundred bytes; anything much longer under its offset is no block a save wrote.
constexpr uint64_t longestBlock = 1 << 20;

const char* const dateRecord = ".tlm.date";

std::error_code lastError() { return {errno, std::system_category()}; }

// The bytes at `offset` as far as the file has them, at most `length`.
std::string bytesAt(int file, uint64_t offset, uint64_t length)
{
    std::string bytes(size_t(length), '\0');
    std::error_code unread;  // what was read before a failure is all the save can use
    bytes.resize(platform::readAt(file, bytes.data(), bytes.size(), offset, unread));
    return bytes;
}

// What the head of the stream says of its metadata.
struct Head {
    FileVersion version;
    double field = 0;  // the date, or where the block starts
};

std::optional<Head> readHead(int file)
{
    std::istringstream in(bytesAt(file, 0, headerProbeLength));
    Head head;
    head.version = detectFileVersion(in);
    if (!head.version.found || !(head.version.hasMeta || head.version.hasDate)
        || !readHeaderDouble(in, head.version.doublePosition(), head.field))
        return std::nullopt;
    return head;
}

// Where a block an earlier save wrote starts: a whole number within the file, after the header; none otherwise.
std::optional<uint64_t> blockOffset(const Head& head, uint64_t fileLength)
{
    const double offset = head.field;
    if (!head.version.hasMeta || offset < double(head.version.versionObjectEnd + headerFieldLength)
        || offset > double(fileLength) || std::floor(offset) != offset)
        return std::nullopt;
    return uint64_t(offset);
}

// The records of the block from `offset` to the end of the file: those read whole where it is cut or malformed.
SimpleValueMap recordsAt(int file, uint64_t offset, uint64_t fileLength)
{
    SimpleValueMap records;
    if (fileLength - offset <= longestBlock) {
        const std::string block = bytesAt(file, offset, fileLength - offset);
        readMetaDataBlock(reinterpret_cast<const uint8_t*>(block.data()), block.size(), records);
    }
    return records;
}

// The header naming a block at `offset`, in place of the date form or of an earlier offset.
std::string headerNaming(uint64_t offset)
{
    std::ostringstream out;
    out.write(reinterpret_cast<const char*>(metaHeaderMarker.data()), std::streamsize(metaHeaderMarker.size()));
    writeHeaderDouble(out, metaHeaderMarker.size(), double(offset));
    return out.str();
}

// The date first, then every record; the date comes from the header's date form or from the earlier block.
std::string blockOf(const Head& head, SimpleValueMap records)
{
    const double date
        = head.version.hasDate ? head.field : records.getDouble(dateRecord, MetaDataBlockWriter::noDate);
    records.remove(dateRecord);
    std::string block;
    MetaDataBlockWriter(records).write(date, block);
    return block;
}

}

SavedTelemetryFile plainSave(uint64_t dataLength)
{
    SavedTelemetryFile saved;
    saved.dataLength = dataLength;
    return saved;
}

SavedTelemetryFile planTelemetryFileSave(int file, uint64_t fileLength, uint64_t wholeLength,
                                         const SimpleValueMap& records)
{
    const std::optional<Head> head = readHead(file);
    const std::optional<uint64_t> earlierBlock = head ? blockOffset(*head, fileLength) : std::nullopt;
    SavedTelemetryFile saved;
    if (earlierBlock)
        saved.dataLength = wholeLength != 0 ? std::min(wholeLength, *earlierBlock) : *earlierBlock;
    else
        saved.dataLength = wholeLength != 0 ? std::min(wholeLength, fileLength) : wholeValuesLength(file, fileLength);
    if (!head || saved.dataLength < head->version.versionObjectEnd + headerFieldLength)
        return saved;
    SimpleValueMap kept = earlierBlock ? recordsAt(file, *earlierBlock, fileLength) : SimpleValueMap();
    kept.setAll(records);
    saved.headerPosition = head->version.versionObjectEnd;
    saved.header = headerNaming(saved.dataLength);
    saved.block = blockOf(*head, std::move(kept));
    return saved;
}

platform::NewContents savedFileContents(int file, const SavedTelemetryFile& saved)
{
    platform::NewContents contents;
    contents.length = saved.length();
    struct stat status {};
    if (::fstat(file, &status) == 0)
        contents.creationMode = std::filesystem::perms(status.st_mode) & std::filesystem::perms::mask;
    contents.write = [file, saved](platform::OutputFile& out) {
        const uint64_t afterHeader = saved.headerPosition + saved.header.size();
        std::error_code error = platform::copyRange(file, 0, saved.header.empty() ? saved.dataLength
                                                                                    : saved.headerPosition, out);
        if (!error && !saved.header.empty()) {
            error = out.write(saved.header.data(), saved.header.size());
            if (!error)
                error = platform::copyRange(file, afterHeader, saved.dataLength - afterHeader, out);
        }
        if (!error && !saved.block.empty())
            error = out.write(saved.block.data(), saved.block.size());
        return error;
    };
    return contents;
}

// The block goes first: until the header names it, a reader takes it for values of the stream, which lose nothing.
std::error_code rewriteForSave(const std::filesystem::path& path, const SavedTelemetryFile& saved)
{
    if (saved.header.empty() && saved.block.empty())
        return {};
    const platform::Descriptor opened(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    const int file = opened.get();
    if (file < 0)
        return lastError();
    const std::string oldHeader = bytesAt(file, saved.headerPosition, saved.header.size());
    std::error_code error = platform::writeAt(file, saved.block, saved.dataLength);
    if (!error)
        error = platform::writeAt(file, saved.header, saved.headerPosition);
    if (error) {
        platform::writeAt(file, oldHeader, saved.headerPosition);
        // Should the cut fail as well, the block's bytes stay after the stream, where they are read as its values.
        const bool cut = ::ftruncate(file, off_t(saved.dataLength)) == 0;
        static_cast<void>(cut);
    }
    return error;
}

}
