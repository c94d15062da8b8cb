// The embedded-code loader: script modules from the application's resources of type "lua".
#include "qellua/EmbeddedCodeLoader.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <cstdint>
#include <vector>

namespace qellua {

// Finds a required module among the application's resources and compiles it for require. The
// module name is turned into a resource name, and the bytes found there are loaded as a chunk.
std::u16string ModuleResourceName(const char* moduleName, size_t length)
{
    std::u16string name(length, u'\0');
    // Going through unsigned char avoids sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
    for (size_t i = 0; i < length; ++i)
        name[i] = moduleName[i] == '.' ? u'_' : static_cast<char16_t>(static_cast<unsigned char>(moduleName[i]));
    return name;
}

int LoadEmbeddedChunk(lua_State* L)
{
    size_t length = 0;
    const char* moduleName = luaL_checklstring(L, 1, &length);
    kirn::app::App* app = kirn::app::App::GetApp();
    qelui::utility::ResourceManager* resources = app ? app->GetAppResourceManager() : nullptr;
    const std::u16string name = ModuleResourceName(moduleName, length);
    std::vector<uint8_t> bytes;
    // The tests run left to right, so a null manager is not used. Returning nothing lets require
    // go on to its next searcher.
    if (!resources || !resources->HasResource(name, "lua") || !resources->LoadResource(name, "lua", bytes))
        return 0;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    ZtLua_loadChunkFromBuffer(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), moduleName);
    return 1;
}

}
