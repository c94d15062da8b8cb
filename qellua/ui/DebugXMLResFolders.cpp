// The process-wide map of debug XML folders, filled only by SetDebugXMLResFolder and never cleared.
#include "qellua/ui/DebugXMLResFolders.h"

#include <map>

namespace qellua::ui {

namespace {

std::map<std::string, qelcore::filesupport::Dir>& Folders()
{
    static std::map<std::string, qelcore::filesupport::Dir> folders;
    return folders;
}

}

void SetDebugXMLResFolder(const std::string& accessorName, const qelcore::filesupport::Dir& folder)
{
    Folders()[accessorName] = folder;
}

std::optional<qelcore::filesupport::Dir> GetDebugXMLResFolder(const std::string& accessorName)
{
    const auto found = Folders().find(accessorName);
    if (found == Folders().end())
        return std::nullopt;
    return found->second;
}

}
