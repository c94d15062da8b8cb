// Opening the controls module.
#include "qellua/ui/ControlsModule.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"

namespace qellua::ui {

namespace {

// Opening first ensures the metatables and the message table in the registry, popping each one,
// and only then looks for a module table made earlier. This first part therefore runs on every
// opening and relies on the ensuring functions to keep what exists. Functions and constants are
// set only when no module table is found.
const char* const moduleName = "qelcontrols";

struct NamedInteger {
    const char* name;
    lua_Integer value;
};

const NamedInteger changeMessages[] = {
    {"beginChange", 0},
    {"continueChange", 1},
    {"finishChange", 2},
    {"cancelChange", 3},
};

const NamedInteger moduleConstants[] = {
    {"kControlAlignment_TopLeft", 0},
    {"kControlAlignment_Center", 1},
    {"kControlAlignment_BottomRight", 2},
    {"kControlAlignment_Default", 0},
    {"SliderDirection_X_POINTER_UP", 0},
    {"SliderDirection_X_POINTER_DOWN", 1},
    {"SliderDirection_X_POINTER_UP_AND_DOWN", 3},
    {"SliderDirection_Y_POINTER_LEFT", 4},
    {"SliderDirection_Y_POINTER_RIGHT", 5},
    {"SliderDirection_Y_POINTER_LEFT_AND_RIGHT", 7},
    {"ScrollBarFlag_Scroll_X", 2},
    {"ScrollBarFlag_Scroll_Y", 4},
    {"ScrollBarFlag_NoIncDecButtons", 8},
    {"EditTextFlag_Password", 32},
};

template <size_t Count>
void SetIntegers(lua_State* L, const NamedInteger (&integers)[Count])
{
    // The target table must be on top of the stack; pushing the value moves it to -2, and
    // lua_setfield pops the value again.
    for (const NamedInteger& integer : integers) {
        lua_pushinteger(L, integer.value);
        lua_setfield(L, -2, integer.name);
    }
}

// The module table when this universe opened the module before.
bool PushOpenedModule(lua_State* L)
{
    // luaL_register records its tables in "_LOADED". Whatever is found there, exactly one value is
    // left for the last test, so a failed lookup needs a single pop.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, moduleName);
        lua_remove(L, -2);
    }
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

}

void PushInteractiveChangeMessageTable(lua_State* L)
{
    luaL_checkstack(L, 2, "Cannot grow stack for message metatables");
    // luaL_newmetatable also pushes a table that already exists, so the early return still leaves
    // it on the stack for the caller.
    if (!luaL_newmetatable(L, "interactiveChangeMessage"))
        return;
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    SetIntegers(L, changeMessages);
}

int OpenControlsModule(lua_State* L)
{
    luaL_checkstack(L, 3, "Cannot grow stack for controls metatables");
    for (size_t index = 0; index < kWrapperClassCount; ++index) {
        const WrapperClass id = static_cast<WrapperClass>(index);
        // The metatable is looked up by this name, so a class without one is skipped.
        if (RowOf(id).metatable) {
            EnsureWrapperMetatable(L, id);
            lua_pop(L, 1);
        }
    }
    EnsureRowMetatable(L);
    lua_pop(L, 1);
    PushInteractiveChangeMessageTable(L);
    lua_pop(L, 1);
    // Registering again would overwrite functions or constants that a script has replaced in the
    // table.
    if (PushOpenedModule(L))
        return 1;
    luaL_register(L, moduleName, controlsModuleFunctions);
    SetIntegers(L, moduleConstants);
    return 1;
}

}

extern "C" int luaopen_qellua_qelcontrols(lua_State* L) { return qellua::ui::OpenControlsModule(L); }
