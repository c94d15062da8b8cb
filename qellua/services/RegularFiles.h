// Whole files for scripts: only regular files are opened, so that a pipe or a device never blocks a script, and a
// file is replaced through a new one beside it, so that a write that fails part way leaves the old file as it was.
#pragma once

#include "platform/fileops/FileOperations.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace qellua::services {

// The regular file at the path (links followed) opened for reading; -1 with the reason otherwise.
int OpenRegularFile(const std::filesystem::path& path, std::error_code& error);

// Writes a new file beside the one the path names (links followed) and puts it in that one's place, both synced
// (platform/fileops/StagedReplacement.h): `fill` writes the `length` bytes of the contents. The new file takes `mode`
// when given, else the old file's mode, else the mode a file made by open gets. Anything other than a regular file at
// the path is refused. On failure the old file stays as it was and the new one is removed. Only a file in a folder
// that takes no new file is rewritten in place, its new length reserved first.
std::error_code ReplaceRegularFile(const std::filesystem::path& path, std::optional<mode_t> mode, uint64_t length,
                                   const std::function<std::error_code(platform::OutputFile& out)>& fill);

// Copies a regular file over the destination as ReplaceRegularFile writes it, with the source's mode; a copy onto
// the source itself is refused.
std::error_code CopyRegularFile(const std::filesystem::path& source, const std::filesystem::path& destination);

}
