// The coverage report: one line "SOURCE\tLINE\tCOUNT" per counted pair of the universe's results,
// sorted by source bytes, then line.
#pragma once

#include <lua.h>

#include <string>

namespace qellua::testing {

// False with a message when the file cannot be written.
bool writeCoverageReport(lua_State* state, const char* path, std::string& error);

}
