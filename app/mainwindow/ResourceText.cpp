// Resources read whole into text.
#include "app/mainwindow/ResourceText.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <vector>

namespace pelisca {

// Copies a resource's bytes into a string without converting them. An empty result can also mean
// an empty resource, which is not logged.
std::string LoadResourceText(const qelui::utility::ResourceManager* resources, const std::u16string& name,
                             const std::string& type)
{
    std::vector<uint8_t> bytes;
    // The null test comes first and keeps the load from being called.
    if (!resources || !resources->LoadResource(name, type, bytes)) {
        qelcore::utility::WriteConsoleLogLine("No resource " + qelcore::utility::UTF16to8(name) + "." + type);
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

}
