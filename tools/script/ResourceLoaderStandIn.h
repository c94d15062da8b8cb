// The program's loader of script resources, standing in over the repository's script files.
#pragma once

#include <string>

struct lua_State;

namespace tools {

// Appends to package.loaders a loader that, as the program's resource loader does, replaces every
// "." of a module name by "_" and compares the result, without regard to ASCII case, with the
// resource names of the ".lua" files under `scriptsFolder` (the path below it without ".lua", "/"
// replaced by "_"). The folder "tests" holds no resources.
void appendResourceLoaderStandIn(lua_State* L, const std::string& scriptsFolder);

}
