// The script module "qellua.datatransfer.OSSendData": outgoing packages for the clipboard and for drags.
#include "qellua/services/ModuleTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/ImageProxy.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include <cstring>

namespace qellua::datatransfer {

namespace {

namespace dt = qelui::datatransfer;

// Gives scripts an object that gathers data in several formats and then sends it to the clipboard
// or into a drag. A creation function wraps a new package in a userdata that owns it, and the
// methods find the package again through their first argument. Release deletes the package early
// and leaves a null pointer, after which the methods that would act on the package do nothing. The
// name below keys the shared metatable, so creation, argument checking and library opening must
// use the same one.
const char* const kMetatable = "qellua.datatransfer.OSSendData";

struct SendDataBlock {
    // Owned; null once released.
    dt::OSSendData* data;
};

// Raises a Lua error unless argument 1 carries this metatable. The cast relies on Push being the
// place that attaches it.
SendDataBlock* CheckBlock(lua_State* L) { return static_cast<SendDataBlock*>(luaL_checkudata(L, 1, kMetatable)); }

// The package of the method's object, or null once released.
dt::OSSendData* Live(lua_State* L) { return CheckBlock(L)->data; }

int Push(lua_State* L, dt::OSSendData* data);

int NewSendData(lua_State* L) { return Push(L, new dt::OSSendData()); }

int NewClipboardSendData(lua_State* L) { return Push(L, dt::NewClipboardSendData()); }

int Release(lua_State* L)
{
    SendDataBlock* block = CheckBlock(L);
    delete block->data;
    // The collector runs this again after a script's own call; the null makes that second delete
    // harmless.
    block->data = nullptr;
    return 0;
}

int ToString(lua_State* L) { return ui::PushAddressText(L, "OSSendData", Live(L)); }

int PutAsString(lua_State* L)
{
    // The texts are checked only while the package is live, so a released object ignores even
    // wrong arguments.
    if (dt::OSSendData* data = Live(L))
        data->PutAsString(ui::CheckText(L, 2), ui::CheckText(L, 3));
    return 0;
}

int PutText(lua_State* L)
{
    if (dt::OSSendData* data = Live(L))
        data->PutText(ui::CheckText(L, 2));
    return 0;
}

// The bytes before the first zero byte.
int PutAsBytes(lua_State* L)
{
    dt::OSSendData* data = Live(L);
    if (!data)
        return 0;
    const std::u16string type = ui::CheckText(L, 2);
    const char* bytes = luaL_checkstring(L, 3);
    const auto* first = reinterpret_cast<const uint8_t*>(bytes);
    // The terminator is left out: a string of "ab", a zero byte and "c" hands on two bytes.
    data->PutAsBytes(type, std::vector<uint8_t>(first, first + std::strlen(bytes)));
    return 0;
}

int DoDragAndDrop(lua_State* L)
{
    dt::OSSendData* data = Live(L);
    // A released object returns no value, which a script reads as nil rather than as an effect
    // number.
    if (!data)
        return 0;
    const auto allowed = static_cast<int32_t>(luaL_checkinteger(L, 2));
    lua_pushinteger(L, data->DoDragAndDrop(allowed));
    return 1;
}

int PutOnClipboard(lua_State* L)
{
    if (dt::OSSendData* data = Live(L))
        data->PutOnClipboard();
    return 0;
}

int SetDragImage(lua_State* L)
{
    dt::OSSendData* data = Live(L);
    if (!data)
        return 0;
    const qelui::vellam::ImageP image = *vellam::CheckImageProxy(L, 2);
    // Stands when argument 3 is absent or nil; a given point is read over it.
    qelcore::geom::PointF offset(-12, -12);
    if (!lua_isnoneornil(L, 3))
        vellam::GetPointF32FromLua(L, 3, offset);
    if (image)
        data->SetDragImage(image, offset);
    return 0;
}

const luaL_Reg methods[] = {
    {"__gc", Release},
    {"Release", Release},
    {"__tostring", ToString},
    {"PutAsString", PutAsString},
    {"PutText", PutText},
    {"PutAsBytes", PutAsBytes},
    {"DoDragAndDrop", DoDragAndDrop},
    {"PutOnClipboard", PutOnClipboard},
    {"SetDragImage", SetDragImage},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"NewSendData", NewSendData},
    {"NewClipboardSendData", NewClipboardSendData},
    {nullptr, nullptr},
};

int Push(lua_State* L, dt::OSSendData* data)
{
    auto* block = static_cast<SendDataBlock*>(lua_newuserdata(L, sizeof(SendDataBlock)));
    // Set before the metatable is attached, since __gc would otherwise delete whatever the fresh
    // memory held.
    block->data = data;
    ui::EnsureProxyMetatable(L, kMetatable, methods);
    lua_setmetatable(L, -2);
    return 1;
}

// Expects the table on top of the stack; pushing the value moves it to -2.
void SetInteger(lua_State* L, const char* name, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

void SetText(lua_State* L, const char* name, const char16_t* text)
{
    ui::PushText(L, text);
    lua_setfield(L, -2, name);
}

}

}

extern "C" int luaopen_qellua_datatransfer_OSSendData(lua_State* L)
{
    using namespace qellua::datatransfer;
    // Leaves the library table on top, where the calls below fill it and the return hands it to
    // the script.
    qellua::services::OpenLibrary(L, kMetatable, methods, "OSSendData", functions);
    SetInteger(L, "DropEffectNone", qelui::datatransfer::kDropEffect_None);
    SetInteger(L, "DropEffectCopy", qelui::datatransfer::kDropEffect_Copy);
    SetInteger(L, "DropEffectMove", qelui::datatransfer::kDropEffect_Move);
    SetInteger(L, "DropEffectLink", qelui::datatransfer::kDropEffect_Link);
    SetText(L, "DropFilesType", qelui::datatransfer::kFilesType);
    SetText(L, "DropUnicodeTextType", qelui::datatransfer::kUnicodeTextType);
    return 1;
}
