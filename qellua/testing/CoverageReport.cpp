// Writing the coverage report from the coverage table's current results.
#include "qellua/testing/CoverageReport.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <tuple>
#include <vector>

namespace qellua::testing {

namespace {

// Turns the nested coverage results into sorted text lines. The pairs are first copied into a flat
// list, because lua_next visits keys in no fixed order, and then sorted by source and line so that
// equal results give equal reports. The Lua stack is back at its starting height before the file
// is opened, so a failed write leaves it unchanged too.
struct Count {
    std::string source;
    lua_Integer line;
    int64_t count;

    bool operator<(const Count& other) const { return std::tie(source, line) < std::tie(other.source, other.line); }
};

// results[line][source] = count
std::vector<Count> countsOf(lua_State* L, int results)
{
    std::vector<Count> counts;
    lua_pushnil(L);
    while (lua_next(L, results) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TTABLE) {
            const lua_Integer line = lua_tointeger(L, -2);
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // The key's type is tested before lua_tolstring, which would turn a number key
                // into a string in place and confuse the next lua_next.
                if (lua_type(L, -2) == LUA_TSTRING) {
                    size_t length = 0;
                    const char* source = lua_tolstring(L, -2, &length);
                    counts.push_back({std::string(source, length), line, static_cast<int64_t>(lua_tonumber(L, -1))});
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    return counts;
}

}

bool writeCoverageReport(lua_State* L, const char* path, std::string& error)
{
    const int top = lua_gettop(L);
    lua_checkstack(L, 6);
    KrLuaCoverage_push(L);
    lua_getfield(L, -1, "currentResults");
    lua_call(L, 0, 1);
    std::vector<Count> counts;
    // Any other result leaves the list empty, and an empty report is still written.
    if (lua_type(L, -1) == LUA_TTABLE)
        counts = countsOf(L, lua_gettop(L));
    lua_settop(L, top);
    std::sort(counts.begin(), counts.end());
    std::ofstream out(path, std::ios::binary);
    for (const Count& count : counts)
        out << count.source << '\t' << count.line << '\t' << count.count << '\n';
    // Closed before the test, so that a failure while flushing the last buffered lines is noticed
    // too.
    out.close();
    if (!out) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}
