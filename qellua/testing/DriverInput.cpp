// Script functions over the test windows and window input.
#include "qellua/testing/DriverInput.h"

#include "qellua/testing/LuaFields.h"
#include "qellua/testing/TestWindows.h"
#include "qellua/testing/WindowInput.h"
#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/qt/DrawnTextLog.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QPixmap>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

namespace qellua::testing {

namespace {

using qelui::ui::PointF;
using qelui::ui::UI_NodeP;

// Lets a script open windows, act on them with mouse and keys, and take pictures of them. Mouse
// and wheel calls name a control, whose node receives the input at a local point; key and text
// calls instead go to the widget that the test windows report as focused. Arguments of the wrong
// type raise Lua errors, while a missing target is answered with false. The functions find the
// test windows through their first upvalue, so they work only as closures made by the installer at
// the end.
TestWindows& WindowsOf(lua_State* L)
{
    return *static_cast<TestWindows*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Null when the wrapper lookup gives nothing; the callers test the node before they use it.
UI_NodeP NodeOf(lua_State* L, int index)
{
    qellua::ui::LuaControlWrapperBase* wrapper = qellua::ui::GetControlUserData(L, index);
    return wrapper ? wrapper->GetNode() : nullptr;
}

PointF PointOf(lua_State* L)
{
    return PointF(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
}

// Only the low byte is kept: 260 becomes 4. An absent argument means no modifiers.
uint8_t ModifiersOf(lua_State* L, int index)
{
    return static_cast<uint8_t>(qellua::ui::OptInteger32(L, index, 0) & 0xFF);
}

int32_t ButtonOf(lua_State* L, int index)
{
    static const char* const names[] = {"left", "right", "middle", nullptr};
    static const int32_t buttons[] = {qelui::ui::kMouseButton_Left, qelui::ui::kMouseButton_Right,
                                      qelui::ui::kMouseButton_Middle};
    // luaL_checkoption returns the position in names, so both arrays must keep the same order:
    // "right" is position 1 and picks the second button. An unknown name raises an error.
    return buttons[luaL_checkoption(L, index, "left", names)];
}

int PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// One instance is made for each gesture in the function table. The arguments are read before the
// node is tested, so a wrong point or button raises an error even when the control has no node.
template <MouseGesture gesture>
int Mouse(lua_State* L)
{
    const UI_NodeP node = NodeOf(L, 1);
    const PointF at = PointOf(L);
    const uint8_t modifiers = ModifiersOf(L, 4);
    const int32_t button = ButtonOf(L, 5);
    return PushBoolean(L, node && SendMouse(*node, at, gesture, modifiers, button));
}

int Wheel(lua_State* L)
{
    const UI_NodeP node = NodeOf(L, 1);
    const PointF at = PointOf(L);
    const int32_t delta = qellua::ui::CheckInteger32(L, 4);
    return PushBoolean(L, node && SendWheel(*node, at, delta, 0));
}

int Key(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    const uint8_t modifiers = ModifiersOf(L, 2);
    QWidget* widget = WindowsOf(L).Focused();
    // Tested before the key name is used, so without a focused widget even an unknown name gives
    // false and no error.
    if (!widget)
        return PushBoolean(L, false);
    if (!SendKey(*widget, name, modifiers))
        return luaL_argerror(L, 1, ("unknown key " + name).c_str());
    return PushBoolean(L, true);
}

// The text is taken with its length, so zero bytes inside it are kept. True means that a widget
// was there to receive it, not that the widget accepted the text.
int Type(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    QWidget* widget = WindowsOf(L).Focused();
    if (widget)
        SendText(*widget, std::string(text, length));
    return PushBoolean(L, widget != nullptr);
}

int NewWindow(lua_State* L)
{
    const auto width = static_cast<float>(luaL_checknumber(L, 1));
    const auto height = static_cast<float>(luaL_checknumber(L, 2));
    // Written as what must hold, so that a NaN, which fails both comparisons, is refused as well.
    // 10000 passes and 10001 does not.
    luaL_argcheck(L, width >= 1 && width <= 10000, 1, "a width from 1 to 10000");
    luaL_argcheck(L, height >= 1 && height <= 10000, 2, "a height from 1 to 10000");
    // Leaves the control on the stack as the result. The test windows keep their own reference, so
    // the window stays open even if the script drops the control.
    qellua::ui::LuaControlWrapperFactory(WindowsOf(L).NewWindow(width, height), L);
    return 1;
}

// The widget of the node's window at index, or the front window without a node.
QWidget* WindowArgument(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return WindowsOf(L).Front();
    const UI_NodeP node = NodeOf(L, index);
    // A node that is in no window gives null here, and the caller then reports failure instead of
    // falling back to the front window.
    qelui::ui::OS_Window* window = node ? node->UI_GetWindow() : nullptr;
    return window ? static_cast<QWidget*>(window->GetPlatformWindow(true)) : nullptr;
}

int Grab(lua_State* L)
{
    const std::string file = luaL_checkstring(L, 1);
    QWidget* widget = WindowArgument(L, 2);
    return PushBoolean(L, widget && GrabWindow(*widget, file));
}

// (path [, node [, alone]]) -> whether the picture was made and, unless the path is "", written: of the node's
// top-level window, or with alone of the node's own window only (a docked panel's, say); the texts its paint drew:
// each {text, left, top, width, height, red, green, blue, alpha}, its box in the top-level window's pixels and its
// colour as drawn; the top-level window's width and height.
int GrabTexts(lua_State* L)
{
    const std::string file = luaL_checkstring(L, 1);
    QWidget* widget = WindowArgument(L, 2);
    // window() climbs to the top-level ancestor; with the third argument true, the widget itself
    // is drawn.
    QWidget* grabbed = widget && !lua_toboolean(L, 3) ? widget->window() : widget;
    // The log has to surround the grab, since the texts are recorded while the widget paints. It
    // is started and ended even when there is nothing to grab, which keeps the two calls paired.
    qelui::qt::StartTextLog();
    const QPixmap picture = grabbed ? grabbed->grab() : QPixmap();
    const std::vector<qelui::qt::DrawnText> texts = qelui::qt::EndTextLog();
    // With an empty path nothing is saved, and a picture that is not null is enough for true.
    PushBoolean(L, !picture.isNull() && (file.empty() || picture.save(QString::fromStdString(file), "PNG")));
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    int index = 0;
    for (const qelui::qt::DrawnText& drawn : texts) {
        lua_createtable(L, 0, 9);
        lua_pushlstring(L, drawn.text.data(), drawn.text.size());
        lua_setfield(L, -2, "text");
        SetNumberField(L, "left", drawn.box.left());
        SetNumberField(L, "top", drawn.box.top());
        SetNumberField(L, "width", drawn.box.width());
        SetNumberField(L, "height", drawn.box.height());
        SetNumberField(L, "red", drawn.colour.red);
        SetNumberField(L, "green", drawn.colour.green);
        SetNumberField(L, "blue", drawn.colour.blue);
        SetNumberField(L, "alpha", drawn.colour.alpha);
        lua_rawseti(L, -2, ++index);
    }
    // Measured on the top-level window even when only the inner widget was drawn. Without a widget
    // the default QSize gives -1 for both numbers.
    const QSize window = widget ? widget->window()->size() : QSize();
    lua_pushnumber(L, window.width());
    lua_pushnumber(L, window.height());
    return 4;
}

int Supplier(lua_State* L)
{
    return qellua::vellam::PushSupplierProxy(L, qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier());
}

const luaL_Reg functions[] = {
    {"newWindow", NewWindow},
    {"press", Mouse<MouseGesture::Press>},
    {"release", Mouse<MouseGesture::Release>},
    {"move", Mouse<MouseGesture::Move>},
    {"click", Mouse<MouseGesture::Click>},
    {"dclick", Mouse<MouseGesture::DoubleClick>},
    {"wheel", Wheel},
    {"key", Key},
    {"type", Type},
    {"grab", Grab},
    {"grabTexts", GrabTexts},
    {"supplier", Supplier},
    {nullptr, nullptr},
};

}

void AddTestInput(lua_State* L, int index, TestWindows& windows)
{
    // Relative indices are made absolute because the loop pushes values: with five on the stack,
    // -2 becomes 4. The registry index and the pseudo-indices below it do not move and stay as
    // they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        // Becomes upvalue 1 of the closure, where WindowsOf reads it. It is a bare pointer that
        // Lua neither owns nor frees.
        lua_pushlightuserdata(L, &windows);
        lua_pushcclosure(L, entry->func, 1);
        lua_setfield(L, index, entry->name);
    }
}

}
