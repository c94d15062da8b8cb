// Writing a dictionary as UTF-16 little-endian text lines.
#pragma once

#include "app/lexivor/WriteTable.h"

#include <string>

namespace rostek_private {

// The mark, then a line "key=value" in double quotes per live entry (a value alone for an entry without key).
// False when a key cannot stand in a line (a NUL, CR or LF byte, "=", or a double quote without a backslash
// before it).
bool WriteTextDictionary(const WriteTable& table, std::string& out);

}
