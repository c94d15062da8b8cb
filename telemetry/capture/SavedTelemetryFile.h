// What a save writes for a telemetry file: the stream's whole values, a header naming where the metadata starts, then
// one metadata block with every record the file holds and the save adds, the capture's date first.
#pragma once

#include "telemetry/capture/SimpleValueMap.h"

#include "platform/fileops/StagedReplacement.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace telemetry {

struct SavedTelemetryFile {
    uint64_t dataLength = 0;      // the stream's bytes, taken from the file saved
    uint64_t headerPosition = 0;  // where `header` takes the place of the file's own bytes
    std::string header;           // empty where the stream has no header that can name a block
    std::string block;            // written after the stream

    uint64_t length() const { return dataLength + block.size(); }
    // Whether the file saved, `fileLength` bytes long, is already what the save writes.
    bool isWhole(uint64_t fileLength) const { return header.empty() && block.empty() && dataLength == fileLength; }
};

// The first `dataLength` bytes of a file as they are, for a stream that keeps no metadata.
SavedTelemetryFile plainSave(uint64_t dataLength);

// The save of the telemetry file open at `file`, `fileLength` bytes long, whose whole values take its first
// `wholeLength` bytes (0 when not known: they are then found by reading the file), with the records of the save. The
// stream ends where a block an earlier save wrote begins; that block's records and the capture's date are kept, and
// the save's records replace those of the same names. A stream without a header has no room for records: it is saved
// without them.
SavedTelemetryFile planTelemetryFileSave(int file, uint64_t fileLength, uint64_t wholeLength,
                                         const SimpleValueMap& records);

// The new file's contents, read where they are from the file open at `file`, with its mode.
platform::NewContents savedFileContents(int file, const SavedTelemetryFile& saved);

// Makes the file at `path`, `saved.dataLength` bytes long, what the save writes, in place: the block after its stream,
// then its header. A failure leaves the file as it was and gives the reason.
std::error_code rewriteForSave(const std::filesystem::path& path, const SavedTelemetryFile& saved);

}
