// The control half's script functions: binding, sort methods, comparisons and find results.
#include "panels/control/TreeControl.h"
#include "panels/control/TreeControlCalls.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"
#include "qellua/ui/MethodFrame.h"
#include "telemetry/queries/QueryTrees.h"

#include "kernel/Tessivar.h"

#include <memory>

namespace panels::control {

namespace {

using qellua::ui::LuaMultiColumnTree;

// A missing or non-boolean argument raises a Lua error instead of being read by Lua's truth rules,
// under which the number 0 would count as true.
bool checkFlag(lua_State* L, int argument)
{
    luaL_checktype(L, argument, LUA_TBOOLEAN);
    return lua_toboolean(L, argument) != 0;
}

int pushNumber(lua_State* L, lua_Number value)
{
    lua_pushnumber(L, value);
    return 1;
}

// bindTree(control, showSmallItems, filterByTotal, openAll, installSort [, showRootNode]).
int bindTree(lua_State* L)
{
    // The tree object is looked at before the other arguments, so a released one returns no values
    // even when those arguments are wrong.
    TreeBinding* binding = bindingOf(L);
    if (!binding)
        return 0;
    qellua::ui::LuaControlWrapperBase* wrapper = qellua::ui::GetControlUserData(L, 2);
    // Braced initializers are evaluated left to right, so with several bad flags the error names
    // the first of them.
    RowOptions options{checkFlag(L, 3), checkFlag(L, 4), checkFlag(L, 5), true};
    const bool installSort = checkFlag(L, 6);
    if (!lua_isnoneornil(L, 7))
        options.showRootNode = checkFlag(L, 7);
    // A wrapper whose control was released has no node. That answers false rather than raising,
    // but only after every flag has passed its check.
    const qelui::ui::UI_NodeP node = wrapper ? wrapper->GetNode() : nullptr;
    if (!node) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // A live control of another kind fails the cast, and the script sees this as a Lua error, not
    // as false.
    return qellua::ui::RaiseErrorKeys(L, [&] {
        LuaMultiColumnTree* control = qellua::ui::CheckedNodeCast<LuaMultiColumnTree>(node.get());
        lua_pushboolean(L, binding->bind(*control, options, installSort) ? 1 : 0);
        return 1;
    });
}

// Looks only for an existing binding, so that unbinding a tree that was never bound does not make
// one just to empty it.
int unbindTree(lua_State* L)
{
    if (TreeBinding* binding = existingBindingOf(L))
        binding->unbind();
    return 0;
}

int setColumnSortMethods(lua_State* L)
{
    TreeBinding* binding = bindingOf(L);
    if (!binding)
        return 0;
    luaL_checktype(L, 2, LUA_TTABLE);
    // The length is the raw one of the # operator, so a list with nil holes may be cut at one of
    // them. The new list replaces the previous one whole.
    std::vector<int32_t> methods(lua_objlen(L, 2));
    for (size_t i = 0; i < methods.size(); ++i) {
        lua_rawgeti(L, 2, int(i + 1));
        // An entry that is not a number becomes 0 and keeps its place, so later columns stay
        // aligned: {4, 'x', 6} gives 4, 0, 6. The type itself is tested, so the string '3' also
        // gives 0.
        methods[i] = lua_type(L, -1) == LUA_TNUMBER ? qellua::ui::ToInteger32(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
    }
    binding->setSortMethods(std::move(methods));
    return 0;
}

int compareRows(lua_State* L)
{
    if (!panels::checkVirtualizedTree(L, 1))
        return 0;
    const qellua::ui::LuaMultiColumnTreeRow* a = qellua::ui::CheckRow(L, 2);
    const qellua::ui::LuaMultiColumnTreeRow* b = qellua::ui::CheckRow(L, 3);
    TreeBinding* binding = existingBindingOf(L);
    // Without a binding there are no sort methods to compare by, and the answer is -1, never the 1
    // that puts a first.
    return pushNumber(L, binding ? binding->compare(binding->nodeOf(a), binding->nodeOf(b)) : -1);
}

int compareTopLevelRows(lua_State* L)
{
    if (!panels::checkVirtualizedTree(L, 1))
        return 0;
    const int64_t a = qellua::ui::CheckInteger<int64_t>(L, 2);
    const int64_t b = qellua::ui::CheckInteger<int64_t>(L, 3);
    TreeBinding* binding = existingBindingOf(L);
    // Unlike compareRows, which is handed its rows, this finds them by position in the bound
    // control, so a binding that has let its control go answers -1 as well.
    if (!binding || !binding->control())
        return pushNumber(L, -1);
    const LuaMultiColumnTree& control = *binding->control();
    const uint32_t first = binding->nodeOf(control.GetRow(a).get());
    return pushNumber(L, binding->compare(first, binding->nodeOf(control.GetRow(b).get())));
}

// getFindResult(index): the row at the 0-based index of the last find's results, nil beyond them.
int getFindResult(lua_State* L)
{
    if (!panels::checkVirtualizedTree(L, 1))
        return 0;
    const lua_Number index = luaL_checknumber(L, 2);
    TreeBinding* binding = existingBindingOf(L);
    // The range is tested before the cast because converting a negative or too large number to
    // size_t is undefined. NaN fails both comparisons and gives nil; a fraction is cut, so with
    // three results 2.9 gives the last row and 3 gives nil.
    if (!binding || !(index >= 0 && index < lua_Number(binding->findResults().size()))) {
        lua_pushnil(L);
        return 1;
    }
    qellua::ui::PushRow(L, binding->findResults()[size_t(index)]);
    return 1;
}

const luaL_Reg functions[] = {
    {"bindTree", bindTree},
    {"unbindTree", unbindTree},
    {"setColumnSortMethods", setColumnSortMethods},
    {"compareRows", compareRows},
    {"compareTopLevelRows", compareTopLevelRows},
    {"updateFindResults", updateFindResults},
    {"getFindResult", getFindResult},
    {nullptr, nullptr},
};

}

// The cast gives null both when nothing is attached and when the attachment is of another type.
TreeBinding* existingBindingOf(lua_State* L)
{
    return dynamic_cast<TreeBinding*>(panels::virtualizedTreeAttachment(L, 1));
}

TreeBinding* bindingOf(lua_State* L)
{
    telemetry::AggregateMetricForest* forest = panels::checkVirtualizedTree(L, 1);
    if (!forest)
        return nullptr;
    if (TreeBinding* binding = existingBindingOf(L))
        return binding;
    auto binding = std::make_unique<TreeBinding>(*forest, panels::virtualizedTreeRun(L, 1));
    // Taken before the move empties the unique_ptr. The tree object owns the binding from then on,
    // so the pointer is good only while that object keeps it.
    TreeBinding* made = binding.get();
    panels::attachToVirtualizedTree(L, 1, std::move(binding));
    return made;
}

void registerTreeControl(lua_State* L)
{
    luaL_getmetatable(L, panels::virtualizedTreeTypeName);
    // An unregistered type leaves nil on the stack, which is popped so that the metatable ends up
    // on top, where luaL_register with a null name adds the functions.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        telemetry::registerQueryTreeType(L);
    }
    luaL_register(L, nullptr, functions);
}

}
