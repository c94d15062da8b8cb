// Reading and appending the metadata block of a telemetry file.
#pragma once

#include "telemetry/capture/SimpleValueMap.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace telemetry {

// Adds the entries of a metadata block's bytes to `entries`; false when the block is malformed, with the entries
// before the fault added.
bool readMetaDataBlock(const uint8_t* bytes, size_t length, SimpleValueMap& entries);

// Adds the file's entries to `entries`. False, with `entries` unchanged, when the header cannot be
// found or the block cannot be read; true otherwise, also when the file has no metadata.
bool readFileMetaData(std::istream& in, SimpleValueMap& entries);

// Appends a block with `entries` to the file at `path` (UTF-8), which holds `dataLength` bytes of
// stream (0: all of it) and may already hold metadata, recorded at or before that length. A file
// without metadata (or whose block was recorded past that length) is cut to the data and records
// the new block; one in the older ".tlm.date" form is given the ".tlm.meta" header and its date
// becomes the block's first entry. False
// when the file cannot be opened, has no header or the data length does not fit it; a failure to
// cut the file raises std::filesystem::filesystem_error. A write-protected file of the user's own
// is written too and keeps its mode.
bool appendFileMetaData(const std::string& path, uint64_t dataLength, const SimpleValueMap& entries);

}
