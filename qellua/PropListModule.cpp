// The property-list module: owning proxies for new lists, lent proxies, and sub-list proxies that keep their parent
// proxy alive and find their sub-list again through it on every call.
#include "qellua/PropListModule.h"

#include "qellua/FieldUtilities.h"
#include "qellua/Qellua.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace qellua::proplist {

namespace {

using qelcore::proplist::PropList;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;

const char* const kMetatable = "qellua.core.PropList";

// A sub-list proxy's environment holds {parent proxy, key}: the parent stays alive while the proxy does, and the
// sub-list is looked up again on each call, so a sub-list that its parent replaced or dropped is never reached.
struct Proxy {
    PropList* list;
    uint8_t owned;
    uint8_t subList;
};

extern const luaL_Reg methods[];

// Made on first use, so that native code may lend a list before any script opened the module.
void PushMetatable(lua_State* L)
{
    if (luaL_newmetatable(L, kMetatable) == 0)
        return;
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
}

Proxy* PushProxy(lua_State* L, PropList* list, bool owned, bool subList)
{
    auto* proxy = static_cast<Proxy*>(lua_newuserdata(L, sizeof(Proxy)));
    *proxy = Proxy{list, static_cast<uint8_t>(owned), static_cast<uint8_t>(subList)};
    PushMetatable(L);
    lua_setmetatable(L, -2);
    return proxy;
}

Proxy* CheckProxy(lua_State* L, int index)
{
    return static_cast<Proxy*>(luaL_checkudata(L, index, kMetatable));
}

// The proxy at the index, or null for any other value.
Proxy* ToProxy(lua_State* L, int index)
{
    void* data = lua_touserdata(L, index);
    if (!data || !lua_getmetatable(L, index))
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kMetatable);
    const bool isProxy = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isProxy ? static_cast<Proxy*>(data) : nullptr;
}

// Walks up to the proxy of a list of its own, noting the keys, then down through them: any depth takes the same
// few stack slots. A chain longer than any list can be (an environment a script replaced) resolves to nothing.
PropList* Resolve(lua_State* L, int index)
{
    constexpr size_t kLongestChain = 1 << 16;
    Proxy* proxy = CheckProxy(L, index);
    if (!proxy->subList)
        return proxy->list;
    luaL_checkstack(L, 4, "no room to resolve a property list");
    const int top = lua_gettop(L);
    std::vector<std::string> keys;
    lua_pushvalue(L, index);
    Proxy* above = proxy;
    while (above && above->subList && keys.size() < kLongestChain) {
        lua_getfenv(L, -1);
        lua_rawgeti(L, -1, 2);
        size_t length = 0;
        const char* key = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
        if (!key)
            break;
        keys.emplace_back(key, length);
        lua_rawgeti(L, -2, 1);
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
        above = ToProxy(L, -1);
    }
    lua_settop(L, top);
    PropList* list = above && !above->subList ? above->list : nullptr;
    for (auto key = keys.rbegin(); list && key != keys.rend(); ++key)
        list = list->GetSubList(*key);
    proxy->list = list;
    return list;
}

std::string Key(lua_State* L)
{
    size_t length = 0;
    const char* key = luaL_checklstring(L, 2, &length);
    return {key, length};
}

int GarbageCollect(lua_State* L)
{
    Proxy* proxy = CheckProxy(L, 1);
    if (proxy->owned)
        delete proxy->list;
    proxy->list = nullptr;
    return 0;
}

int ToString(lua_State* L)
{
    char text[48];
    std::snprintf(text, sizeof text, "PropList(0x%" PRIxPTR ")", reinterpret_cast<uintptr_t>(CheckProxy(L, 1)));
    lua_pushstring(L, text);
    return 1;
}

int GetStringValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    std::u16string value;
    if (!list || !list->GetStringValue(Key(L), value))
        return 0;
    const std::string text = UTF16to8(value);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int SetStringValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    const std::string key = Key(L);
    size_t length = 0;
    const char* value = luaL_checklstring(L, 3, &length);
    if (list)
        list->SetStringValue(key, UTF8to16({value, length}));
    return 0;
}

int GetFloatValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    float value = 0.0f;
    if (!list || !list->GetFloatValue(Key(L), value))
        return 0;
    lua_pushnumber(L, value);
    return 1;
}

int SetFloatValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    const std::string key = Key(L);
    const auto value = static_cast<float>(luaL_checknumber(L, 3));
    if (list)
        list->SetFloatValue(key, value);
    return 0;
}

int GetBooleanValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    bool value = false;
    if (!list || !list->GetBooleanValue(Key(L), value))
        return 0;
    lua_pushboolean(L, value);
    return 1;
}

int SetBooleanValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    const std::string key = Key(L);
    if (list)
        list->SetBooleanValue(key, lua_toboolean(L, 3) != 0);
    return 0;
}

int GetStringListValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    PropList::StringList values;
    if (!list || !list->GetStringListValue(Key(L), values)) {
        lua_pushnil(L);
        return 1;
    }
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const std::u16string& value : values)
        texts.push_back(UTF16to8(value));
    return utility::PushStringList(L, texts);
}

int SetStringListValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    const std::string key = Key(L);
    luaL_checktype(L, lua_gettop(L), LUA_TTABLE);
    const auto texts = utility::GetStringList(L, -1);
    PropList::StringList values;
    values.reserve(texts->size());
    for (const std::string& text : *texts)
        values.push_back(UTF8to16(text));
    if (list)
        list->SetStringListValue(key, values);
    return 0;
}

// The proxy of a sub-list remembers its parent proxy (argument 1) and key (argument 2).
int PushSubListProxy(lua_State* L, PropList* subList)
{
    PushProxy(L, subList, false, true);
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, 2);
    lua_setfenv(L, -2);
    return 1;
}

int GetSubList(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    PropList* subList = list ? list->GetSubList(Key(L)) : nullptr;
    return subList ? PushSubListProxy(L, subList) : 0;
}

int NewSubList(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    const std::string key = Key(L);
    return list ? PushSubListProxy(L, list->NewSubList(key)) : 0;
}

int RemoveValue(lua_State* L)
{
    PropList* list = Resolve(L, 1);
    const std::string key = Key(L);
    lua_pushboolean(L, list && list->RemoveValue(key));
    return 1;
}

int Clear(lua_State* L)
{
    if (PropList* list = Resolve(L, 1))
        list->Clear();
    return 0;
}

int NewPropList(lua_State* L)
{
    PushProxy(L, new PropList, true, false);
    return 1;
}

extern const luaL_Reg methods[] = {
    {"__gc", GarbageCollect},
    {"__tostring", ToString},
    {"GetStringValue", GetStringValue},
    {"SetStringValue", SetStringValue},
    {"GetFloatValue", GetFloatValue},
    {"SetFloatValue", SetFloatValue},
    {"GetBooleanValue", GetBooleanValue},
    {"SetBooleanValue", SetBooleanValue},
    {"GetStringListValue", GetStringListValue},
    {"SetStringListValue", SetStringListValue},
    {"GetSubList", GetSubList},
    {"NewSubList", NewSubList},
    {"RemoveValue", RemoveValue},
    {"Clear", Clear},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {{"NewPropList", NewPropList}, {nullptr, nullptr}};

}

int PushPropListProxy(lua_State* L, qelcore::proplist::PropList* list)
{
    PushProxy(L, list, false, false);
    return 1;
}

void ClearPropListProxy(lua_State* L, int index)
{
    CheckProxy(L, index)->list = nullptr;
}

qelcore::proplist::PropList* CheckPropListProxy(lua_State* L, int index)
{
    return Resolve(L, index);
}

}

extern "C" int luaopen_qellua_proplist(lua_State* L)
{
    qellua::proplist::PushMetatable(L);
    luaL_register(L, "PropList", qellua::proplist::functions);
    return 1;
}
