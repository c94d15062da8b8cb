// The record kept beside a capture cut by a failed write, so that whoever offers or opens the capture later learns
// what it lacks: a hidden file named after the capture, which the folders' listings of captures pass over.
#pragma once

#include "telemetry/database/CaptureLoss.h"

#include "platform/fileops/FileOperations.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace telemetry {

// ".NAME.cut" beside the capture NAME.
std::filesystem::path captureLossRecordPath(const std::filesystem::path& capture);

// Writes the record as a save writes a file (StagedReplacement.h), with the capture's length as it is now; what stood
// under the record's name, a link too, is replaced.
std::error_code writeCaptureLossRecord(const std::filesystem::path& capture, const CaptureLoss& loss,
                                       platform::FileOperations& files = platform::systemFileOperations());

// The record beside the capture, when there is one that still describes it (the capture's length is the one it
// names) and holds nothing out of order; none otherwise. Only a small regular file under the record's name, not a
// link, is read, and nothing there is waited on.
std::optional<CaptureLoss> readCaptureLossRecord(const std::filesystem::path& capture);

// The record goes with its capture, or with it; a capture without one loses nothing.
void moveCaptureLossRecord(const std::filesystem::path& from, const std::filesystem::path& to);
void removeCaptureLossRecord(const std::filesystem::path& capture);

}
