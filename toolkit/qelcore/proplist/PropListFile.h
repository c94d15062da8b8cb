// Property lists kept as JSON files: strings, numbers, booleans, arrays of strings and objects for sub-lists.
#pragma once

#include "toolkit/qelcore/proplist/PropList.h"

#include "platform/fileops/FileOperations.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qelcore::proplist::utils {

// Replaces the list's content with the file's; false with the reason when the file is missing, too large or
// no such JSON (the list is then left as it was).
bool ReadPropListFile(const std::filesystem::path& file, PropList& list, std::string& reason);
// The same for a property list held in memory (a resource's bytes).
bool ReadPropList(std::string_view bytes, PropList& list, std::string& reason);

// Writes the list as a save replaces a file (platform/fileops/StagedReplacement.h): a synced new file renamed over the
// target and the folder synced, so that neither an interrupted write nor a power cut leaves less than one whole file.
// Throws qelcore::filesupport::FileException when it cannot: a FileWriteException, naming the file and the system's
// reason, when the system refused it.
void WritePropListFile(const std::filesystem::path& file, const PropList& list);
// The same through the given file operations.
void WritePropListFile(const std::filesystem::path& file, const PropList& list, platform::FileOperations& operations);

}
