// The resource loader stand-in: a table from lower-cased resource name to script file, made once, and the loader reading it.
#include "tools/script/ResourceLoaderStandIn.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Lets require find scripts by flattened, lower-cased names. Appending the loader scans the folder
// once into a Lua table, which the loader closure keeps as its upvalue; each lookup flattens the
// module name and reads that table. So ui/Main.lua is stored as ui_main, and "ui.Main" finds it.
// Scripts added after the scan are not found.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string resourceName(const std::string& moduleName)
{
    std::string name = moduleName;
    std::replace(name.begin(), name.end(), '.', '_');
    return lowerAscii(name);
}

// The script files, sorted so that the first of two names equal but for case always wins.
std::vector<fs::path> scriptFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    // A folder that cannot be opened sets the error instead of throwing, and the list stays empty.
    fs::recursive_directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        // Only a "tests" folder directly under the root is skipped; one deeper down is listed.
        if (it.depth() == 0 && it->path().filename() == "tests" && it->is_directory(error)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() == ".lua" && it->is_regular_file(error))
            files.push_back(it->path().lexically_relative(folder));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Pushes the table from resource name to file path.
void pushResourceTable(lua_State* L, const fs::path& folder)
{
    lua_newtable(L);
    for (const fs::path& file : scriptFiles(folder)) {
        fs::path stem = file;
        stem.replace_extension();
        std::string name = stem.generic_string();
        std::replace(name.begin(), name.end(), '/', '_');
        name = lowerAscii(name);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, -2);
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // A/b.lua and a_b.lua both give a_b; A/b.lua sorts first and keeps the name.
        if (taken)
            continue;
        lua_pushlstring(L, name.data(), name.size());
        lua_pushstring(L, (folder / file).c_str());
        lua_rawset(L, -3);
    }
}

int loadResource(lua_State* L)
{
    const std::string moduleName = luaL_checkstring(L, 1);
    const std::string name = resourceName(moduleName);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isstring(L, -1)) {
        // A returned string tells require that this loader found nothing; require adds it to its
        // error message and goes on.
        lua_pushfstring(L, "\n\tno resource '%s'", name.c_str());
        return 1;
    }
    const std::string path = lua_tostring(L, -1);
    // Success leaves the compiled chunk on the stack for require to run. A file that does not load
    // raises an error, which ends the search.
    if (luaL_loadfile(L, path.c_str()) != 0)
        return luaL_error(L, "error loading module '%s' from resource '%s':\n\t%s", moduleName.c_str(), path.c_str(),
                          lua_tostring(L, -1));
    return 1;
}

}

void appendResourceLoaderStandIn(lua_State* L, const std::string& scriptsFolder)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    pushResourceTable(L, scriptsFolder);
    lua_pushcclosure(L, loadResource, 1);
    // Placed after the last loader, so the existing ones are asked first.
    lua_rawseti(L, -2, int(lua_objlen(L, -2)) + 1);
    lua_pop(L, 2);
}

}
