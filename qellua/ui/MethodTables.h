// The method tables of the wrapper classes' chains, each closed by an empty entry.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui {

// Node methods: the tree, geometry, visibility, tool tips, focus, timers, redraw and the identity mark.
extern const luaL_Reg nodeMethods[];
// Node methods that bind script functions to the node's events.
extern const luaL_Reg nodeBindingMethods[];
extern const luaL_Reg subViewMethods[];
extern const luaL_Reg controlViewMethods[];
// Plain change notifications of control views.
extern const luaL_Reg controlViewNotificationMethods[];
// Interactive change notifications.
extern const luaL_Reg interactiveControlViewMethods[];
extern const luaL_Reg textEditMethods[];
extern const luaL_Reg textControlBaseMethods[];
extern const luaL_Reg buttonMethods[];
extern const luaL_Reg popupMethods[];
extern const luaL_Reg searchBoxMethods[];
extern const luaL_Reg sliderMethods[];
extern const luaL_Reg dialogMethods[];
extern const luaL_Reg popupWindowMethods[];
// The names and numbers scripts use with popup windows' bound operations.
void SetPopupWindowConstants(lua_State* L);
extern const luaL_Reg hotTextTimecodeMethods[];
// The node's timer methods, which other classes offer under names of their own.
int InstallTimerMethod(lua_State* L);
int RemoveTimerMethod(lua_State* L);

}
