// The methods of surface proxies: drawing on the surface, with pens, brushes and fonts from the proxy's context.
#include "qellua/ui/DrawingResources.h"
#include "qellua/ui/DrawingText.h"
#include "qellua/ui/DrawnStrings.h"
#include "qellua/ui/ImageProxy.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/SurfaceProxy.h"
#include "qellua/ui/SurfaceRegistry.h"
#include "qellua/ValueConverters.h"

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/utils/DrawUtils.h"

#include <cmath>

namespace qellua::vellam {

namespace {

using qelui::vellam::ColorRGBA;
using qelui::vellam::RectF;
using qelui::vellam::SupplierInterface;
using qelui::vellam::SurfaceInterface;

// Lets scripts draw on a surface through its proxy. A drawing method first gets the surface or
// context from the proxy at index 1 and returns nothing if it is gone. It then reads its
// arguments, makes any pen, brush or font through the context's supplier, and draws only if these
// exist. Because arguments are read before drawing, a wrong one raises an error with nothing
// drawn. Release empties the proxy, after which these methods do nothing.
constexpr uint8_t kAllCorners = 0x0F;

// Null once the proxy has been released, so callers test the result before using it.
SurfaceInterface* Surface(lua_State* L)
{
    return CheckSurfaceProxy(L, 1)->surface;
}

// The proxy's context when the proxy is alive and has one.
qelui::vellam::Vellam* LiveContext(lua_State* L)
{
    SurfaceProxy* proxy = CheckSurfaceProxy(L, 1);
    return proxy->surface ? proxy->context : nullptr;
}

// Null for a released proxy, a proxy without a context or a context without a supplier, so callers
// need only one test for all three.
SupplierInterface* LiveSupplier(lua_State* L)
{
    qelui::vellam::Vellam* context = LiveContext(L);
    return context ? context->GetSupplier() : nullptr;
}

ColorRGBA ReadColour(lua_State* L, int index)
{
    ColorRGBA colour;
    GetColorRGBAFromLua(L, index, colour);
    return colour;
}

RectF ReadRect(lua_State* L, int index)
{
    RectF rect;
    GetRectF32FromLua(L, index, rect);
    return rect;
}

// A flag argument given as an integer, non-zero for true; absent: true.
bool ReadFlag(lua_State* L, int index)
{
    // Absent is judged by the argument count, so an explicit nil or a boolean is an error. For
    // index 4, three arguments give true, a fourth of 0 gives false and a fourth of 2 gives true.
    return lua_gettop(L) < index || luaL_checkinteger(L, index) != 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "qelSurfaceInterface", Surface(L));
}

// Ends the proxy: an offscreen surface loses the proxy's reference.
int Release(lua_State* L)
{
    SurfaceProxy* proxy = CheckSurfaceProxy(L, 1);
    SurfaceInterface* surface = proxy->surface;
    ForgetSurfaceProxy(proxy);
    // Both pointers are cleared before the reference is dropped. This function also runs at
    // collection, and the null surface then keeps it from dropping the reference a second time.
    proxy->context = nullptr;
    proxy->surface = nullptr;
    if (surface && proxy->unregistered)
        surface->Release();
    return 0;
}

int PushStateStack(lua_State* L)
{
    if (SurfaceInterface* surface = Surface(L))
        surface->PushStateStack();
    return 0;
}

int PopStateStack(lua_State* L)
{
    if (SurfaceInterface* surface = Surface(L))
        surface->PopStateStack();
    return 0;
}

// Arguments after the proxy are text, x, y, colour, alignment, size, width and truncation, at
// indices 2 to 9. The last four have positions of their own, so giving a width means giving an
// alignment and a size too.
int DrawString(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    // Positions are read as integers, so no fraction of a unit reaches the surface.
    const auto x = static_cast<float>(luaL_checkinteger(L, 3));
    const auto y = static_cast<float>(luaL_checkinteger(L, 4));
    const ColorRGBA colour = ReadColour(L, 5);
    const int count = lua_gettop(L);
    // The default depends on the argument count: five arguments give alignment 0, but an explicit
    // nil in sixth place is an error.
    const auto alignment = static_cast<qelui::vellam::TextAlignment>(count >= 6 ? luaL_checkinteger(L, 6) : 0);
    const float size = ReadTextSize(L, 7);
    const auto width = static_cast<float>(count >= 8 ? luaL_checknumber(L, 8) : 0);
    const auto truncation = static_cast<qelui::vellam::TextTruncation>(count >= 9 ? luaL_checkinteger(L, 9) : 0);
    // Looked up after the arguments, so a wrong argument is reported even when there is no
    // supplier.
    SupplierInterface* supplier = LiveSupplier(L);
    if (!supplier)
        return 0;
    const qelui::vellam::BrushP brush = supplier->NewBrush(colour);
    const qelui::vellam::FontP font = supplier->NewFont(DefaultFontName(), 0, size);
    // Recorded before the brush and font are tested, so the text counts even if one of them could
    // not be made, but not when the supplier is missing.
    qellua::ui::drawn::Record(text, length);
    if (brush && font)
        surface->DrawString(*brush, *font, ToUTF16(text, length), {x, y}, alignment, truncation, width);
    return 0;
}

int MeasureStringWidth(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    const float size = ReadTextSize(L, 3);
    SupplierInterface* supplier = LiveSupplier(L);
    // Made just as DrawString makes its font, so the same size argument measures the font that
    // would be drawn. A missing supplier ends up as a null font, and the script then gets no
    // value.
    const qelui::vellam::FontP font = supplier ? supplier->NewFont(DefaultFontName(), 0, size) : nullptr;
    if (!font)
        return 0;
    lua_pushnumber(L, surface->MeasureString(*font, ToUTF16(text, length), -1));
    return 1;
}

int PaintRect(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    const RectF rect = ReadRect(L, 2);
    surface->FillRect(rect, ReadColour(L, 3));
    return 0;
}

int DrawOutline(lua_State* L)
{
    // The outline is drawn through the context, so a live surface without one draws nothing.
    qelui::vellam::Vellam* context = LiveContext(L);
    if (!context)
        return 0;
    const RectF rect = ReadRect(L, 2);
    const ColorRGBA colour = ReadColour(L, 3);
    // A radius of 0 and a line width of 1 stand in for absent arguments, and nil counts as absent
    // here.
    const auto radius = static_cast<float>(luaL_optnumber(L, 4, 0));
    const auto lineWidth = static_cast<float>(luaL_optnumber(L, 5, 1));
    qelui::utils::DrawOutline(*context, rect, colour, radius, kAllCorners, lineWidth);
    return 0;
}

int DrawRoundedFill(lua_State* L)
{
    qelui::vellam::Vellam* context = LiveContext(L);
    if (!context)
        return 0;
    const RectF rect = ReadRect(L, 2);
    const ColorRGBA colour = ReadColour(L, 3);
    // Unlike in DrawOutline, the radius is required.
    const auto radius = static_cast<float>(luaL_checknumber(L, 4));
    qelui::utils::DrawRoundedFill(*context, rect, colour, radius, kAllCorners);
    return 0;
}

int StrokePath(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    // May be null, which is tested only after the remaining arguments have been read.
    qelui::vellam::PathInterface* path = CheckPathProxy(L, 2);
    // A pen comes alone; a colour needs its width, so a colour without one is an error in argument 4.
    if (lua_gettop(L) == 3 && lua_type(L, 3) == LUA_TUSERDATA) {
        // Reached for StrokePath(path, pen); StrokePath(path, colour, 2) has four values with the
        // proxy and goes on below.
        qelui::vellam::PenInterface* pen = CheckPenProxy(L, 3);
        if (path && pen)
            surface->StrokePath(*path, *pen);
        return 0;
    }
    const ColorRGBA colour = ReadColour(L, 3);
    const auto width = static_cast<float>(luaL_checknumber(L, 4));
    SupplierInterface* supplier = LiveSupplier(L);
    // No pen is made without a path, so testing the pen alone also covers the use of the path
    // below.
    const qelui::vellam::PenP pen = supplier && path ? supplier->NewPen(colour, width) : nullptr;
    if (pen)
        surface->StrokePath(*path, *pen);
    return 0;
}

int FillPath(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    qelui::vellam::PathInterface* path = CheckPathProxy(L, 2);
    const ColorRGBA colour = ReadColour(L, 3);
    const bool flag = ReadFlag(L, 4);
    SupplierInterface* supplier = LiveSupplier(L);
    // The brush likewise exists only if the path does, so one test guards both.
    const qelui::vellam::BrushP brush = supplier && path ? supplier->NewBrush(colour) : nullptr;
    if (brush)
        surface->FillPath(*path, *brush, flag);
    return 0;
}

int ShadePath(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    qelui::vellam::PathInterface* path = CheckPathProxy(L, 2);
    qelui::vellam::ShaderInterface* shader = CheckShaderProxy(L, 3);
    const bool flag = ReadFlag(L, 4);
    if (path && shader)
        surface->ShadePath(*path, *shader, flag);
    return 0;
}

int Transform(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    qelui::vellam::MatrixF32 matrix;
    GetMatrixF32FromLua(L, 2, matrix);
    surface->Transform(matrix);
    return 0;
}

int GetTransform(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    // The push function's own count is the result count, and a released proxy gives none.
    return surface ? PushMatrixF32ToLua(L, surface->GetTransform()) : 0;
}

int Clip(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    qelui::vellam::PathInterface* path = CheckPathProxy(L, 2);
    const bool flag = ReadFlag(L, 3);
    if (path)
        surface->ClipPath(*path, flag);
    return 0;
}

int GetClipBounds(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    // The bounds are whole numbers with a size, not a right and bottom edge: left 10, top 20,
    // width 30 and height 40 keep that meaning as floats.
    const qelui::vellam::Rect32 bounds = surface->GetClipBounds();
    return PushRectF32ToLua(L, RectF(static_cast<float>(bounds.left), static_cast<float>(bounds.top),
                                     static_cast<float>(bounds.width), static_cast<float>(bounds.height)));
}

// Left and top rounded down, right and bottom rounded up.
int IsWithinClipBounds(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    // An area from 1.5 to 3.2 is tested as 1 to 4. The answer is the number 1 or 0, and 0 is true
    // in Lua, so scripts have to compare it with 1.
    lua_pushinteger(L, surface->IsWithinClipBounds(qelcore::geom::RoundOutwards(ReadRect(L, 2))) ? 1 : 0);
    return 1;
}

int DrawImage(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    // A reference to the pointer inside the proxy's block, which stays alive because the proxy is
    // on the stack for the whole call. The pointer itself may be empty and is tested before
    // drawing.
    const qelui::vellam::ImageP& image = *CheckImageProxy(L, 2);
    qelui::vellam::PointF point;
    GetPointF32FromLua(L, 3, point);
    const auto opacity = static_cast<float>(luaL_optnumber(L, 4, 1));
    if (image)
        surface->DrawImage(*image, point, opacity);
    return 0;
}

int DrawImage2(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    const qelui::vellam::ImageP& image = *CheckImageProxy(L, 2);
    const RectF destination = ReadRect(L, 3);
    // A nil source counts as none, so a script can skip it and still give an opacity after it.
    const bool hasSource = lua_gettop(L) >= 4 && !lua_isnil(L, 4);
    const RectF source = hasSource ? ReadRect(L, 4) : RectF();
    const auto opacity = static_cast<float>(luaL_optnumber(L, 5, 1));
    // This form hands the supplier to the surface, so unlike DrawImage it draws nothing without
    // one.
    SupplierInterface* supplier = LiveSupplier(L);
    if (image && supplier)
        surface->DrawImage(supplier, *image, destination, hasSource ? &source : nullptr, opacity);
    return 0;
}

int SetAntiAliasPolicy(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    const lua_Number policy = luaL_checknumber(L, 2);
    // The exact comparison lets only 0, 1 and 2 reach the cast; numbers such as 1.5, 3 or -1 are
    // ignored without an error.
    if (policy == 0 || policy == 1 || policy == 2)
        surface->SetAntiAliasPolicy(static_cast<qelui::vellam::AntiAliasPolicy>(policy));
    return 0;
}

int GetAntiAliasPolicy(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    if (!surface)
        return 0;
    lua_pushinteger(L, surface->GetAntiAliasPolicy());
    return 1;
}

int GetSurfaceImage(lua_State* L)
{
    SurfaceInterface* surface = Surface(L);
    return surface ? newProxyFromImage(L, surface->GetImage()) : 0;
}

int Flush(lua_State* L)
{
    if (SurfaceInterface* surface = Surface(L))
        surface->Flush();
    return 0;
}

// The same function stands under __gc and Release, so a script can end a proxy early and
// collection then finds it empty.
const luaL_Reg methods[] = {
    {"__gc", Release},
    {"__tostring", ToString},
    {"PushStateStack", PushStateStack},
    {"PopStateStack", PopStateStack},
    {"DrawString", DrawString},
    {"MeasureStringWidth", MeasureStringWidth},
    {"PaintRect", PaintRect},
    {"DrawOutline", DrawOutline},
    {"DrawRoundedFill", DrawRoundedFill},
    {"StrokePath", StrokePath},
    {"FillPath", FillPath},
    {"ShadePath", ShadePath},
    {"Transform", Transform},
    {"GetTransform", GetTransform},
    {"Clip", Clip},
    {"GetClipBounds", GetClipBounds},
    {"IsWithinClipBounds", IsWithinClipBounds},
    {"DrawImage", DrawImage},
    {"DrawImage2", DrawImage2},
    {"SetAntiAliasPolicy", SetAntiAliasPolicy},
    {"GetAntiAliasPolicy", GetAntiAliasPolicy},
    {"GetSurfaceImage", GetSurfaceImage},
    {"Flush", Flush},
    {"Release", Release},
    {nullptr, nullptr},
};

}

const luaL_Reg* SurfaceMethods()
{
    // The array has static storage, so the pointer stays good for the life of the program.
    return methods;
}

}
