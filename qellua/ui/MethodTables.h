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
extern const luaL_Reg listBoxMethods[];
extern const luaL_Reg listBoxItemMethods[];
extern const luaL_Reg sectionViewMethods[];
extern const luaL_Reg splitterViewMethods[];
extern const luaL_Reg arrangementViewMethods[];
extern const luaL_Reg overlaySubViewMethods[];
// Multi-column trees: their rows, their look, and their operations with dragging and dropping.
extern const luaL_Reg treeRowMethods[];
extern const luaL_Reg treeViewMethods[];
extern const luaL_Reg treeOperationMethods[];
// Sets the tree's operation names and drop actions in the table on top of the stack.
void RegisterTreeConstants(lua_State* L);
extern const luaL_Reg headerRowMethods[];
extern const luaL_Reg tabWellMethods[];
// Sets the tab-action constants as fields of the table on top of the stack.
void RegisterTabItemActions(lua_State* L);
extern const luaL_Reg scrollViewMethods[];
extern const luaL_Reg windowMethods[];
extern const luaL_Reg staticTextMethods[];
extern const luaL_Reg textButtonMethods[];
extern const luaL_Reg hotTextButtonMethods[];
extern const luaL_Reg disclosureButtonMethods[];
extern const luaL_Reg checkboxMethods[];
extern const luaL_Reg radioButtonMethods[];
extern const luaL_Reg radioGroupMethods[];
extern const luaL_Reg pictureButtonMethods[];
extern const luaL_Reg buttonBarMethods[];
extern const luaL_Reg staticImageMethods[];
extern const luaL_Reg knobMethods[];
extern const luaL_Reg numberEditMethods[];
extern const luaL_Reg hotTextNumberMethods[];
extern const luaL_Reg progressBarMethods[];
extern const luaL_Reg scrollBarMethods[];
extern const luaL_Reg dialogMethods[];
extern const luaL_Reg popupWindowMethods[];
// The names and numbers scripts use with popup windows' bound operations.
void SetPopupWindowConstants(lua_State* L);
extern const luaL_Reg hotTextTimecodeMethods[];
// The node's timer methods, which other classes offer under names of their own.
int InstallTimerMethod(lua_State* L);
int RemoveTimerMethod(lua_State* L);

}
