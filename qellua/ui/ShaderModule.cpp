// The shader module "qellua.vellam.ShaderInterface": linear and radial gradients made through a context's supplier.
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/DrawingResources.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/ResourceProxy.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/ValueConverters.h"

namespace qellua::vellam {

namespace {

using qelui::vellam::ColorRGBA;
using qelui::vellam::PointF;
using qelui::vellam::ShaderP;
using qelui::vellam::SupplierInterface;

// Lets scripts make gradient shaders and keeps each one in a userdata marked with this metatable
// name. NewShader goes from a context proxy to its supplier, reads two points and two colours, and
// puts the shader it makes into a new block.
const char* const kMetatable = "qellua.Shader";

// Serves both as the collector's hook and as the script's own Release, so it can run twice on one
// block.
int Release(lua_State* L)
{
    ReleaseResource(CheckResourceBlock(L, 1, kMetatable));
    return 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "ShaderInterface", CheckShaderProxy(L, 1));
}

template <ShaderP (SupplierInterface::*factory)(const PointF&, const PointF&, const ColorRGBA&, const ColorRGBA&)>
int NewShader(lua_State* L)
{
    VellamProxy* context = CheckVellamProxy(L, 1);
    // Without a context or supplier the script gets no value, and the other arguments are not
    // looked at.
    if (!context->context || !context->context->GetSupplier())
        return 0;
    PointF first, second;
    ColorRGBA firstColour, secondColour;
    GetPointF32FromLua(L, 2, first);
    GetPointF32FromLua(L, 3, second);
    GetColorRGBAFromLua(L, 4, firstColour);
    GetColorRGBAFromLua(L, 5, secondColour);
    // The block is made before the shader, so a Lua error while allocating it cannot strand a
    // shader that nothing owns yet.
    RefCountedObject** block = NewResourceProxy(L, EnsureShaderMetatable);
    SupplierInterface* supplier = context->context->GetSupplier();
    // The temporary ShaderP lives until the end of this statement, so the block must hold its own
    // reference by then.
    AdoptResource(block, (supplier->*factory)(first, second, firstColour, secondColour).get());
    return 1;
}

const luaL_Reg methods[] = {{"__gc", Release}, {"__tostring", ToString}, {"Release", Release}, {nullptr, nullptr}};

const luaL_Reg functions[] = {
    {"newLinearShader", NewShader<&SupplierInterface::NewLinearShader>},
    {"newRadialShader", NewShader<&SupplierInterface::NewRadialShader>},
    {nullptr, nullptr},
};

}

void EnsureShaderMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

qelui::vellam::ShaderInterface* CheckShaderProxy(lua_State* L, int index)
{
    return CheckResource<qelui::vellam::ShaderInterface>(L, index, kMetatable);
}

int luaopen_ShaderInterface(lua_State* L)
{
    EnsureShaderMetatable(L);
    // The metatable was left on the stack and is dropped before the module table is opened.
    lua_pop(L, 1);
    return OpenModuleTable(L, "Shader", functions);
}

}

// Lua's loader looks for luaopen_ plus the module name with dots turned into underscores, and C
// linkage keeps that name intact.
extern "C" int luaopen_qellua_vellam_ShaderInterface(lua_State* L) { return qellua::vellam::luaopen_ShaderInterface(L); }
