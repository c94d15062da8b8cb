// The file of a loaded module, named by any address inside it (the module's handle).
#pragma once

#include <filesystem>

namespace qelcore::utility {

using ModuleHandle = const void*;

// Empty when no loaded module holds the address.
std::filesystem::path GetModulePath(ModuleHandle module);

}
