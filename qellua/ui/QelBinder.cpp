// Binding script functions to node operations and calling them from the toolkit's hooks.
#include "qellua/ui/QelBinder.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/DrawScope.h"
#include "qellua/ui/DrawnStrings.h"
#include "qellua/ui/EventValues.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/vellam/Vellam.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <iterator>

namespace qellua::ui {

namespace {

using qelui::ui::UI_Node;
using QelBinderP = boost::intrusive_ptr<QelBinder>;

// The node as a control, when it makes one; the count of values pushed.
int PushControl(lua_State* L, UI_Node* node)
{
    // The count is 0 when the factory makes no control, and the event values then become the
    // function's first arguments.
    return LuaControlWrapperFactory(qelui::ui::UI_NodeP(node), L) ? 1 : 0;
}

}

QelBinder::~QelBinder()
{
    // Each installed hook holds a counted reference to the binder, so this runs only after those
    // hooks are gone too.
    UnbindAll();
}

void QelBinder::UnbindAll()
{
    // Taken out first: a function may unbind its node while it runs.
    std::map<std::string, std::vector<BoundFunction>> released;
    // After the swap, Find returns null for whatever runs during the loop. installed_ is left
    // alone, because the hooks stay on the node and a later Bind must not install them again.
    released.swap(bindings_);
    for (const auto& [name, functions] : released) {
        for (const BoundFunction& function : functions)
            ReleaseReference(function.main, function.reference);
    }
}

void QelBinder::Bind(lua_State* L, const std::string& name, int32_t reference)
{
    std::vector<BoundFunction>& functions = bindings_[name];
    for (const BoundFunction& old : functions)
        ReleaseReference(old.main, old.reference);
    // The list is cut back to one entry, the one Find takes from the front. The main state is
    // stored instead of L, since L may be a coroutine that is gone when a hook runs.
    functions.assign(1, BoundFunction{lua_getmainstate(L), reference});
    // emplace reports true only for a new key, so a name bound again, even after UnbindAll, reuses
    // its hook.
    if (installed_.emplace(name, true).second)
        Install(name);
}

// Each hook looks its function up when it fires, not when it is installed, so a new binding takes
// effect without touching the node. A name outside the chain installs nothing.
void QelBinder::Install(const std::string& name)
{
    // The hooks hold the binder: the node may drop its binding table while a hook still runs, or later.
    const QelBinderP self(this);
    if (name == "uiSizeChanged")
        node_->UI_SetSizeChangedNotification([self] { self->SizeChanged(); });
    else if (name == "uiPreMouseEvent")
        node_->UI_SetCustomPreMouseEventFunction(
            [self](UI_Node* node, const qelui::ui::MouseEvent& event, bool& handled) { return self->PreMouseEvent(node, event, handled); });
    else if (name == "uiMouseEvent")
        node_->UI_SetCustomMouseEventFunction(
            [self](UI_Node*, const qelui::ui::MouseEvent& event, bool& handled) { return self->MouseEvent(event, handled); });
    else if (name == "uiKeyboardEvent")
        node_->UI_SetCustomKeyboardEventFunction(
            [self](UI_Node* node, const qelui::ui::KeyboardEvent& event, bool& handled) { return self->KeyboardEvent(node, event, handled); });
    else if (name == "uiDraw")
        node_->UI_SetCustomDrawFunction([self](UI_Node*, qelui::vellam::Vellam& context) { return self->Draw(context); });
    else if (name == "uiDoCursor")
        node_->UI_SetCustomCursorFunction([self](UI_Node*, const qelui::ui::PointF& point, uint8_t modifiers, bool& handled) {
            return self->DoCursor(point, modifiers, handled);
        });
    else if (name == "uiFocusChange")
        node_->UI_SetFocusChangedFunction([self](UI_Node*, qelui::ui::FocusChangeReason reason) { self->FocusChanged(reason); });
}

const BoundFunction* QelBinder::Find(const char* name) const
{
    // Uses find because operator[] would add an empty entry for each name looked up, and cannot be
    // used in a const method.
    const auto entry = bindings_.find(name);
    return entry == bindings_.end() || entry->second.empty() ? nullptr : &entry->second.front();
}

void QelBinder::SizeChanged()
{
    const qelui::ui::RectF bounds = node_->UI_GetLocalRectF(false);
    if (const BoundFunction* function = Find("uiSizeChanged"))
        CallBoundFunction(*function, false, 2, [&](lua_State* L) { return vellam::PushRectF32ToLua(L, bounds); });
}

bool QelBinder::PreMouseEvent(UI_Node* node, const qelui::ui::MouseEvent& event, bool& handled)
{
    const BoundFunction* function = Find("uiPreMouseEvent");
    // With no function bound the call is skipped and handled becomes false; otherwise it takes the
    // call's result. The same value is returned, so the two cannot differ.
    handled = function && CallBoundFunction(*function, true, 4, [&](lua_State* L) {
        // Pushed in a statement of its own because the operands of + have no fixed order of
        // evaluation, and the control must lie below the event as the first argument.
        const int control = PushControl(L, node);
        return control + PushMouseEventToLua(L, event);
    });
    return handled;
}

bool QelBinder::MouseEvent(const qelui::ui::MouseEvent& event, bool& handled)
{
    const BoundFunction* function = Find("uiMouseEvent");
    // Unlike PreMouseEvent, this passes the event alone, without the control.
    handled = function && CallBoundFunction(*function, true, 3, [&](lua_State* L) { return PushMouseEventToLua(L, event); });
    return handled;
}

bool QelBinder::KeyboardEvent(UI_Node* node, const qelui::ui::KeyboardEvent& event, bool& handled)
{
    const BoundFunction* function = Find("uiKeyboardEvent");
    handled = function && CallBoundFunction(*function, true, 4, [&](lua_State* L) {
        // Comes before the event for the same reason as in PreMouseEvent.
        const int control = PushControl(L, node);
        return control + PushKeyboardEventToLua(L, event);
    });
    return handled;
}

bool QelBinder::Draw(qelui::vellam::Vellam& context)
{
    const BoundFunction* function = Find("uiDraw");
    // Without a function, no painting node or drawing scope is set up.
    if (!function)
        return false;
    // This and the scope must outlive the script call. They end in reverse order, the scope first,
    // once the result has been worked out.
    const drawn::PaintingNode painting(*node_);
    DrawScope scope(*context.GetSurface());
    return CallBoundFunction(*function, true, 2, [&](lua_State* L) {
        // The scope gets the temporary proxy before the function runs, so it knows the proxy even
        // if the function fails.
        scope.proxy = vellam::PushTemporaryVellamProxy(L, context);
        return 1;
    });
}

bool QelBinder::DoCursor(const qelui::ui::PointF& point, uint8_t modifiers, bool& handled)
{
    const BoundFunction* function = Find("uiDoCursor");
    handled = function && CallBoundFunction(*function, true, 4, [&](lua_State* L) {
        vellam::PushPointF32ToLua(L, point);
        lua_pushnumber(L, modifiers);
        // The point counts as one value and the modifiers as the other.
        return 2;
    });
    return handled;
}

void QelBinder::FocusChanged(qelui::ui::FocusChangeReason reason)
{
    if (const BoundFunction* function = Find("uiFocusChange"))
        CallBoundFunction(*function, false, 1, [&](lua_State* L) {
            lua_pushnumber(L, reason);
            return 1;
        });
}

bool IsQelBindingName(const std::string& name)
{
    // Must match the names tested in Install: one added only here would be accepted and bound, but
    // no hook would call it.
    static const char* const kNames[] = {"uiSizeChanged", "uiPreMouseEvent", "uiMouseEvent", "uiKeyboardEvent",
                                         "uiDraw", "uiDoCursor", "uiFocusChange"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool GetOrCreateQelBinder(lua_State* L, UI_Node* node, const std::string& name, int32_t reference)
{
    const LuaBindingTableP table = node ? GetBindingTable(*node, true) : nullptr;
    // Nothing has taken over the reference at this point, so on false it is still the caller's to
    // release.
    if (!table)
        return false;
    // A reference into the table, so the assignment below stores the new binder there and later
    // names bound on this node share it.
    LuaBinderP& slot = (*table)[LuaBindingTable::kQelBinder];
    if (!slot)
        slot = new QelBinder(node);
    // The cast relies on this slot holding nothing but a QelBinder.
    static_cast<QelBinder*>(slot.get())->Bind(L, name, reference);
    return true;
}

void UnbindQelOperations(UI_Node& node)
{
    // Passes false where binding passes true, as there is nothing to release on a node without a
    // table.
    const LuaBindingTableP table = GetBindingTable(node, false);
    if (LuaBinder* binder = table ? (*table)[LuaBindingTable::kQelBinder].get() : nullptr)
        static_cast<QelBinder*>(binder)->UnbindAll();
}

}
