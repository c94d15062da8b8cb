// The logging module: doLogMessage writes its message as one line of the console log.
#include "qellua/LoggingModule.h"

#include "qellua/Qellua.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <algorithm>
#include <string>

namespace qellua {

namespace {

// The message is the last argument; line breaks inside it become blanks so that it stays one line.
int DoLogMessage(lua_State* L)
{
    size_t length = 0;
    const char* message = luaL_checklstring(L, lua_gettop(L), &length);
    std::string line = qelcore::utility::UTF16to8(qelcore::utility::UTF8to16({message, length}));
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    qelcore::utility::WriteConsoleLogLine(line);
    return 0;
}

const luaL_Reg functions[] = {{"doLogMessage", DoLogMessage}, {nullptr, nullptr}};

}

void LoggingUtils::InitLua(lua_State* L)
{
    luaL_register(L, "qelLogging", functions);
}

}

extern "C" int luaopen_qellua_qelLogging(lua_State* L)
{
    qellua::LoggingUtils::InitLua(L);
    return 1;
}
