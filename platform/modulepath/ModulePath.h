// The file of the loaded module (program or shared library) that holds an address.
#pragma once

#include <filesystem>

namespace platform {

// Empty when no loaded module holds the address.
std::filesystem::path modulePathOf(const void* address);

}
