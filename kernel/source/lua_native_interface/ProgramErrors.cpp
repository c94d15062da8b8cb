// Kernel program errors.
#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include "kernel/source/lua_native_interface/ZtExceptions.h"

#include <string>

namespace kernel {

// The file is named from "kernel/source/" on, without its extension.
std::string checkText(const char* kind, const char* condition, const char* file, int line)
{
    std::string path = file;
    // "/build/kernel/source/transit/Queue.cpp" becomes "kernel/source/transit/Queue"; a path
    // without this part keeps its full folder.
    const size_t start = path.find("kernel/source/");
    if (start != std::string::npos)
        path.erase(0, start);
    const size_t dot = path.rfind('.');
    // A dot followed by a slash belongs to a folder name, so "out.d/Queue" is left whole instead
    // of being cut to "out".
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
        path.erase(dot);
    return std::string(kind) + condition + " at " + path + ":" + std::to_string(line);
}

void failCheck(const char* kind, const char* condition, const char* file, int line)
{
    throw ZtLuaException(checkText(kind, condition, file, line).c_str(), LUA_ERRRUN);
}

}
