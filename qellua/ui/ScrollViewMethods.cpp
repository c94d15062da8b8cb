// The methods of scroll views: the content, its rectangles, scrolling into view, the scale and the scroll bars.
#include "qellua/ui/MethodTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/ValueMethods.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_ScrollView.h"

namespace qellua::ui {

namespace {

using qelcore::geom::RectF;
using qelui::controls::UI_ScrollView;

// Pushes the node the member function gives through the factory; nothing for none.
template <auto Get>
int GetNode(lua_State* L)
{
    return ControlMethod<UI_ScrollView>(L, [L](UI_ScrollView& view) {
        // Wrapping the result in a UI_NodeP gives the factory one node type, whatever class the
        // getter returns. The factory's answer becomes the result count, so a script gets either
        // one value or none at all, not a nil.
        return LuaControlWrapperFactory(qelui::ui::UI_NodeP((view.*Get)()), L) ? 1 : 0;
    });
}

template <auto Get>
int GetRect(lua_State* L)
{
    // The push function's return value is passed on as the number of results, so it has to match
    // what was left on the stack.
    return ControlMethod<UI_ScrollView>(
        L, [L](UI_ScrollView& view) { return vellam::PushRectF32ToLua(L, (view.*Get)()); });
}

RectF CheckRect(lua_State* L, int index)
{
    // The rectangle starts zeroed and the converter fills it from the stack.
    RectF rect{};
    vellam::GetRectF32FromLua(L, index, rect);
    return rect;
}

int SetContentRectF(lua_State* L)
{
    return ControlMethod<UI_ScrollView>(L, [L](UI_ScrollView& view) {
        view.SetContentRectF(CheckRect(L, 2));
        return 0;
    });
}

// The flag is read only when the call gives it: an explicit nil is false.
int ScrollIntoView(lua_State* L)
{
    return ControlMethod<UI_ScrollView>(L, [L](UI_ScrollView& view) {
        const RectF rect = CheckRect(L, 2);
        // The rectangle alone passes true; a rectangle followed by false passes false.
        view.ScrollIntoView(rect, OptBoolean(L, 3, true));
        return 0;
    });
}

int GetScale(lua_State* L)
{
    return ControlMethod<UI_ScrollView>(
        L, [L](UI_ScrollView& view) { return vellam::PushPointF32ToLua(L, view.GetScale()); });
}

int SetScale(lua_State* L)
{
    return ControlMethod<UI_ScrollView>(L, [L](UI_ScrollView& view) {
        qelcore::geom::PointF scale{};
        // Index 2 is the first script argument, because index 1 holds the control itself. The
        // point is read in full before SetScale, so an error raised while reading leaves the scale
        // alone.
        vellam::GetPointF32FromLua(L, 2, scale);
        view.SetScale(scale);
        return 0;
    });
}

int Update(lua_State* L)
{
    return ControlMethod<UI_ScrollView>(L, [](UI_ScrollView& view) {
        view.Update();
        return 0;
    });
}

}

// Maps script names to functions. The pair of null pointers must stay last, since a walk over a
// luaL_Reg array stops there and would otherwise run past its end.
const luaL_Reg scrollViewMethods[] = {
    {"GetContentView", GetNode<&UI_ScrollView::GetContentView>},
    {"GetContentRectF", GetRect<&UI_ScrollView::GetContentRectF>},
    {"SetContentRectF", SetContentRectF},
    {"GetViewableRectF", GetRect<&UI_ScrollView::GetViewableRectF>},
    {"GetViewedContentRectF", GetRect<&UI_ScrollView::GetViewedContentRectF>},
    {"ScrollIntoView", ScrollIntoView},
    {"GetScale", GetScale},
    {"SetScale", SetScale},
    {"GetScrollBarX", GetNode<&UI_ScrollView::GetScrollBarX>},
    {"GetScrollBarY", GetNode<&UI_ScrollView::GetScrollBarY>},
    {"GetScrollBarSize", GetValueMethod<UI_ScrollView, &UI_ScrollView::GetScrollBarSize>},
    {"SetScrollBarSize", SetValueMethod<UI_ScrollView, &UI_ScrollView::SetScrollBarSize>},
    {"Update", Update},
    {nullptr, nullptr},
};

}
