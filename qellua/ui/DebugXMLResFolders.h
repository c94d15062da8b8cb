// The folders from which a developer build reads a resource set's XML layouts instead of the resources.
#pragma once

#include "toolkit/qelcore/filesupport/Dir.h"

#include <optional>
#include <string>

namespace qellua::ui {

// Keeps a copy of the folder for the accessor name ("app_resources"...), replacing the one kept before.
void SetDebugXMLResFolder(const std::string& accessorName, const qelcore::filesupport::Dir& folder);
// The folder kept for the accessor name, compared byte by byte; none when none was set.
std::optional<qelcore::filesupport::Dir> GetDebugXMLResFolder(const std::string& accessorName);

}
