// The track view proxy's methods: the data area, its mapping, and repainting through the platform view.
#include "qellua/ui/TrackViewProxy.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/ProxyMetatable.h"

#include "toolkit/kirn/trackview/QELPlatformView.h"
#include "toolkit/qelworkspace/workspace/TabPanel.h"

namespace qellua::trackview {

namespace {

using kirn::trackview::QELPlatformView;
using qelcore::geom::PointF;
using qelcore::geom::RectF;

const char* const kMetatable = "qellua.qelTrackView";

// Raises the argument error when self is no track view proxy; null means the lender took the view
// back, which each caller must test.
kirn::trackview::TrackView* ViewOf(lua_State* L)
{
    return CheckTrackViewProxy(L, 1)->view;
}

// Null both for a view taken back and for a platform view of another class.
QELPlatformView* PlatformViewOf(lua_State* L)
{
    kirn::trackview::TrackView* view = ViewOf(L);
    return view ? dynamic_cast<QELPlatformView*>(view->GetPlatformView()) : nullptr;
}

// The search starts at the parent, so the node itself is not considered, and the nearest panel
// above it wins.
qelworkspace::workspace::TabPanel* EnclosingTabPanel(qelui::ui::UI_Node* node)
{
    for (qelui::ui::UI_Node* above = node->UI_GetParentNode(); above; above = above->UI_GetParentNode()) {
        if (auto* panel = dynamic_cast<qelworkspace::workspace::TabPanel*>(above))
            return panel;
    }
    return nullptr;
}

int DataArea(lua_State* L)
{
    kirn::trackview::TrackView* view = ViewOf(L);
    return view ? vellam::PushRectF32ToLua(L, view->DataArea()) : 0;
}

// The view is tested before the point is read; with the view gone the script gets no value.
int DataPointToLocal(lua_State* L)
{
    kirn::trackview::TrackView* view = ViewOf(L);
    if (!view)
        return 0;
    PointF point;
    vellam::GetPointF32FromLua(L, 2, point);
    return vellam::PushPointF32ToLua(L, view->DataToLocal(point));
}

int DataRectToLocal(lua_State* L)
{
    kirn::trackview::TrackView* view = ViewOf(L);
    if (!view)
        return 0;
    RectF rect;
    vellam::GetRectF32FromLua(L, 2, rect);
    return vellam::PushRectF32ToLua(L, view->DataToLocal(rect));
}

// Marks the whole data area for repainting; UpdateNow is the call that paints at once.
int InvalidateNow(lua_State* L)
{
    if (QELPlatformView* platform = PlatformViewOf(L))
        platform->InvalidateData(platform->GetTrackView().DataArea());
    return 0;
}

int UpdateNow(lua_State* L)
{
    QELPlatformView* platform = PlatformViewOf(L);
    if (!platform)
        return 0;
    // Keeps the platform view alive to the end of the call, even if updating the panel drops the
    // last other reference to it.
    const qelui::ui::UI_NodeP held(platform);
    // Only a call with exactly one argument after self, and that one true, updates the enclosing
    // tab panel first.
    if (lua_gettop(L) == 2 && lua_toboolean(L, 2)) {
        if (qelworkspace::workspace::TabPanel* panel = EnclosingTabPanel(platform))
            panel->UI_UpdateNow(1);
    }
    platform->UpdateNow();
    return 0;
}

const luaL_Reg methods[] = {
    {"DataArea", DataArea},
    {"DataPointToLocal", DataPointToLocal},
    {"DataRectToLocal", DataRectToLocal},
    {"InvalidateNow", InvalidateNow},
    {"UpdateNow", UpdateNow},
    {nullptr, nullptr},
};

}

// Leaves the metatable on the stack: PushTrackViewProxy sets it from there, and InitLua pops it.
void EnsureTrackViewMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

int PushTrackViewProxy(lua_State* L, kirn::trackview::TrackView* view, TrackViewProxy** place)
{
    auto* proxy = static_cast<TrackViewProxy*>(lua_newuserdata(L, sizeof(TrackViewProxy)));
    proxy->view = view;
    EnsureTrackViewMetatable(L);
    lua_setmetatable(L, -2);
    // The block does not move while the proxy is reachable, so the lender can keep this pointer to
    // clear the view later, as TrackViewHolder does.
    if (place)
        *place = proxy;
    return 1;
}

TrackViewProxy* CheckTrackViewProxy(lua_State* L, int index)
{
    return static_cast<TrackViewProxy*>(luaL_checkudata(L, index, kMetatable));
}

void TrackView::InitLua(lua_State* L)
{
    EnsureTrackViewMetatable(L);
    lua_pop(L, 1);
    vellam::OpenModuleTable(L, "qelTrackView", nullptr);
    lua_pop(L, 1);
}

}
