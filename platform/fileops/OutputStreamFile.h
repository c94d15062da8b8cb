// A file written through a standard stream, whose descriptor the programs the process starts do not get (an
// std::ofstream's they would).
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

namespace platform {

// The file created, or emptied, for writing; a stream in a failed state when it cannot be opened, as an ofstream's.
std::unique_ptr<std::ostream> openOutputStreamFile(const std::filesystem::path& file);

}
