// The overlay's calls into its script object and bound functions.
#include "qellua/ui/LuaBackedOverlay.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/BinderyCalls.h"
#include "qellua/ui/DragDropInterfaceProxy.h"
#include "qellua/ui/LuaBackedTracker.h"
#include "qellua/ui/OverlayModule.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TrackerModule.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/ui/WrapperFactory.h"

#include <algorithm>

namespace qellua::trackview {

using qelcore::geom::PointF;
using qelcore::geom::RectF;

namespace {

// Passes the work of a native overlay on to script code. Drawing and track view changes are method
// calls on the script object held by registry reference, while double clicks, context menus and
// tracker requests go to functions bound by name in the LuaBindery base. What is lent to a script
// for one call, the drawing context or the drag-drop interface, has its proxy kept on the main
// state's stack beneath the call and is ended right after it.
int NoArguments(lua_State*)
{
    return 0;
}

}

LuaBackedOverlay::LuaBackedOverlay(lua_State* L, int32_t object, LayerType layer, const State& state)
    : Overlay(layer, state), LuaBindery(L), object_(object)
{
}

LuaBackedOverlay::~LuaBackedOverlay()
{
    // Scripts reach a going overlay no more, not even from its last notification.
    for (OverlayProxy* proxy : proxies_)
        proxy->overlay = nullptr;
    // The object is told before its reference is released, because the call finds it through that
    // reference. The holder goes last, so the track view proxy still exists during the
    // notification; the bound functions follow in the LuaBindery destructor.
    qellua::ui::CallObjectMethod(GetMainState(), object_, "setTrackView", 0, NoArguments);
    qellua::ui::ReleaseReference(GetMainState(), object_);
    holder_.reset();
}

void LuaBackedOverlay::SetTrackView(kirn::trackview::TrackView* view)
{
    if (!view) {
        qellua::ui::CallObjectMethod(GetMainState(), object_, "setTrackView", 0, NoArguments);
        return;
    }
    // The old proxy ends before a new one is made, and also when scripts cannot be called just
    // now; the overlay then has no proxy until it is next given a view.
    holder_.reset();
    if (!qellua::ui::CanCallMainState(GetMainState(), 4))
        return;
    holder_ = std::make_unique<TrackViewHolder>(GetMainState(), view);
    qellua::ui::CallObjectMethod(GetMainState(), object_, "setTrackView", 1, [&](lua_State*) {
        holder_->Push();
        return 1;
    });
}

void LuaBackedOverlay::ForgetProxy(OverlayProxy* proxy)
{
    // A proxy that is not in the list is no error: remove then returns the end and nothing is
    // erased.
    proxies_.erase(std::remove(proxies_.begin(), proxies_.end(), proxy), proxies_.end());
}

void LuaBackedOverlay::DoImageRect(const RectF& rect, qelui::vellam::Vellam& context, const qelui::ui::Theme*)
{
    lua_State* main = GetMainState();
    // Asked before anything is pushed; when scripts cannot be called, the overlay draws nothing.
    if (!qellua::ui::CanCallMainState(main, 2))
        return;
    const qellua::ui::StackKeeper keeper(main);
    // Kept on the stack below the call, so that the proxy is still there to end afterwards.
    vellam::VellamProxy* proxy = vellam::PushTemporaryVellamProxy(main, context);
    // An absolute index, which stays right whatever the call pushes on top; a relative one would
    // shift.
    const int anchor = lua_gettop(main);
    qellua::ui::CallObjectMethod(main, object_, "doImageRect", 2, [&](lua_State* L) {
        lua_pushvalue(L, anchor);
        vellam::PushRectF32ToLua(L, rect);
        return 2;
    });
    // The script may have stored the proxy, and the context is lent for this draw only.
    vellam::InvalidateVellamProxy(proxy);
}

bool LuaBackedOverlay::DoDoubleClick(uint8_t modifiers, const PointF& point)
{
    return qellua::ui::CallBoundOperation(*this, "DoDoubleClick", true, 2, [&](lua_State* L) {
        lua_pushnumber(L, modifiers);
        vellam::PushPointF32ToLua(L, point);
        return 2;
    });
}

bool LuaBackedOverlay::DoContextMenu(const PointF& point, qelui::ui::UI_Node* node)
{
    // Two values are pushed on either path: nil takes the place of a node that is absent or that
    // the factory cannot wrap, so the count of 2 holds.
    return qellua::ui::CallBoundOperation(*this, "DoContextMenu", true, 2, [&](lua_State* L) {
        vellam::PushPointF32ToLua(L, point);
        if (!node || !qellua::ui::LuaControlWrapperFactory(qelui::ui::UI_NodeP(node), L))
            lua_pushnil(L);
        return 2;
    });
}

std::unique_ptr<kirn::trackview::Tracker> LuaBackedOverlay::DoAcquireTracker(
    const PointF& point, bool dragging, kirn::trackview::TrackerDragAndDropInterface* dragDrop)
{
    lua_State* main = GetMainState();
    if (!qellua::ui::CanCallMainState(main, 6))
        return nullptr;
    const qellua::ui::StackKeeper keeper(main);
    // The drag-drop proxy stays on the stack below the call, so that its loan can be ended afterwards.
    int lent = 0;
    // Without an interface lent stays 0, and as Lua stack positions start at 1, it doubles as the
    // flag for the third argument.
    if (dragDrop) {
        PushDragDropProxy(main, dragDrop);
        lent = lua_gettop(main);
    }
    // On success the function is on top of the main state's stack, and the arguments must follow
    // it directly, as lua_pcall expects.
    if (!FindOperation("DoAcquireTracker"))
        return nullptr;
    vellam::PushPointF32ToLua(main, point);
    lua_pushboolean(main, dragging ? 1 : 0);
    if (lent)
        lua_pushvalue(main, lent);
    const int status = lua_pcall(main, lent ? 3 : 2, 1, 0);
    // Done before the status is looked at, so a failed call ends the loan too. The position is
    // still good, because lua_pcall takes away only the function and its arguments.
    if (lent)
        EndDragDropLoan(main, lent);
    if (status != 0)
        return nullptr;
    // The tracker is taken while the result is still on the stack, before keeper goes; from here
    // on the caller owns it.
    return std::unique_ptr<kirn::trackview::Tracker>(HandOverTracker(main, -1));
}

}
