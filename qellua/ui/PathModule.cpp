// The path module "qellua.vellam.qelPathInterface": paths made through a context's supplier and built by scripts.
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/DrawingResources.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/ResourceProxy.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/ValueConverters.h"

namespace qellua::vellam {

namespace {

using qelui::vellam::PathInterface;
using qelui::vellam::PointF;

const char* const kMetatable = "qellua.qelPathInterface";

// Serves both as the script's Release and as __gc, so a path released by hand comes through here
// again when its userdata is collected.
int Release(lua_State* L)
{
    ReleaseResource(CheckResourceBlock(L, 1, kMetatable));
    return 0;
}

int ToString(lua_State* L)
{
    // Shows the address of the path and not of the userdata block, so the text changes once the
    // path is released.
    return qellua::ui::PushAddressText(L, "qelPathInterface", CheckPathProxy(L, 1));
}

PointF ReadXY(lua_State* L)
{
    // Braces evaluate from left to right, so a bad x is reported before a bad y. Lua's doubles are
    // narrowed to float.
    return PointF{static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3))};
}

int MoveTo(lua_State* L)
{
    // The coordinates are read only for a live path; on a released one the call returns without
    // checking them.
    if (PathInterface* path = CheckPathProxy(L, 1))
        path->MoveTo(ReadXY(L));
    return 0;
}

int LineTo(lua_State* L)
{
    if (PathInterface* path = CheckPathProxy(L, 1))
        path->LineTo(ReadXY(L));
    return 0;
}

int BezierTo(lua_State* L)
{
    PathInterface* path = CheckPathProxy(L, 1);
    if (!path)
        return 0;
    PointF points[3];
    // Arguments 2, 3 and 4 fill points 0, 1 and 2.
    for (int index = 0; index < 3; ++index)
        GetPointF32FromLua(L, index + 2, points[index]);
    path->BezierTo(points[0], points[1], points[2]);
    return 0;
}

int AddRect(lua_State* L)
{
    PathInterface* path = CheckPathProxy(L, 1);
    if (!path)
        return 0;
    qelui::vellam::RectF rect;
    GetRectF32FromLua(L, 2, rect);
    path->AddRect(rect);
    return 0;
}

int AddArc(lua_State* L)
{
    PathInterface* path = CheckPathProxy(L, 1);
    if (!path)
        return 0;
    PointF centre;
    GetPointF32FromLua(L, 2, centre);
    const auto radius = static_cast<float>(luaL_checknumber(L, 3));
    // With only a centre and a radius the arc starts at 0 and sweeps 360, a full circle.
    const auto start = static_cast<float>(luaL_optnumber(L, 4, 0));
    const auto sweep = static_cast<float>(luaL_optnumber(L, 5, 360));
    path->AddArc(centre, radius, start, sweep);
    return 0;
}

int ClosePath(lua_State* L)
{
    if (PathInterface* path = CheckPathProxy(L, 1))
        path->ClosePath();
    return 0;
}

int NewPath(lua_State* L)
{
    VellamProxy* context = CheckVellamProxy(L, 1);
    // A context proxy whose draw call is over has no context left, and the script then gets no
    // result.
    if (!context->context || !context->context->GetSupplier())
        return 0;
    // The userdata comes first: if Lua raised a memory error after the path was made, nothing
    // would own the path.
    RefCountedObject** block = NewResourceProxy(L, EnsurePathMetatable);
    AdoptResource(block, context->context->GetSupplier()->NewPath().get());
    return 1;
}

const luaL_Reg methods[] = {
    {"__gc", Release}, {"__tostring", ToString}, {"Release", Release}, {"MoveTo", MoveTo},
    {"LineTo", LineTo}, {"BezierTo", BezierTo}, {"AddRect", AddRect}, {"AddArc", AddArc},
    {"ClosePath", ClosePath}, {nullptr, nullptr},
};

const luaL_Reg functions[] = {{"newPath", NewPath}, {nullptr, nullptr}};

}

void EnsurePathMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

PathInterface* CheckPathProxy(lua_State* L, int index)
{
    return CheckResource<PathInterface>(L, index, kMetatable);
}

int luaopen_qelPathInterface(lua_State* L)
{
    // Registers the metatable when the module loads; the copy left on the stack is not needed.
    EnsurePathMetatable(L);
    lua_pop(L, 1);
    return OpenModuleTable(L, "PathInterface", functions);
}

}

// Lua's require turns the dots of the module name into underscores and looks up this C symbol, so
// the name has to match the module's.
extern "C" int luaopen_qellua_vellam_qelPathInterface(lua_State* L) { return qellua::vellam::luaopen_qelPathInterface(L); }
