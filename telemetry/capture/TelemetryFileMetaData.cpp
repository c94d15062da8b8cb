// The metadata block: found through the header's offset, read to the end of the file, appended with the header updated.
#include "telemetry/capture/TelemetryFileMetaData.h"

#include "telemetry/capture/MetaDataBlockWriter.h"
#include "telemetry/capture/MetaDataParserTarget.h"
#include "telemetry/capture/StreamLength.h"
#include "telemetry/capture/TelemetryFileHeader.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/NoltStreamReader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace telemetry {

namespace {

// An offset the writer can have written: a whole number from the end of the header to the end of
// the file.
bool isBlockOffset(double offset, const FileVersion& version, uint64_t fileSize)
{
    return offset >= double(version.versionObjectEnd + headerFieldLength) && offset <= double(fileSize)
        && std::floor(offset) == offset;
}

// The block is read whole and decoded in one pass; one longer than the largest value the reader
// takes is refused unread.
bool readBlock(std::istream& in, uint64_t offset, uint64_t length, SimpleValueMap& entries)
{
    if (length > NoltReaderLimits().maxValueBytes)
        return false;
    std::vector<uint8_t> block(static_cast<size_t>(length));
    in.clear();
    if (!in.seekg(std::streamoff(offset)) || !in.read(reinterpret_cast<char*>(block.data()), std::streamsize(length)))
        return false;
    return readMetaDataBlock(block.data(), block.size(), entries);
}

// Closes the file, cuts it to `length` bytes and opens it again.
bool cutFile(std::fstream& file, const std::filesystem::path& path, uint64_t length)
{
    file.close();
    std::filesystem::resize_file(path, length);
    file.open(path, std::ios::in | std::ios::out | std::ios::binary);
    return file.is_open();
}

// The stream's length as recorded: `dataLength`, or the whole file for 0. Zero when it would cut
// into the header or reach past the end.
uint64_t recordedDataLength(uint64_t dataLength, const FileVersion& version, uint64_t fileSize)
{
    const uint64_t length = dataLength != 0 ? dataLength : fileSize;
    if (length < version.versionObjectEnd + headerFieldLength || length > fileSize)
        return 0;
    return length;
}

// Cuts the file after its data when a data length was given, so that no torn end of a value comes before the block.
bool cutToData(std::fstream& file, const std::filesystem::path& path, uint64_t dataLength, uint64_t length)
{
    return dataLength == 0 || cutFile(file, path, length);
}

// Brings the header up to date and gives the date the block starts with; false on failure.
bool updateHeader(std::fstream& file, const std::filesystem::path& path, uint64_t dataLength,
                  const FileVersion& version, double& date)
{
    double stored = 0;
    const uint64_t length = recordedDataLength(dataLength, version, streamLength(file).value_or(0));
    if (version.hasDate) {
        if (length == 0 || !cutToData(file, path, dataLength, length))
            return false;
        if (!readHeaderDouble(file, version.doublePosition(), stored))
            return false;
        date = stored;
        return writeHeaderMarker(file, version.versionObjectEnd, metaHeaderMarker)
            && writeHeaderDouble(file, version.doublePosition(), double(length));
    }
    date = MetaDataBlockWriter::noDate;
    if (!readHeaderDouble(file, version.doublePosition(), stored))
        return false;
    // A block of earlier entries stays and the new one follows it; one recorded past the end of the data went with
    // that end (the file was cut there), so the new block is the file's block.
    if (stored != 0 && (length == 0 || stored <= double(length)))
        return true;
    if (length == 0 || !cutToData(file, path, dataLength, length))
        return false;
    return writeHeaderDouble(file, version.doublePosition(), double(length));
}

// A write-protected file of the user's own (a save over one keeps its mode) takes its block all the same: the owner's
// write permission is lifted for the time of the append and the mode put back after.
class OwnerWriteLifted {
public:
    explicit OwnerWriteLifted(const std::filesystem::path& file)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::perms permissions = fs::status(file, error).permissions();
        if (error || (permissions & fs::perms::owner_write) != fs::perms::none)
            return;
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
        if (!error) {
            file_ = file;
            kept_ = permissions;
        }
    }
    ~OwnerWriteLifted()
    {
        std::error_code ignored;
        if (!file_.empty())
            std::filesystem::permissions(file_, kept_, std::filesystem::perm_options::replace, ignored);
    }
    OwnerWriteLifted(const OwnerWriteLifted&) = delete;
    OwnerWriteLifted& operator=(const OwnerWriteLifted&) = delete;

private:
    std::filesystem::path file_;
    std::filesystem::perms kept_ = std::filesystem::perms::none;
};

}

bool readMetaDataBlock(const uint8_t* bytes, size_t length, SimpleValueMap& entries)
{
    MetaDataParserTarget target(entries);
    NoltStreamReader reader(target);
    try {
        reader.feed(bytes, length);
    } catch (const UnparsableTelemetryData&) {
        return false;
    }
    return true;
}

bool readFileMetaData(std::istream& in, SimpleValueMap& entries)
{
    const FileVersion version = detectFileVersion(in);
    if (!version.found)
        return false;
    if (!version.hasMeta)
        return true;
    double offset = 0;
    if (!readHeaderDouble(in, version.doublePosition(), offset))
        return false;
    if (offset == 0)
        return true;
    const uint64_t size = streamLength(in).value_or(0);
    if (!isBlockOffset(offset, version, size))
        return false;
    SimpleValueMap read;
    if (!readBlock(in, uint64_t(offset), size - uint64_t(offset), read))
        return false;
    entries.setAll(read);
    return true;
}

bool appendFileMetaData(const std::string& path, uint64_t dataLength, const SimpleValueMap& entries)
{
    const std::filesystem::path file(path);
    const OwnerWriteLifted writable(file);
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!stream.is_open())
        return false;
    const FileVersion version = detectFileVersion(stream);
    if (!version.found || !(version.hasMeta || version.hasDate))
        return false;
    double date = MetaDataBlockWriter::noDate;
    if (!updateHeader(stream, file, dataLength, version, date))
        return false;
    std::string block;
    MetaDataBlockWriter(entries).write(date, block);
    stream.clear();
    if (!stream.seekp(0, std::ios::end) || !stream.write(block.data(), std::streamsize(block.size())))
        return false;
    stream.close();
    return !stream.fail();
}

}
