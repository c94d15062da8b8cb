// Track views made for scripts the way a host makes them, and overlays of script objects on them.
#include "qellua/testing/TrackViewDriver.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/LuaBackedOverlay.h"
#include "qellua/ui/OverlayModule.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TrackViewProxy.h"
#include "qellua/ui/TrackerModule.h"

#include "toolkit/kirn/trackview/QELPlatformView.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua::testing {

namespace {

using kirn::trackview::Overlay;
using kirn::trackview::QELPlatformView;

// The last track view made; not held, and forgotten when its node goes.
QELPlatformView* lastView = nullptr;

// Called by each trackView call; lastView is a raw pointer, so this hook is what keeps it from
// dangling once the node it names is destroyed.
void ForgetWhenDestroyed()
{
    // The static initialiser runs once per process, so making ten views still adds one hook, and
    // nothing here takes it away again.
    static const bool hooked = [] {
        qelui::ui::UI_NodeManager::Get()->AddNodeDestroyedHook([](qelui::ui::UI_Node* node) {
            if (node == lastView)
                lastView = nullptr;
        });
        return true;
    }();
    (void)hooked;
}

void OpenTrackViewTypes(lua_State* L)
{
    qellua::trackview::TrackView::InitLua(L);
    qellua::trackview::Tracker::InitLua(L);
    qellua::trackview::LuaBackedOverlay::InitLua(L);
}

// Argument errors are raised before the view and its references exist, so a Lua error cannot jump
// past their destructors. Keep new checks above the first owning pointer.
int TrackView(lua_State* L)
{
    qellua::ui::LuaControlWrapperBase* control = qellua::ui::GetControlUserData(L, 1);
    luaL_argcheck(L, control && control->GetNode(), 1, "a live control");
    float numbers[4];
    for (int index = 0; index < 4; ++index) {
        // Checked as lua_Number before the narrowing to float: 1e10 is refused, and so is NaN,
        // since both comparisons are false for it. Index 3 reads argument 5, the height.
        const lua_Number number = luaL_checknumber(L, 2 + index);
        luaL_argcheck(L, number >= -1e9 && number <= 1e9, 2 + index, "a number within 1e9 of 0");
        numbers[index] = static_cast<float>(number);
    }
    const qelcore::geom::RectF area(numbers[0], numbers[1], numbers[2], numbers[3]);
    OpenTrackViewTypes(L);
    ForgetWhenDestroyed();
    boost::intrusive_ptr<QELPlatformView> view(new QELPlatformView(area));
    const qelui::ui::UI_NodeP parent = control->GetNode();
    // Takes the control's rectangle as it is at this moment; nothing here follows a later resize.
    view->UI_SetLocalRectF(parent->UI_GetLocalRectF(false));
    parent->ChildPushBack(view);
    lastView = view.get();
    return 0;
}

int NewOverlay(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const auto layer = static_cast<Overlay::LayerType>(static_cast<int32_t>(luaL_optinteger(L, 2, 0)));
    const auto state = static_cast<Overlay::State>(static_cast<int32_t>(luaL_optinteger(L, 3, 0)));
    if (!lastView)
        return luaL_error(L, "no track view");
    OpenTrackViewTypes(L);
    lua_pushvalue(L, 1);
    // ReferenceTop works on the top of the stack, so the table is first copied there from argument
    // 1.
    const int32_t object = qellua::ui::ReferenceTop(L);
    // Held, so that the overlay outlives its first script call whatever the script does meanwhile.
    const boost::intrusive_ptr<QELPlatformView> held(lastView);
    kirn::trackview::TrackView& view = held->GetTrackView();
    // AddOverlay receives the ownership and answers a base reference; the downcast holds because
    // the object was made as a LuaBackedOverlay in this very expression.
    auto& overlay = static_cast<qellua::trackview::LuaBackedOverlay&>(
        view.AddOverlay(std::make_unique<qellua::trackview::LuaBackedOverlay>(L, object, layer, state)));
    // Pushed before SetTrackView, which runs script code, and returned as the one result. This
    // relies on that call leaving the stack balanced, with the proxy still on top.
    qellua::trackview::PushOverlayProxy(L, &overlay);
    overlay.SetTrackView(&view);
    return 1;
}

const luaL_Reg functions[] = {
    {"trackView", TrackView},
    {"overlay", NewOverlay},
    {nullptr, nullptr},
};

}

void AddTrackViewDriver(lua_State* L, int index)
{
    // Each pushed function shifts relative indices, so a negative one is made absolute: with 3
    // values on the stack, -1 becomes 3 + -1 + 1 = 3. Pseudo-indices, from LUA_REGISTRYINDEX down,
    // do not shift and stay as given.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, index, entry->name);
    }
}

}
