// The record kept beside a capture cut by a failed write, so that whoever offers or opens the capture later learns
// what it lacks: a hidden file named after the capture, which the folders' listings of captures pass over.
#pragma once

#include "telemetry/database/CaptureLoss.h"

#include "platform/fileops/FileOperations.h"
#include "platform/fileops/ReservedFile.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace telemetry {

// ".NAME.cut" beside the capture NAME.
std::filesystem::path captureLossRecordPath(const std::filesystem::path& capture);
// The capture whose record the path names by its name ("NAME" for ".NAME.cut"); none for any other name.
std::optional<std::filesystem::path> captureOfLossRecord(const std::filesystem::path& record);

// Takes the room of the record beside a capture as it starts, while the disk has room for it: the record of a cut,
// written there later, needs no new block however full the disk has become. Until then the room holds no record.
platform::ReservedFile reserveCaptureLossRecord(const std::filesystem::path& capture, std::error_code& error);
// Writes the record over its room, with the capture's length as `loss` gives it.
std::error_code rewriteCaptureLossRecord(platform::ReservedFile& room, const CaptureLoss& loss);

// Writes the record as a save writes a file (StagedReplacement.h), with the capture's length as it is now; what stood
// under the record's name, a link too, is replaced.
std::error_code writeCaptureLossRecord(const std::filesystem::path& capture, const CaptureLoss& loss,
                                       platform::FileOperations& files = platform::systemFileOperations());

// The record beside the capture, when there is one that still describes it (the capture's length is the one it
// names) and holds nothing out of order; none otherwise. Only a small regular file under the record's name, not a
// link, is read, and nothing there is waited on.
std::optional<CaptureLoss> readCaptureLossRecord(const std::filesystem::path& capture);

// Once its capture has moved from `from` to `to`: the record `loss` that was read beside it before (none: the capture
// lacks nothing) goes with it, renamed or, where that fails (another file system), written anew; whatever else stood
// under the record's name at `from` (a room that holds no record) is removed. A record that cannot follow is logged.
void moveCaptureLossRecord(const std::filesystem::path& from, const std::filesystem::path& to,
                           const std::optional<CaptureLoss>& loss);
void removeCaptureLossRecord(const std::filesystem::path& capture);

}
