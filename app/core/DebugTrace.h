// The program's debug trace: the category "Pelisca" at level 1, enabled by PELISCA_TRACE=Pelisca:1.
#pragma once

#include <string_view>

namespace pelisca {

// Reads PELISCA_TRACE ("CATEGORY:LEVEL", several separated by ","); lines then go to standard error.
void EnableTraceFromEnvironment();

// One line of the category when it is enabled.
void Trace(std::string_view text);

}
