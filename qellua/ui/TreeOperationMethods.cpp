// The tree's script methods over its operations: binding script functions, sorting, dragging rows and dropping over
// them; and the names and drop actions the tree's metatable publishes.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/QelBinder.h"
#include "qellua/ui/ReceiveDataProxy.h"
#include "qellua/ui/ScriptCallback.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/TreeMethodFrame.h"

#include <memory>
#include <string>

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
using Row = controls::UI_MultiColumnTreeRow;

// Like TreeMethod, answering false when self holds no tree.
template <typename Body>
int TreeQuestion(lua_State* L, Body&& body)
{
    // The bodies passed here push their answer and return 1, so any other count means that self
    // held no tree, and false is pushed instead. A script therefore gets a boolean in either case.
    if (TreeMethod(L, std::forward<Body>(body)) == 1)
        return 1;
    lua_pushboolean(L, 0);
    return 1;
}

// BindQelOperation(name, function): names beginning with "mct" bind the tree's own operations, the others the
// node's events.
int BindQelOperation(lua_State* L)
{
    return TreeQuestion(L, [L](LuaMultiColumnTree& tree) {
        size_t length = 0;
        const char* bytes = luaL_checklstring(L, 2, &length);
        luaL_checktype(L, 3, LUA_TFUNCTION);
        const std::string name(bytes, length);
        // Drops extra arguments, so that the function is the top value that ReferenceTop takes.
        lua_settop(L, 3);
        const int32_t reference = ReferenceTop(L);
        // The prefix decides who gets the reference: "mctDrawCell" goes to the tree, while a
        // shorter or different name such as "mc" goes to the node's binder.
        const bool bound = name.compare(0, 3, "mct") == 0 ? tree.BindOperation(L, name, reference)
                                                          : GetOrCreateQelBinder(L, &tree, name, reference);
        // A refused name leaves nobody owning the registry reference, so it is released here;
        // otherwise the function would stay in the registry for good.
        if (!bound)
            ReleaseReference(lua_getmainstate(L), reference);
        lua_pushboolean(L, bound ? 1 : 0);
        return 1;
    });
}

// Whether a sorts before b: only a boolean true from the script says so.
bool ScriptSortsBefore(const ScriptCallback& function, Row* a, Row* b)
{
    // A row of another class never sorts first as a, and the script is not called for it.
    if (!dynamic_cast<LuaMultiColumnTreeRow*>(a))
        return false;
    // Stays false unless the result is a boolean true, so a script that answers 1 or a string
    // counts as "not before".
    bool before = false;
    function.Call(1, [&](lua_State* L) {
        PushRow(L, controls::UI_MultiColumnTreeRowP(a));
        PushRow(L, controls::UI_MultiColumnTreeRowP(b));
        return 2;
    }, [&](lua_State* L) { before = lua_isboolean(L, -1) && lua_toboolean(L, -1); });
    return before;
}

// Takes any multi-column tree as self, not just the scriptable one, as SortTree does; the other
// methods here go through TreeMethod.
int SetRowSortingFunction(lua_State* L)
{
    return ControlMethod<controls::UI_MultiColumnTree>(L, [L](controls::UI_MultiColumnTree& tree) {
        luaL_checktype(L, 2, LUA_TFUNCTION);
        // Leaves the function on top of the stack, where the callback is made from it.
        lua_settop(L, 2);
        const ScriptCallback sorter(L);
        // The function it replaces goes, and releases its script function, when the toolkit lets it go.
        tree.SetRowSortingFunction(std::make_shared<controls::RowSortingFunction>(
            [sorter](Row* a, Row* b) { return ScriptSortsBefore(sorter, a, b); }));
        return 0;
    });
}

int SortTree(lua_State* L)
{
    return ControlMethod<controls::UI_MultiColumnTree>(L, [](controls::UI_MultiColumnTree& tree) {
        tree.SortTree();
        return 0;
    });
}

int SetRowsDraggedDataType(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        tree.SetRowsDraggedDataType(CheckText(L, 2));
        return 0;
    });
}

// False when the drag data was already taken back from its proxy, when it lacks the tree's dragged
// data type, or when self holds no tree.
int HasRowDragDataFlavor(lua_State* L)
{
    return TreeQuestion(L, [L](LuaMultiColumnTree& tree) {
        const qelui::datatransfer::OSReceiveData* data = datatransfer::CheckReceiveDataProxy(L, 2)->data;
        lua_pushboolean(L, data && data->DataAvailable(tree.GetRowsDraggedDataType()) ? 1 : 0);
        return 1;
    });
}

// Reads the drag's bytes under the tree's own data type and lets the tree turn them back into
// rows. With the data gone the script gets no value, not an empty list.
int GetRowsBeingDragged(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        const qelui::datatransfer::OSReceiveData* data = datatransfer::CheckReceiveDataProxy(L, 2)->data;
        if (!data)
            return 0;
        PushRowList(L, tree.GetRowsBeingDragged(data->GetAsBytes(tree.GetRowsDraggedDataType())));
        return 1;
    });
}

// Each name becomes a field holding itself, so scripts can write the constant where
// BindQelOperation wants the string. All begin with "mct", the prefix that sends a name to the
// tree.
const char* const operationNames[] = {
    "mctDrawCell",           "mctRowVisibilityChanged",     "mctRowDisclosureChanged", "mctRowOpenStateChanged",
    "mctSelectionChanged",   "mctSelectedRowsBeingDragged", "mctRowSortingFunction",   "mctCellSortDataFunction",
    "mctColumnResized",      "mctDropSupport",              "mctRowSingleClickDown",   "mctRowSingleClickUp",
    "mctRowDoubleClick",
};

// The toolkit's own values under the toolkit's names, so a script can compare the action it is
// given with these constants.
const std::pair<const char*, controls::DropAction> dropActions[] = {
    {"kDropAction_DragEnter", controls::kDropAction_DragEnter},
    {"kDropAction_DragOver", controls::kDropAction_DragOver},
    {"kDropAction_DragLeave", controls::kDropAction_DragLeave},
    {"kDropAction_Drop", controls::kDropAction_Drop},
};

}

// The four flag methods share one template that reads argument 2 as a truth value, so a missing
// argument means false.
const luaL_Reg treeOperationMethods[] = {
    {"SetAllowRowDragging", TreeFlagMethod<&controls::UI_MultiColumnTree::SetAllowRowDragging>},
    {"SetAllowDropOverRows", TreeFlagMethod<&controls::UI_MultiColumnTree::SetAllowDropOverRows>},
    {"SetSupportDragOverRow", TreeFlagMethod<&controls::UI_MultiColumnTree::SetSupportDragOverRow>},
    {"ShowDragFeedback", TreeFlagMethod<&controls::UI_MultiColumnTree::ShowDragFeedback>},
    {"SetRowsDraggedDataType", SetRowsDraggedDataType},
    {"HasRowDragDataFlavor", HasRowDragDataFlavor},
    {"GetRowsBeingDragged", GetRowsBeingDragged},
    {"BindQelOperation", BindQelOperation},
    {"SetRowSortingFunction", SetRowSortingFunction},
    {"SortTree", SortTree},
    {nullptr, nullptr},
};

// Expects the table to fill on top of the stack and leaves it there. Each round pushes one value,
// which lua_setfield pops, so the table is at -2 each time.
void RegisterTreeConstants(lua_State* L)
{
    luaL_checkstack(L, 2, "Cannot grow stack for controls metatables");
    for (const char* name : operationNames) {
        lua_pushstring(L, name);
        lua_setfield(L, -2, name);
    }
    for (const auto& [name, action] : dropActions) {
        lua_pushinteger(L, action);
        lua_setfield(L, -2, name);
    }
}

}
