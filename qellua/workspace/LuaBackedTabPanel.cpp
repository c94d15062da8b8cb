// The script-backed panels' forwarding of drawing, events, commands, saved state and timers.
#include "qellua/workspace/LuaBackedTabPanel.h"

#include "qellua/ValueConverters.h"
#include "qellua/services/MenuProxy.h"
#include "qellua/ui/DrawnStrings.h"
#include "qellua/ui/EventValues.h"
#include "qellua/ui/VellamProxy.h"
#include "qellua/workspace/TabPanelHandle.h"

#include "toolkit/qelui/ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace qellua::workspace {

using qelworkspace::workspace::TabPanel;

namespace {

// The bounds rounded outwards to whole pixels.
qelcore::geom::Rect32 OutwardPixels(const qelcore::geom::Rect32& bounds)
{
    const float left = std::floor(static_cast<float>(bounds.left));
    const float top = std::floor(static_cast<float>(bounds.top));
    const float right = std::ceil(static_cast<float>(bounds.left) + static_cast<float>(bounds.width));
    const float bottom = std::ceil(static_cast<float>(bounds.top) + static_cast<float>(bounds.height));
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

// Fills the part of the bounds that lies within the clip: bounds from 10 with width 100 and a clip
// from 50 with width 200 give a fill from 50 to 110, so 60 wide.
void FillBackground(qelui::vellam::SurfaceInterface& surface, const qelui::ui::RectF& bounds)
{
    const qelcore::geom::Rect32 clip = surface.GetClipBounds();
    const float left = std::max(bounds.left, static_cast<float>(clip.left));
    const float top = std::max(bounds.top, static_cast<float>(clip.top));
    const float right = std::min(bounds.left + bounds.width, static_cast<float>(clip.left + clip.width));
    const float bottom = std::min(bounds.top + bounds.height, static_cast<float>(clip.top + clip.height));
    // Bounds and clip that do not meet give a zero or negative extent, and then nothing is filled.
    if (right - left > 0 && bottom - top > 0)
        surface.FillRect({left, top, right - left, bottom - top}, qelui::ui::GetColor(qelui::ui::kColor_TabBackground));
}

}

template <typename Panel>
LuaBackedTabPanel<Panel>::LuaBackedTabPanel(lua_State* L, qelworkspace::workspace::Workspace* workspace,
                                            qelworkspace::workspace::WorkspaceFrameBase* frame,
                                            const std::string& tabType, const std::u16string& displayName)
    : Panel(workspace, frame, tabType, displayName), script_(L)
{
}

template <typename Panel>
LuaBackedTabPanel<Panel>::~LuaBackedTabPanel()
{
    // The script hears of the end first, while the liveness token still holds and its functions
    // are still bound. Ending liveness or releasing the operations earlier would leave this call
    // with a dead handle or no function.
    script_.Call(kOp_TabDestroyed, [this](lua_State* L) {
        PushTabPanelHandle(L, this);
        return 1;
    });
    script_.EndLiveness();
    script_.ReleaseOperations();
    // Within a destructor this resolves to this class's own version, which still has both the
    // panel and its script to work with.
    RemoveAllTimers();
    script_.snapSizes.clear();
}

template <typename Panel>
bool LuaBackedTabPanel<Panel>::BindOperation(int32_t operationId, int32_t reference)
{
    script_.Bind(operationId, reference);
    return true;
}

template <typename Panel>
bool LuaBackedTabPanel<Panel>::InstallTimer(float seconds, int32_t reference, int32_t& timerId)
{
    return script_.InstallTimer(*this, seconds, reference, timerId);
}

template <typename Panel>
void LuaBackedTabPanel<Panel>::RemoveTimer(int32_t timerId)
{
    script_.RemoveTimer(*this, timerId);
}

template <typename Panel>
void LuaBackedTabPanel<Panel>::RemoveAllTimers()
{
    script_.RemoveAllTimers(*this);
}

// A tool bar draws itself as its base does. The other panels draw on a surface made from the
// current one, in layers: background, then the script's drawing, then the child nodes. The script
// therefore paints over the background but under the children.
template <typename Panel>
void LuaBackedTabPanel<Panel>::UI_Draw(qelui::vellam::Vellam& context)
{
    if constexpr (kToolBar) {
        Panel::UI_Draw(context);
    } else {
        const qelui::vellam::SurfaceP surface = context.GetSurface();
        qelui::vellam::SupplierInterface* supplier = context.GetSupplier();
        if (!surface || !supplier)
            return;
        this->UI_ClipOSControls(context);
        // A panel wholly outside the clip stops here, before a surface is made or the script is
        // called.
        if (!surface->IsWithinClipBounds(OutwardPixels(this->UI_GetLocalRect(false))))
            return;
        const qelui::vellam::SurfaceP drawn = supplier->NewSurfaceFromSurface(*surface, true, 0);
        if (!drawn)
            return;
        // Holds a bare pointer to the new surface, so the surface is declared first and outlives
        // it.
        qelui::vellam::Vellam temporary(supplier, drawn.get());
        FillBackground(*drawn, this->UI_GetLocalRectF(false));
        // Stays in scope to the end of the branch, so it covers the script's drawing and that of
        // the children.
        const qellua::ui::drawn::PaintingNode painting(*this);
        // Set only when the arguments are pushed; if that does not happen, it is still null when
        // passed on below.
        vellam::VellamProxy* proxy = nullptr;
        script_.Call(kOp_UIDraw, [&](lua_State* L) {
            proxy = vellam::PushTemporaryVellamProxy(L, temporary);
            return 1;
        });
        // The script may have stored the proxy, but the context behind it is a local of this
        // function, so the proxy is cut off before that context goes.
        vellam::InvalidateVellamProxy(proxy);
        // The qualified call goes straight to the node's drawing and passes over the panel class's
        // own.
        qelui::ui::UI_Node::UI_Draw(temporary);
    }
}

// For panels other than tool bars the base is not told of the new size; the bound script function
// is the one to react.
template <typename Panel>
void LuaBackedTabPanel<Panel>::UI_SizeChanged(const qelui::ui::RectF& bounds)
{
    if constexpr (kToolBar) {
        Panel::UI_SizeChanged(bounds);
    } else {
        script_.Call(kOp_UISizeChanged, [&bounds](lua_State* L) { return vellam::PushRectF32ToLua(L, bounds); });
    }
}

template <typename Panel>
bool LuaBackedTabPanel<Panel>::UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event)
{
    // Without a bound function the event takes the panel's ordinary path. With one, the event
    // counts as handled whatever the script did, and the base does not see it.
    if (!script_.IsBound(kOp_UIMouseEvent))
        return Panel::UI_DoMouseEvent(target, event);
    script_.Call(kOp_UIMouseEvent, [&event](lua_State* L) { return ui::PushMouseEventToLua(L, event); });
    return true;
}

template <typename Panel>
void LuaBackedTabPanel<Panel>::UI_Show(bool show)
{
    // The script is told before the base changes the visibility, so its function runs in the state
    // before the change.
    script_.Call(kOp_UIShow, [show](lua_State* L) {
        lua_pushboolean(L, show);
        return 1;
    });
    Panel::UI_Show(show);
}

template <typename Panel>
bool LuaBackedTabPanel<Panel>::UI_DoTimerNotify(int32_t timerId)
{
    // The call may close the panel; it stays until this returns.
    const boost::intrusive_ptr<TabPanel> held(this);
    // The script's timers are asked first; an id that they do not claim goes on to the node, so
    // timers of the toolkit keep working.
    return script_.FireTimer(timerId) || qelui::ui::UI_Node::UI_DoTimerNotify(timerId);
}

template <typename Panel>
void LuaBackedTabPanel<Panel>::NotifyOrientationChanged(bool vertical)
{
    script_.Call(kOp_OrientationChanged, [vertical](lua_State* L) {
        lua_pushboolean(L, vertical);
        return 1;
    });
}

template <typename Panel>
void LuaBackedTabPanel<Panel>::PopulateFlyoutMenu(qelui::utility::OSMenu* menu)
{
    script_.Call(kOp_PopulateFlyoutMenu, [menu](lua_State* L) { return services::PushOSMenu(L, menu); });
}

// Script sizes are added behind those already in the list. A tool bar answers with its base's
// sizes, so sizes a script adds to one have no effect here.
template <typename Panel>
void LuaBackedTabPanel<Panel>::DoGetSnapSizes(std::vector<qelworkspace::workspace::Point32>& sizes)
{
    if constexpr (kToolBar)
        Panel::DoGetSnapSizes(sizes);
    else
        sizes.insert(sizes.end(), script_.snapSizes.begin(), script_.snapSizes.end());
}

// The member bodies are in this source file, and the header tells its includers not to instantiate
// them. A further panel base therefore needs a line here as well as one there.
template class LuaBackedTabPanel<TabPanel>;
template class LuaBackedTabPanel<LuaBackedToolsTab>;

LuaBackedWorkspaceBorderElement::~LuaBackedWorkspaceBorderElement() = default;

}
