// The node methods that start every wrapper class's chain: the node tree, geometry, visibility, tool tips,
// focus, timers, redraw and the identity mark of control userdata.
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/TextArguments.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/EventValues.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/TimerInterval.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/vellam/Drawing.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qellua::ui {

namespace {

using qelcore::geom::PointF;
using qelcore::geom::Rect32;
using qelcore::geom::RectF;
using qelui::ui::UI_Node;
using qelui::ui::UI_NodeP;
using vellam::GetPointF32FromLua;
using vellam::GetRectF32FromLua;
using vellam::PushPointF32ToLua;
using vellam::PushRectF32ToLua;

// The node of the control userdata at index; null when it holds no wrapper or node.
UI_NodeP NodeArgument(lua_State* L, int index)
{
    LuaControlWrapperBase* wrapper = GetControlUserData(L, index);
    // The counted pointer returned here keeps the node alive while the caller works with it.
    return wrapper ? wrapper->GetNode() : UI_NodeP();
}

// The factory's answer is the result count: 1 with the new userdata on the stack, 0 when it makes
// none, which a script sees as no value. A null node, such as the missing parent of a root, is
// passed to the factory like any other.
int PushNode(lua_State* L, UI_Node* node) { return LuaControlWrapperFactory(UI_NodeP(node), L) ? 1 : 0; }

// Raises the Lua argument error for anything but a string or a number. The length is read along
// with the text, so zero bytes inside the string are kept.
std::string StringArgument(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
}

// The node's position among its parent's children, or -1.
int64_t PositionInParent(const UI_Node& node)
{
    const UI_Node* parent = node.UI_GetParentNode();
    return parent ? parent->ChildIndex(&node) : -1;
}

// The first descendant in pre-order whose id is the text; the node itself is not compared.
UI_Node* FindDescendant(const UI_Node& node, const std::string& id)
{
    // An explicit stack takes the place of recursion, so a deep tree does not use up the call
    // stack.
    std::vector<const UI_Node*> pending{&node};
    while (!pending.empty()) {
        const UI_Node* current = pending.back();
        pending.pop_back();
        if (current != &node && current->UI_GetNodeID() == id)
            return const_cast<UI_Node*>(current);
        // Children are pushed from last to first because the last one pushed is visited next. For
        // children A and B the stack gets B, then A, and A's whole subtree is searched before B.
        // Pushing them forwards would change which node wins when two share an id.
        for (auto child = current->ChildEnd(); child != current->ChildBegin();)
            pending.push_back((--child)->get());
    }
    return nullptr;
}

// A setter of one truth argument, which takes the value Absent when the call has no such argument.
template <void (UI_Node::*Set)(bool), bool Absent>
int SetFlag(lua_State* L)
{
    // The table entry fixes what a missing argument means: UI_Show() passes true and shows the
    // node, while UI_SetClipToSelfEnabled() passes false.
    return NodeMethod(L, [L](UI_Node& node) {
        (node.*Set)(OptBoolean(L, 2, Absent));
        return 0;
    });
}

// The getter is a template argument and not a captured value, so every instance is a plain
// function that fits a luaL_Reg entry.
template <bool (UI_Node::*Get)() const>
int GetFlag(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        lua_pushboolean(L, (node.*Get)());
        return 1;
    });
}

// The parameter type picks the overload. UI_LocalToGlobalF and UI_GlobalToLocalF exist for
// rectangles and for points, so the table can give the same member name to ConvertRect and to
// ConvertPoint.
template <RectF (UI_Node::*Convert)(const RectF&) const>
int ConvertRect(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        RectF rect;
        GetRectF32FromLua(L, 2, rect);
        return PushRectF32ToLua(L, (node.*Convert)(rect));
    });
}

template <PointF (UI_Node::*Convert)(const PointF&) const>
int ConvertPoint(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        PointF point;
        GetPointF32FromLua(L, 2, point);
        return PushPointF32ToLua(L, (node.*Convert)(point));
    });
}

// The finalizer of control userdata. The block holds one pointer to a wrapper on the heap, which
// it owns. The pointer is cleared after the delete, so a second call deletes null and does
// nothing.
int Collect(lua_State* L)
{
    auto** block = static_cast<LuaControlWrapperBase**>(lua_touserdata(L, 1));
    if (block) {
        delete *block;
        *block = nullptr;
    }
    return 0;
}

// Lets a script give up the node without waiting for the collector. The wrapper object itself
// stays in its block until Collect deletes it.
int Release(lua_State* L)
{
    return WrapperMethod(L, [](LuaControlWrapperBase& wrapper) {
        wrapper.ReleaseNode();
        return 0;
    });
}

// Only the presence of this name among the methods matters; a call does nothing and returns
// nothing.
int ControlWrapperIdentifier(lua_State*) { return 0; }

int ChildPushBack(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // An argument without a node is skipped without an error. The local reference holds the
        // child until the parent has dealt with it.
        if (const UI_NodeP child = NodeArgument(L, 2))
            node.ChildPushBack(child);
        return 0;
    });
}

int ChildSize(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        lua_pushinteger(L, static_cast<lua_Integer>(node.ChildSize()));
        return 1;
    });
}

int ChildGet(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        const int32_t index = CheckInteger32(L, 2);
        // Scripts count children from 1, the toolkit from 0. With three children, 1 gives child 0
        // and 3 gives child 2, while 0, 4 and negative numbers give no result. The test against 1
        // also keeps the subtraction below from wrapping 0 round to a huge index.
        if (index < 1 || static_cast<size_t>(index) > node.ChildSize())
            return 0;
        return PushNode(L, node.ChildGet(static_cast<size_t>(index) - 1));
    });
}

int ChildRemove(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // The local reference keeps the child alive through the call, which gets only a raw
        // pointer to the node that the parent is letting go.
        if (const UI_NodeP child = NodeArgument(L, 2))
            node.ChildRemove(child.get());
        return 0;
    });
}

// Positions are passed unchanged: one outside the list changes nothing.
template <void (qelui::ui::UI_Container::*Reorder)(size_t, size_t)>
int ReorderChildren(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // These positions count from 0, unlike those of ChildGet and UI_GetIndex. A negative
        // number becomes a huge size_t in the cast and so falls outside the list.
        const int32_t first = CheckInteger32(L, 2);
        const int32_t second = CheckInteger32(L, 3);
        (node.*Reorder)(static_cast<size_t>(first), static_cast<size_t>(second));
        return 0;
    });
}

int GetRootNode(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) { return PushNode(L, node.UI_GetRootNode()); });
}

int GetParentNode(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) { return PushNode(L, node.UI_GetParentNode()); });
}

int DeleteChildren(lua_State* L)
{
    return NodeMethod(L, [](UI_Node& node) {
        node.DeleteChildren();
        return 0;
    });
}

int GetLocalRectF(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        return PushRectF32ToLua(L, node.UI_GetLocalRectF(OptBoolean(L, 2, false)));
    });
}

int SetLocalRectF(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        RectF rect;
        GetRectF32FromLua(L, 2, rect);
        node.UI_SetLocalRectF(rect);
        return 0;
    });
}

int GetToolTip(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        PushText(L, node.UI_GetToolTip());
        return 1;
    });
}

int SetToolTip(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        const std::string text = StringArgument(L, 2);
        // Lua text is taken as UTF-8 and converted to the UTF-16 the toolkit expects. The optional
        // third argument is passed on as it is, or as 400 when absent.
        node.UI_SetToolTip(qelcore::utility::UTF8to16(text), OptInteger32(L, 3, 400));
        return 0;
    });
}

int GetDescendentByID(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) { return PushNode(L, FindDescendant(node, StringArgument(L, 2))); });
}

int GetNodeID(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        const std::string& id = node.UI_GetNodeID();
        // Pushed with its length, so an id set through SetNodeID comes back whole even with zero
        // bytes in it.
        lua_pushlstring(L, id.data(), id.size());
        return 1;
    });
}

int SetNodeID(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        node.UI_SetNodeID(StringArgument(L, 2));
        return 0;
    });
}

int GetIndex(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // Counts from 1 for scripts: the first child gives 1, and a node without a parent gives 0,
        // because PositionInParent answers -1 for it.
        lua_pushinteger(L, static_cast<lua_Integer>(PositionInParent(node) + 1));
        return 1;
    });
}

// Moves the node among its parent's children; nothing without a parent or when it is there already.
void MoveInParent(UI_Node& node, size_t to)
{
    UI_Node* parent = node.UI_GetParentNode();
    const int64_t from = PositionInParent(node);
    // The sign is tested before the cast, since -1 would turn into a huge position. The target is
    // not checked here: ChildMove leaves the list as it is for a position outside it.
    if (parent && from >= 0 && static_cast<size_t>(from) != to)
        parent->ChildMove(static_cast<size_t>(from), to);
}

int SetViewIndex(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // Takes a position counted from 0, so an answer of UI_GetIndex does not fit unchanged: a
        // node for which that gives 3 is at position 2 here.
        MoveInParent(node, static_cast<size_t>(CheckInteger32(L, 2)));
        return 0;
    });
}

int SetViewIndexToBack(lua_State* L)
{
    return NodeMethod(L, [](UI_Node& node) {
        MoveInParent(node, 0);
        return 0;
    });
}

int SetViewIndexToFront(lua_State* L)
{
    return NodeMethod(L, [](UI_Node& node) {
        // The front is the end of the child list. A parent that lists this node has at least one
        // child, so the subtraction cannot wrap; without a parent there is nothing to do.
        if (const UI_Node* parent = node.UI_GetParentNode())
            MoveInParent(node, parent->ChildSize() - 1);
        return 0;
    });
}

int Invalidate(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // A missing rectangle and nil are treated alike: the toolkit gets null in place of an
        // area.
        if (lua_isnoneornil(L, 2)) {
            node.UI_Invalidate(nullptr, 0);
            return 0;
        }
        RectF rect;
        GetRectF32FromLua(L, 2, rect);
        // The toolkit takes whole numbers here, so the area grows to the next whole edge: edges at
        // 1.2 and 3.5 become 1 and 4. Rounding to the nearest could leave a partly covered pixel
        // without a redraw.
        const Rect32 covered = qelcore::geom::RoundOutwards(rect);
        node.UI_Invalidate(&covered, 0);
        return 0;
    });
}

int SetEnabled(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // The toolkit's flag has the opposite sense, so the argument is inverted. A call without
        // an argument reads as true, passes false and enables the node. IsEnabled inverts the flag
        // back.
        node.UI_SetDisabled(!OptBoolean(L, 2, true));
        return 0;
    });
}

int IsEnabled(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        lua_pushboolean(L, !node.UI_IsDisabled());
        return 1;
    });
}

// Borrows the supplier: the userdata does not own it.
int GetDrawSupplier(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        qelui::vellam::SupplierInterface* supplier = node.UI_GetDrawSupplier();
        // Without a supplier there is no result, so a script has to test for nil before it uses
        // the proxy.
        return supplier ? vellam::PushSupplierProxy(L, supplier) : 0;
    });
}

int GainKeyboardFocus(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        const auto reason = static_cast<qelui::ui::FocusChangeReason>(CheckInteger32(L, 2));
        lua_pushboolean(L, node.UI_GainKeyboardFocus(reason));
        return 1;
    });
}

// UI_SetWantsKeyboardFocus(wants): whether the node takes the keys when asked to or clicked.
int SetWantsKeyboardFocus(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // Follows Lua's own truth: a missing argument or nil is false, while 0 and the empty
        // string are true.
        node.UI_SetWantsKeyboardFocus(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

int HasKeyboardFocus(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        lua_pushboolean(L, node.UI_HasKeyboardFocus(OptBoolean(L, 2, false)));
        return 1;
    });
}

int UpdateNow(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        node.UI_UpdateNow(OptInteger<uint32_t>(L, 2, 0xFFFFFFFFu));
        return 0;
    });
}

int InstallTimer(lua_State* L)
{
    // The timer is installed on the wrapper and not on the node, so this uses the callback form
    // that gets both.
    return NodeMethod(L, [L](UI_Node&, LuaControlWrapperBase& wrapper) {
        // Both arguments are checked before the reference is made. A Lua error raised after that
        // would leave the function referenced with nobody left to release it.
        const float seconds = CheckTimerSeconds(L, 2);
        luaL_checktype(L, 3, LUA_TFUNCTION);
        // ReferenceTop works on the top of the stack, and a call with extra arguments has
        // something else there, so the function is copied up first.
        lua_pushvalue(L, 3);
        const int32_t reference = ReferenceTop(L);
        int32_t timerId = 0;
        // When the wrapper refuses the timer, the reference still belongs to this function and is
        // released here, and the script gets no id. After a success it must be left alone, because
        // the timer needs the function.
        if (!wrapper.InstallTimer(seconds, reference, timerId)) {
            ReleaseReference(wrapper.GetMainState(), reference);
            return 0;
        }
        lua_pushinteger(L, timerId);
        return 1;
    });
}

int RemoveTimer(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node&, LuaControlWrapperBase& wrapper) {
        // Expects the id that UI_InstallTimer returned.
        wrapper.RemoveTimer(CheckInteger32(L, 2));
        return 0;
    });
}

// The toolkit's answer is not returned.
int DoMouseEvent(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // The target may be null, and is then passed to the toolkit as null; only an unreadable
        // event stops the call.
        const UI_NodeP target = NodeArgument(L, 2);
        std::unique_ptr<qelui::ui::MouseEvent> event;
        // The converter fills the unique pointer, which frees the event when the callback ends.
        if (GetMouseEventFromLua(L, 3, event))
            node.UI_DoMouseEvent(target.get(), *event);
        return 0;
    });
}

int GetRecommendedSize(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        qelui::vellam::SupplierInterface* supplier = node.UI_GetDrawSupplier();
        if (!supplier)
            return 0;
        // Measuring needs a drawing context and a context needs a surface, so one of 1 by 1 is
        // made for the purpose. If the supplier or the surface is missing, the script gets no
        // result.
        const qelui::vellam::SurfaceP surface = supplier->CreateOffscreenSurface(1, 1, true);
        if (!surface)
            return 0;
        // The context is given only a raw pointer to the surface. Being declared after it, the
        // context is destroyed first.
        qelui::vellam::Vellam context(supplier, surface.get());
        return PushPointF32ToLua(L, node.UI_GetRecommendedSize(context));
    });
}

int IsMouseOver(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        // The argument is fixed to true, so whatever a script passes has no effect.
        lua_pushboolean(L, node.UI_IsMouseOver(true));
        return 1;
    });
}

int SetThemeName(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        node.SetThemeName(StringArgument(L, 2), false);
        return 0;
    });
}

// Names compared exactly; any other text is the default policy 0.
uint8_t DrawCachePolicyNamed(const char* name)
{
    static const char* const policies[] = {"never", "always", "always_as_bitmap"};
    for (uint8_t policy = 0; policy < 3; ++policy) {
        // The number is the place in the list plus one: "never" is 1, "always" is 2 and
        // "always_as_bitmap" is 3. Reordering the names would change their meaning. "Always" with
        // a capital matches nothing and ends as 0.
        if (std::strcmp(name, policies[policy]) == 0)
            return policy + 1;
    }
    return 0;
}

int SetDrawCachePolicy(lua_State* L)
{
    return NodeMethod(L, [L](UI_Node& node) {
        node.UI_SetDrawCachePolicy(DrawCachePolicyNamed(luaL_checkstring(L, 2)));
        return 0;
    });
}

}

// The names are what scripts call, so changing one breaks the scripts that use it. The flag
// setters carry their default for a missing argument here, as the second template argument. The
// null pair ends the table and has to stay last.
const luaL_Reg nodeMethods[] = {
    {"__gc", Collect},
    {"Release", Release},
    {"ControlWrapperIdentifier", ControlWrapperIdentifier},
    {"ChildPushBack", ChildPushBack},
    {"ChildSize", ChildSize},
    {"ChildGet", ChildGet},
    {"ChildRemove", ChildRemove},
    {"ChildSwapOrder", ReorderChildren<&UI_Node::ChildSwapOrder>},
    {"ChildMove", ReorderChildren<&UI_Node::ChildMove>},
    {"UI_GetRootNode", GetRootNode},
    {"UI_GetParentNode", GetParentNode},
    {"DeleteChildren", DeleteChildren},
    {"UI_GetClipToSelfEnabled", GetFlag<&UI_Node::UI_GetClipToSelfEnabled>},
    {"UI_SetClipToSelfEnabled", SetFlag<&UI_Node::UI_SetClipToSelfEnabled, false>},
    {"UI_GetLocalRectF", GetLocalRectF},
    {"UI_SetLocalRectF", SetLocalRectF},
    {"UI_LocalToGlobalRectF", ConvertRect<&UI_Node::UI_LocalToGlobalF>},
    {"UI_LocalToGlobalPointF", ConvertPoint<&UI_Node::UI_LocalToGlobalF>},
    {"UI_GlobalToLocalRectF", ConvertRect<&UI_Node::UI_GlobalToLocalF>},
    {"UI_GlobalToLocalPointF", ConvertPoint<&UI_Node::UI_GlobalToLocalF>},
    {"UI_GetToolTip", GetToolTip},
    {"UI_SetToolTip", SetToolTip},
    {"UI_SetToolTipAvoidsBounds", SetFlag<&UI_Node::UI_SetToolTipAvoidsBounds, true>},
    {"UI_GetToolTipAvoidsBounds", GetFlag<&UI_Node::UI_GetToolTipAvoidsBounds>},
    {"UI_DisplayToolTip", SetFlag<&UI_Node::UI_DisplayToolTip, false>},
    {"UI_Show", SetFlag<&UI_Node::UI_Show, true>},
    {"UI_IsShown", GetFlag<&UI_Node::UI_IsShown>},
    {"GetDescendentByID", GetDescendentByID},
    {"UI_GetNodeID", GetNodeID},
    {"UI_SetNodeID", SetNodeID},
    {"UI_GetIndex", GetIndex},
    {"SetViewIndex", SetViewIndex},
    {"SetViewIndexToBack", SetViewIndexToBack},
    {"SetViewIndexToFront", SetViewIndexToFront},
    {"UI_Invalidate", Invalidate},
    {"UI_SetEnabled", SetEnabled},
    {"UI_IsEnabled", IsEnabled},
    {"UI_GetDrawSupplier", GetDrawSupplier},
    {"UI_GainKeyboardFocus", GainKeyboardFocus},
    {"UI_HasKeyboardFocus", HasKeyboardFocus},
    {"UI_SetWantsKeyboardFocus", SetWantsKeyboardFocus},
    {"UI_UpdateNow", UpdateNow},
    {"UI_InstallTimer", InstallTimer},
    {"UI_RemoveTimer", RemoveTimer},
    {"UI_DoMouseEvent", DoMouseEvent},
    {"UI_GetRecommendedSize", GetRecommendedSize},
    {"UI_IsMouseOver", IsMouseOver},
    {"SetThemeName", SetThemeName},
    {"UI_SetDrawCachePolicy", SetDrawCachePolicy},
    {nullptr, nullptr},
};

// Makes the timer function reachable from other sources, since the unnamed namespace hides it, so
// that other method tables can share the same behaviour.
int InstallTimerMethod(lua_State* L) { return InstallTimer(L); }

int RemoveTimerMethod(lua_State* L) { return RemoveTimer(L); }

}
