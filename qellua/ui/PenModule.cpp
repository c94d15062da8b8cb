// The pen module "qellua.vellam.PenInterface": pens made through a context's supplier, with their settings.
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/DrawingResources.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/ResourceProxy.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/ValueConverters.h"

#include <type_traits>
#include <vector>

namespace qellua::vellam {

namespace {

using qelui::vellam::PenInterface;

// Gives scripts pen objects: a userdata block holds one counted reference to a pen, and the
// methods reach the pen through CheckPenProxy. NewPen fills the block, the Set and Get templates
// turn the pen's member functions into Lua functions, and Release empties the block, after which
// setters do nothing and getters return no values. Creation and checks both go by this one
// metatable name.
const char* const kMetatable = "qellua.vellam.PenInterface";

// Serves as the script's Release and as __gc. ReleaseResource nulls the block, so a collection
// after an explicit Release finds null and drops nothing twice.
int Release(lua_State* L)
{
    ReleaseResource(CheckResourceBlock(L, 1, kMetatable));
    return 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "PenInterface", CheckPenProxy(L, 1));
}

// Widths and limits are numbers, joins and caps integers.
template <class Value>
Value ReadValue(lua_State* L, int index)
{
    // Decided at compile time from the setter's parameter type: SetWidth reads a float,
    // SetLineJoin an integer cast to its enum.
    if constexpr (std::is_enum_v<Value>)
        return static_cast<Value>(luaL_checkinteger(L, index));
    else
        return static_cast<Value>(luaL_checknumber(L, index));
}

// The member function is a template argument, so each instance is a plain function without
// captured state, as luaL_Reg needs.
template <class Value, void (PenInterface::*setter)(Value)>
int Set(lua_State* L)
{
    PenInterface* pen = CheckPenProxy(L, 1);
    // The value is read only for a live pen, so a released one ignores even an argument of the
    // wrong type.
    if (pen)
        (pen->*setter)(ReadValue<Value>(L, 2));
    return 0;
}

template <class Value, Value (PenInterface::*getter)() const>
int Get(lua_State* L)
{
    PenInterface* pen = CheckPenProxy(L, 1);
    if (!pen)
        return 0;
    // Joins and caps leave as numbers too, the enum's own value, which the setters accept back.
    lua_pushnumber(L, static_cast<lua_Number>((pen->*getter)()));
    return 1;
}

int SetDashPattern(lua_State* L)
{
    PenInterface* pen = CheckPenProxy(L, 1);
    if (!pen)
        return 0;
    std::vector<float> dashes;
    const int count = lua_gettop(L);
    // Each argument after self is one entry: with 4 and 2 given, the top is 3, indexes 2 and 3 are
    // read, and the pen gets {4, 2} with a count of 2.
    for (int index = 2; index <= count; ++index)
        dashes.push_back(static_cast<float>(luaL_checknumber(L, index)));
    pen->SetDashPattern(dashes.empty() ? nullptr : dashes.data(), static_cast<int32_t>(dashes.size()));
    return 0;
}

int NewPen(lua_State* L)
{
    VellamProxy* context = CheckVellamProxy(L, 1);
    // Without a context or its supplier the script gets no value, not a dead pen.
    if (!context->context || !context->context->GetSupplier())
        return 0;
    qelui::vellam::ColorRGBA colour;
    GetColorRGBAFromLua(L, 2, colour);
    const auto width = static_cast<float>(luaL_checknumber(L, 3));
    RefCountedObject** block = NewResourceProxy(L, EnsurePenMetatable);
    // AdoptResource adds the proxy's own reference within this statement, while the value returned
    // by NewPen still holds the pen.
    AdoptResource(block, context->context->GetSupplier()->NewPen(colour, width).get());
    return 1;
}

const luaL_Reg methods[] = {
    {"__gc", Release},
    {"__tostring", ToString},
    {"Release", Release},
    {"SetWidth", Set<float, &PenInterface::SetWidth>},
    {"GetWidth", Get<float, &PenInterface::GetWidth>},
    {"SetMiterLimit", Set<float, &PenInterface::SetMiterLimit>},
    {"GetMiterLimit", Get<float, &PenInterface::GetMiterLimit>},
    {"SetLineJoin", Set<qelui::vellam::LineJoinType, &PenInterface::SetLineJoin>},
    {"GetLineJoin", Get<qelui::vellam::LineJoinType, &PenInterface::GetLineJoin>},
    {"SetLineCap", Set<qelui::vellam::LineCapType, &PenInterface::SetLineCap>},
    {"GetLineCap", Get<qelui::vellam::LineCapType, &PenInterface::GetLineCap>},
    {"SetDashPattern", SetDashPattern},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {{"newPen", NewPen}, {nullptr, nullptr}};

const ModuleInteger constants[] = {
    {"kLineJoinType_Miter", qelui::vellam::kLineJoinType_Miter},
    {"kLineJoinType_Bevel", qelui::vellam::kLineJoinType_Bevel},
    {"kLineJoinType_Round", qelui::vellam::kLineJoinType_Round},
    {"kLineJoinType_Default", qelui::vellam::kLineJoinType_Miter},
    {"kLineCapType_Flat", qelui::vellam::kLineCapType_Flat},
    {"kLineCapType_Round", qelui::vellam::kLineCapType_Round},
    {"kLineCapType_Square", qelui::vellam::kLineCapType_Square},
    {"kLineCapType_Default", qelui::vellam::kLineCapType_Flat},
};

}

void EnsurePenMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

// Raises an argument error for a value of another kind but returns null for a released pen, so
// callers must test the result.
PenInterface* CheckPenProxy(lua_State* L, int index)
{
    return CheckResource<PenInterface>(L, index, kMetatable);
}

int luaopen_PenInterface(lua_State* L)
{
    EnsurePenMetatable(L);
    // EnsurePenMetatable leaves the metatable on the stack, where it is not wanted here.
    lua_pop(L, 1);
    return OpenModuleTable(L, "PenInterface", functions, constants, sizeof constants / sizeof constants[0]);
}

}

extern "C" int luaopen_qellua_vellam_PenInterface(lua_State* L) { return qellua::vellam::luaopen_PenInterface(L); }
