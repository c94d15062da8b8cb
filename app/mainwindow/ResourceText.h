// A resource of the program as text.
#pragma once

#include <string>

namespace qelui::utility {
class ResourceManager;
}

namespace pelisca {

// The bytes of the resource; empty, and logged, when there is no manager or no such resource.
std::string LoadResourceText(const qelui::utility::ResourceManager* resources, const std::u16string& name,
                             const std::string& type);

}
