// Whole-file operations: copying, and new files with unique names.
#pragma once

#include "toolkit/qelcore/filesupport/File.h"

namespace qelcore::filesupport::FileUtils {

// Copies the file over the destination. Throws FileException when it cannot.
void Copy(const File& source, const File& destination);
// Creates an empty file with a unique name (the prefix and random characters) in the folder.
// Throws FileException when the folder takes no new file.
File CreateUniqueFile(const Dir& folder, const std::string& prefix);

}
